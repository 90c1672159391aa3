// Loaded by the loader tests.
extern "C" int CxTestAnswer() { return 42; }
