#pragma once
// The engine's one way of writing a file whole or not at all: every writer of
// documents, configuration and brush files goes through it. See
// platform/AtomicFile.h for what it guarantees (a complete file or the old
// one, read-only targets refused, the replaced file's mode kept, temporaries
// of dead writers removed) and for its threading and ownership rules.

#include "platform/AtomicFile.h"

using CXAtomicFile = platform::AtomicFile;
