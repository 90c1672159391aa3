// The scanner library's test backend drops some of what it allocates (its
// device names, a frame buffer) when a session ends. That memory is the
// backend's, not ours: the leak check of the sanitizer builds leaves it out.
// Only allocations made inside the test backend itself are left out; the
// backend stays loaded for the process (SaneTestConfig pins it) so its
// frames keep their name.

extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
