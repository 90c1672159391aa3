#pragma once
// Holds one resource lock of a layer or of the selection mask (LAYER_LOCK_*
// of IImgLayer or ImgMask) for a scope and lets it go also when the work
// under it throws (memory that ran short while a node grew): the edit-node
// lock left held would stop the drawing thread, and the window waiting on
// it, for good.

template <class Target>
class LayerResourceLock {
 public:
  LayerResourceLock(const Target& target, unsigned int type) : target_(target), type_(type) {
    target_.ResourceLock(type_);
  }
  ~LayerResourceLock() { target_.ResourceUnlock(type_); }
  LayerResourceLock(const LayerResourceLock&) = delete;
  LayerResourceLock& operator=(const LayerResourceLock&) = delete;

 private:
  const Target& target_;
  unsigned int type_;
};
