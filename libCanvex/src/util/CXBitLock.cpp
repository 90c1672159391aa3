/*
 * Lets threads claim sets of bits: Lock waits until all requested bits are free, then takes them
 * together.
 */
#include "canvex/CXBitLock.h"

void CXBitLock::Lock(unsigned bits) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_Freed.wait(lock, [&] { return (m_Bits & bits) == 0; });
  m_Bits |= bits;
}

void CXBitLock::Unlock(unsigned bits) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Bits &= ~bits;
  }
  // Waiters may want different bits, so all must recheck.
  m_Freed.notify_all();
}

bool CXBitLock::IsLocked(unsigned bits) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return (m_Bits & bits) == bits;
}
