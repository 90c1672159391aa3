#pragma once
// Brush files: the system's own single-brush picture file (".cxb") and
// Photoshop brush files (".abr", versions 1, 2 and 6). Each brush read becomes
// a new CXImgBrush built with CreateBrush.
//
// Readers distrust their input: a file that is short, holds impossible sizes
// or an unknown field gives one alert naming the file, one ERROR record naming
// the field, and no brush; nothing is read past the end of the file. A
// Photoshop file whose pictures would decode to more than a fixed budget of
// pixels is refused with a message naming the budget, before the picture
// that would pass it is allocated; a reading that runs out of memory is
// refused the same way. No exception leaves these operations.
//
// Threading: GUI thread only. The Photoshop reading keeps its brushes in the
// static m_cxBrush_Vec between StartReadAbrBrush and EndReadAbrBrush, so only
// one file is read at a time: take as many brushes with GetBrush as
// StartReadAbrBrush returned (the last sample of the file comes first), then
// call EndReadAbrBrush.

#include <memory>
#include <string>
#include <vector>

#include "canvex/CXImgBrush.h"

class CXBrushIO {
 public:
  // Writes the brush's source picture as a ".cxb" file (atomically: an
  // existing file is replaced only by a complete one). False, with an alert,
  // when the file cannot be written or the brush has no picture.
  static bool SaveCXBrush(const std::shared_ptr<CXImgBrush>& brush, const char* path);
  // A new image brush from a ".cxb" file, or empty (with an alert).
  static std::shared_ptr<CXImgBrush> LoadCXBrush(const char* path);

  // Reads every sample of a Photoshop brush file into m_cxBrush_Vec; the
  // number of brushes held, 0 on failure (with an alert).
  static int StartReadAbrBrush(const char* path);
  static std::shared_ptr<CXBrush> GetBrush();
  static void EndReadAbrBrush();

  static std::vector<std::shared_ptr<CXBrush>> m_cxBrush_Vec;
  static bool m_isReading;

 private:
  static std::shared_ptr<CXImgBrush> LoadCXBrushFile(const std::string& path);
  static int ReadAbrFile(const std::string& path);
};
