/*
 * Turns the XML brush list into live brush groups and writes them back. Reading loads the document
 * with tinyxml2 and walks it with a visitor that remembers the group and brush entered last, so a
 * setting element applies to whichever brush is current. A brush joins its group before its
 * settings are read, so a picture that fails to load later means taking it out again. Writing
 * opens a path scope and an atomic file, lets the groups print themselves, and ends with a commit.
 */
#include "brush/BrushListXml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>

#include <tinyxml2.h>

#include "brush/BrushPaths.h"
#include "brush/BrushText.h"
#include "engine/XmlListText.h"
#include "canvex/CXAtomicFile.h"
#include "canvex/CXBrushMG.h"
#include "canvex/CXEMBrush.h"
#include "canvex/CXImgBrush.h"
#include "canvex/OutputError.h"
#include "platform/FileSystem.h"

namespace cxbrush {

// Text after the number is ignored: "15px" gives 15, while "", "-" and "abc" fail. On failure
// `value` is left untouched.
bool ParseBrushListInt(const char* text, int* value) {
  if (!text) return false;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // strtol returns 0 for text without digits, which could not be told from a real 0. A lone sign
  // is rejected here too.
  if (*digits < '0' || *digits > '9') return false;
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  // Where long is wider than int, 3000000000 parses without ERANGE and only the range test stops
  // it.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

namespace {

class CXBrushXmlVisitor : public tinyxml2::XMLVisitor {
 public:
  CXBrushXmlVisitor(CXBrushMG* mg, std::vector<std::string> folders, std::vector<std::string>* left_out)
      : mg_(mg), folders_(std::move(folders)), left_out_(left_out) {}

  // Returns true on every path, unknown tags included, because false would make tinyxml2 skip the
  // element's children. Settings met while no brush is current are dropped.
  bool VisitEnter(const tinyxml2::XMLElement& e, const tinyxml2::XMLAttribute*) override {
    const char* name = e.Name();
    if (std::strcmp(name, "cxbrush") == 0) return true;
    if (std::strcmp(name, "brush_group") == 0) {
      group_ = CreateCXBrushGroup();
      const char* n = e.Attribute("name");
      group_->SetName(cx::xmllist::NameFromList(n ? n : "").c_str());
      mg_->AddBrushGroup(group_);
    } else if (std::strcmp(name, "brush") == 0) {
      EnterBrush(e);
    } else if (std::strcmp(name, "radius_ctrl") == 0) {
      // A missing or unreadable val stores -1 as the id, which CXBrush::GetCtrlValue later treats
      // as off.
      if (brush_) brush_->SetRadiusCtrlID(static_cast<CX_BRUSH_CTRL_ID>(Val(e)));
    } else if (std::strcmp(name, "alpha_ctrl") == 0) {
      if (brush_) brush_->SetAlphaCtrlID(static_cast<CX_BRUSH_CTRL_ID>(Val(e)));
    } else if (std::strcmp(name, "min_radius") == 0) {
      if (brush_) brush_->SetMinRadius(Val(e));
    } else if (std::strcmp(name, "min_alpha") == 0) {
      if (brush_) brush_->SetMinAlpha(Val(e));
    } else if (std::strcmp(name, "interval") == 0) {
      if (brush_) brush_->SetInterval(Val(e));
    } else if (std::strcmp(name, "texture") == 0) {
      if (!brush_) return true;
      for (const tinyxml2::XMLAttribute* a = e.FirstAttribute(); a; a = a->Next())
        if (std::strcmp(a->Name(), "path") == 0) brush_->AddTexture(Resolve(a->Value()).c_str());
    } else if (std::strcmp(name, "hardness") == 0) {
      // The cast gives null for an image brush and for no brush at all, so hardness is ignored in
      // both cases.
      if (auto* em = dynamic_cast<CXEMBrush*>(brush_.get())) em->SetHardness(Val(e));
    } else if (std::strcmp(name, "brush_img") == 0) {
      EnterBrushImg(e);
    } else {
      OutputError::PushLog(LOG_LEVEL_1, "brush config xml: unkown tag ", name);
    }
    return true;
  }

 private:
  // -1 stands for a missing, non-numeric or overflowing val and is passed on like any other
  // number.
  static int Val(const tinyxml2::XMLElement& e) {
    int v = -1;
    return ParseBrushListInt(e.Attribute("val"), &v) ? v : -1;
  }

  std::string Resolve(const char* raw) const { return ListedPath(raw ? raw : "", folders_); }

  void EnterBrush(const tinyxml2::XMLElement& e) {
    const char* type = e.Attribute("type");
    // Cleared first, so that settings inside a brush of unknown type do not land on the previous
    // brush.
    brush_.reset();
    if (type && std::strcmp(type, "em") == 0)
      brush_ = CreateCXEMBrush();
    else if (type && std::strcmp(type, "img") == 0)
      brush_ = CreateCXImgBrush();
    if (!brush_) return;
    const char* n = e.Attribute("name");
    brush_->SetName(cx::xmllist::NameFromList(n ? n : "").c_str());
    int radius = 1;
    if (!ParseBrushListInt(e.Attribute("radius"), &radius)) radius = 1;
    brush_->SetOrgRadius(radius);
    // The child elements have not been visited yet, so listeners of the group get OnAddBrush while
    // only name and radius are set.
    if (group_) group_->AddBrush(brush_);
  }

  void EnterBrushImg(const tinyxml2::XMLElement& e) {
    auto* img = dynamic_cast<CXImgBrush*>(brush_.get());
    if (!img) return;
    const char* val = e.Attribute("val");
    std::string path = Resolve(val);
    if (!val || !img->LoadBrushImg(path.c_str())) {
      OutputError::PushLog(LOG_LEVEL_1, "brush config xml: brush_img load faild ", path.c_str());
      if (!group_) return;
      // An imported brush has no name: the user is told its picture file.
      const char* name = brush_->GetName();
      // The index test keeps a brush from being reported twice: a second failing brush_img in the
      // same brush finds it already removed.
      if (left_out_ && group_->GetBrushIndex(brush_) >= 0) left_out_->push_back(*name ? name : path);
      group_->DeleteBrush(brush_);
    }
  }

  CXBrushMG* mg_;
  std::vector<std::string> folders_;
  std::vector<std::string>* left_out_;
  std::shared_ptr<CXBrushGroup> group_;
  // Null before the first brush and after one of unknown type. It stays set after a picture
  // failure, so the remaining settings go to a brush the group no longer holds.
  std::shared_ptr<CXBrush> brush_;
};

}  // namespace

// The document is parsed as a whole before the visitor starts, so kMissing and kBroken leave the
// manager untouched.
BrushListRead ReadBrushList(const std::string& path, CXBrushMG* mg, const std::vector<std::string>& folders,
                            std::vector<std::string>* left_out) {
  if (!platform::FileExists(path)) return BrushListRead::kMissing;
  tinyxml2::XMLDocument doc;
  if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return BrushListRead::kBroken;
  CXBrushXmlVisitor visitor(mg, folders, left_out);
  doc.Accept(&visitor);
  return BrushListRead::kLoaded;
}

bool WriteBrushList(const std::string& path, const std::vector<std::shared_ptr<CXBrushGroup>>& groups,
                    const std::vector<std::string>& folders) {
  StoredPathScope relative_to(folders);
  CXAtomicFile file(path);
  FILE* fp = file.Open();
  if (!fp) return false;
  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n", fp);
  std::fputs("<cxbrush>\r\n", fp);
  // Level 1 indents groups by two blanks; each deeper level adds one, so brush settings end up six
  // blanks in.
  for (const auto& g : groups) g->WriteBrushGroupToXml(fp, 1);
  std::fputs("</cxbrush>\r\n", fp);
  return file.Commit();
}

}  // namespace cxbrush
