// Worked cases of the single kinds.
#include <gtest/gtest.h>

#include "HistTestUtil.h"

using namespace histtest;

namespace {}  // namespace
