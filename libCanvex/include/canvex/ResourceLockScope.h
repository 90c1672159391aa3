#pragma once
// Holds one resource lock of a document (IMGFILE_LOCK_* of ImgFile), a layer
// or the selection mask (LAYER_LOCK_* of IImgLayer or ImgMask) for a scope,
// and lets it go also when the work under it throws (memory that ran short
// while a node grew, say): a lock left held would stop the drawing thread,
// and the window waiting on it, for good.

template <class Target>
class ResourceLockScope {
 public:
  ResourceLockScope(const Target& target, unsigned int type) : target_(target), type_(type) {
    target_.ResourceLock(type_);
  }
  ~ResourceLockScope() { target_.ResourceUnlock(type_); }
  ResourceLockScope(const ResourceLockScope&) = delete;
  ResourceLockScope& operator=(const ResourceLockScope&) = delete;

 private:
  const Target& target_;
  unsigned int type_;
};
