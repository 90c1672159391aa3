#pragma once
// The brush list file ("cxbrush"): every group and brush between runs.
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <cxbrush>
//     <brush_group name="...">
//       <brush type="em" name="..." radius="15">   (type "img": no radius)
//         <radius_ctrl val="1"/> <alpha_ctrl/> <min_radius/> <min_alpha/>
//         <interval/> [<texture path="..."/>] <hardness/> | <brush_img val="..."/>
//       </brush>
//     </brush_group>
//   </cxbrush>
//
// Two blanks per level, CR LF line ends, UTF-8 with &, <, > and " written as
// entities. Elements are acted on as they are entered, whatever their
// nesting; unknown elements give a WARNING and reading goes on.

#include <memory>
#include <string>
#include <vector>

class CXBrushGroup;
class CXBrushMG;

namespace cxbrush {

enum class BrushListRead { kLoaded, kMissing, kBroken };

// Reads the list and adds its groups to the manager as it meets them.
// Relative texture and picture paths are looked for below each of `folders`
// in turn (see BrushPaths.h). Image brushes whose picture cannot be loaded
// are left out of the groups; their names are added to `left_out` when given.
BrushListRead ReadBrushList(const std::string& path, CXBrushMG* mg, const std::vector<std::string>& folders,
                            std::vector<std::string>* left_out = nullptr);

// Writes the whole list to `path` atomically, texture and picture paths below
// one of `folders` relative to it; false when it cannot be written.
bool WriteBrushList(const std::string& path, const std::vector<std::shared_ptr<CXBrushGroup>>& groups,
                    const std::vector<std::string>& folders);

// A leading decimal integer of an attribute value; false when the text has
// none or it does not fit an int.
bool ParseBrushListInt(const char* text, int* value);

}  // namespace cxbrush
