#pragma once
// The scratch folder of a fuzz target: one per process, in memory (tmpfs under
// /dev/shm when it is there, so the writers' fsync costs nothing and no fixed
// path is shared between runs), removed when the process ends. Single-threaded
// use, as libFuzzer runs its inputs.

#include <string>

// The folder's path; made on the first call.
const std::string& FuzzScratchDir();
