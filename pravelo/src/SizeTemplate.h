#pragma once
// The size templates of the new-document dialog, kept in "size_template.ini"
// in the start directory, and the conversion of an entered size to pixels.

#include <optional>
#include <string>
#include <vector>

enum SizeUnit : int { kUnitPixel = 0, kUnitInch = 1, kUnitMm = 2 };

struct SizeTemplate {
  std::string name;
  double width = 0;
  double height = 0;
  int unit = kUnitPixel;
  int resolution = 100;
};

// The templates to offer from the user's file `path`. A missing file gets
// the four default templates. A file that gives no usable template is
// damaged: it is kept as "<path>.bak" and the `shipped` file takes its place
// (the defaults where none ships or it gives none either). A file with one
// good template stays as it is. The defaults are offered even where they
// cannot be written. Names may be stored in cp932 or UTF-8.
std::vector<SizeTemplate> LoadSizeTemplates(const std::string& path, const std::string& shipped);
// The valid templates in file order; a template with an unknown unit name is
// logged and left out. Widths and heights are kept as written, a negative or
// huge one too: the dialog shows it and OK says what is wrong with it.
std::vector<SizeTemplate> ReadSizeTemplates(const std::string& path);

// Largest side of a new document, in pixels.
inline constexpr int kMaxNewDocSide = 30000;
inline constexpr int kMaxResolution = 10000;

struct PixelSize {
  int width = 0;
  int height = 0;
};

// The number a size field holds, sign and fraction included ("210.000000",
// "8.5", "-100.000000" from a template); nullopt when it holds none.
std::optional<double> SizeFieldNumber(const std::string& text);

// The pixel size of an entered width and height in the unit at the
// resolution (dpi), or the reason it is refused: empty, zero or too large
// sizes (a negative one too) and, for inch and mm, a resolution outside 1..10000. Inches and
// millimetres may have a fraction; a pixel count is taken whole.
std::optional<PixelSize> ToPixelSize(const std::string& width, const std::string& height,
                                     int unit, const std::string& resolution, std::string* error);
