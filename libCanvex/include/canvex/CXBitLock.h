#pragma once
// Locks selected by bit, as the managers offer them (ResourceLock and
// ResourceUnlock with a bit mask). Lock waits until none of the requested bits
// is held by anyone and then takes them all in one step; Unlock releases them.
// Bits are not owned by a thread and are not recursive: taking a bit that the
// same thread already holds waits forever.
//
// Threading: any thread. Ownership: plain value, not copyable.

#include <condition_variable>
#include <mutex>

class CXBitLock {
 public:
  CXBitLock() = default;
  CXBitLock(const CXBitLock&) = delete;
  CXBitLock& operator=(const CXBitLock&) = delete;

  void Lock(unsigned bits);
  void Unlock(unsigned bits);
  // True when every one of the bits is held.
  bool IsLocked(unsigned bits) const;

  // Holds bits for a scope.
  class Scope {
   public:
    Scope(CXBitLock& lock, unsigned bits) : lock_(lock), bits_(bits) { lock_.Lock(bits_); }
    ~Scope() { lock_.Unlock(bits_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CXBitLock& lock_;
    unsigned bits_;
  };

 private:
  mutable std::mutex m_Mutex;
  std::condition_variable m_Freed;
  unsigned m_Bits = 0;
};
