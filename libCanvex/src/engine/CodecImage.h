#pragma once
// Single-layer image files through OpenCV's codecs, for the files no
// document format claims: decoding into the document's pixel form and
// encoding a composed document for the path's extension.

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace cx::codec {

// Reads an image file as the codec gives it (any depth, channel count and
// alpha), turned upright by its EXIF orientation. Empty when the file cannot
// be read or decoded or is cut short (a JPEG file that ends before its
// end-of-image marker, which libjpeg would fill out with grey); `why` (when given) then says why, in words for the
// user.
cv::Mat DecodeFile(const std::string& path, std::string* why = nullptr);

// Reads an image file (upright, as DecodeFile) as 8-bit BGRA: deeper images are scaled down to 8 bits
// (16-bit 65535 -> 255), grey images are expanded (B = G = R), images
// without alpha become opaque, and an image's own alpha is kept. Empty when
// the file cannot be decoded; `why` (when given) then says why, in words
// for the user.
cv::Mat DecodeToBGRA(const std::string& path, std::string* why = nullptr);

// Brings a decoded image of any depth and channel count to 8-bit BGRA.
cv::Mat ToBGRA8(const cv::Mat& decoded);

// True when ToBGRA8 takes the image's channel count (1 to 4).
bool HasBGRA8Form(const cv::Mat& decoded);

// ToBGRA8 of the image, `band_rows` rows at a time, each band handed to
// `put` with its first row (the same bytes as ToBGRA8 of the whole), so a
// large picture needs no second whole-size copy; an 8-bit BGRA image is
// handed whole, as it is. False (put never called) when the image is empty
// or has no BGRA8 form.
bool ForEachBGRA8Band(const cv::Mat& decoded, int band_rows,
                      const std::function<void(const cv::Mat& band, int top)>& put);

// True when a codec writes files with the path's extension.
bool CanEncodePath(const std::string& path);

// Encodes an 8-bit BGRA image for the path's extension (case ignored). A
// format that keeps alpha (PNG, TIFF, WebP, JPEG 2000, OpenEXR) gets the
// alpha; the others (JPEG, BMP, Sun raster, PBM, PGM, PFM) get the image laid
// over the opaque colour `matte` (B, G, R), PBM and PGM as grey. OpenEXR and
// PFM get floats 0..1.
// False (out untouched) when no codec writes the extension or encoding
// fails; `why` (when given) then says why, in words for the user.
bool EncodeForPath(const std::string& path, const cv::Mat& bgra, std::vector<unsigned char>& out,
                   const cv::Vec3b& matte = cv::Vec3b(255, 255, 255), std::string* why = nullptr);

}  // namespace cx::codec
