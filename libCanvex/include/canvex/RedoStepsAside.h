#pragma once
// Keeps a document's redo steps out of the way while an operation that may
// be cancelled runs. Recording a step deletes the redo list; an operation
// that records its step first and takes it back on Cancel (an effect with its
// preview) would otherwise cost the user every step they could still redo.
// The steps go back when this object ends with the history standing where it
// stood at the start (nothing kept: the operation's step was taken back, or
// none was recorded); otherwise they are deleted, as recording would have.
// In the same way no older step goes meanwhile (the limit is raised while it
// runs): the oldest steps go only for the operation's steps that are kept,
// as many as recording them would have cost.
//
// GUI thread, as the history itself. The document must outlive the object.

#include <cstdint>
#include <deque>

class ImgFile;
class ImgFileHandle;

class RedoStepsAside {
 public:
  explicit RedoStepsAside(ImgFile& file);
  ~RedoStepsAside();
  RedoStepsAside(const RedoStepsAside&) = delete;
  RedoStepsAside& operator=(const RedoStepsAside&) = delete;

 private:
  ImgFile& m_File;
  const unsigned int m_Limit;          // the history's limit at the start
  const uint64_t m_Size;               // the undo list's length at the start
  const ImgFileHandle* m_Newest;       // the newest undo entry at the start; not owned
  std::deque<ImgFileHandle*> m_Steps;  // owned until given back
};
