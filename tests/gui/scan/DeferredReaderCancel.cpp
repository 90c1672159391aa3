// The scanner library stops a backend's reader thread with pthread_cancel,
// after the thread has switched itself to asynchronous cancellation. A cancel
// that lands while the reader holds a lock of the C library (the allocator's
// at its start and end, the locale's) leaves that lock held for ever: the
// cancel, or the process's exit, then waits for it. Tests end scans in every
// way many times over, so the test program turns that switch into deferred
// cancellation: the reader stops at its next write or wait instead.

#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int* oldtype) {
  using Fn = int (*)(int, int*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  return real(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
