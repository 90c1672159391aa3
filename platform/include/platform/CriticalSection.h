#pragma once
// Critical sections of the original program are recursive mutexes: the
// thread that holds one may enter it again. Use CriticalSectionLock to hold one for a
// block.

#include <mutex>

using CriticalSection = std::recursive_mutex;
using CriticalSectionLock = std::lock_guard<std::recursive_mutex>;
