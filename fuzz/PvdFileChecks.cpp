/*
 * Loads the input through the in-memory file and flattens its layer tree into a string, checking
 * the structure on the way. For a round trip the document is saved to the scratch folder and
 * loaded again, and the two strings must match. A failed check aborts, which a fuzzer reports as a
 * crash.
 */
#include "PvdFileChecks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "FuzzScratch.h"
#include "canvex/CXIOPvd.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "io/PvdLoad.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// Bounds that keep every document small.
pvd::Limits SmallLimits() {
  pvd::Limits l;
  l.max_canvas_side = 256;
  l.max_layer_side = 512;
  l.max_coord = 1024;
  return l;
}

// Walks siblings from the bottom up and recurses into groups, so order and nesting show in the
// string; pixels are not part of it. A visible layer "a" with mode 5 and opacity 255 gives
// "a+5/255;", and a group puts its children in braces before the semicolon.
std::string Shape(const IImgLayer& group, const cv::Size& canvas, int depth) {
  Require(depth <= kPvdMaxDepth + 1);
  std::string s;
  for (auto c = group.GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    Require(c->GetParentLayer().lock().get() == &group);
    std::string name(static_cast<size_t>(c->GetNameSize()) + 1, '\0');
    c->GetName(name.data());
    s += name.c_str();
    s += c->IsVisible() ? "+" : "-";
    s += std::to_string(c->GetLayerSynthFourCC()) + "/" + std::to_string(c->GetOpacity());
    if (c->GetLayerType() == LAYER_TYPE_GROUP) {
      s += "{" + Shape(*c, canvas, depth + 1) + "}";
    } else {
      RECT rc;
      c->GetLayerRect(&rc);
      // A layer may reach past the canvas but not fall short of it: on a canvas 20 wide, left -3
      // and right 20 pass, right 19 aborts.
      Require(rc.left <= 0 && rc.top <= 0 && rc.right >= canvas.width && rc.bottom >= canvas.height);
      Require(c->GetLayerImage() && c->GetLayerImage()->GetWidth() == rc.right - rc.left &&
              c->GetLayerImage()->GetHeight() == rc.bottom - rc.top);
    }
    s += ";";
  }
  return s;
}

}  // namespace

void CheckPvdFile(const uint8_t* data, std::size_t size, bool round_trip) {
  const std::string path = "/proc/self/fd/" + std::to_string(FuzzInputFd(data, size));

  auto file = CreateCXImgFile();
  if (!pvd::LoadDocument(path.c_str(), file, SmallLimits())) {
    Require(!file->IsInit());
    return;
  }
  Require(file->IsInit());
  Require(file->GetUndoHandleSize() == 1);
  const cv::Size canvas = file->GetImgSize();
  const std::string shape = Shape(*file->GetRootLayerGroup(), canvas, 0);

  if (!round_trip) return;
  // What was read is written and read back unchanged.
  const std::string copy = FuzzScratchDir() + "/copy.pvd";
  Require(CXIOPvd_SaveAsImgFile(copy.c_str(), file));
  auto back = CreateCXImgFile();
  // The same limits apply again, so a saved copy that outgrew them would abort here.
  Require(pvd::LoadDocument(copy.c_str(), back, SmallLimits()));
  Require(back->GetImgSize() == canvas);
  Require(Shape(*back->GetRootLayerGroup(), canvas, 0) == shape);
}
