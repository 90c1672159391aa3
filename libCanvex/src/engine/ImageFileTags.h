#pragma once
// What an image file's own tags say and OpenCV's decoders leave out, read
// from the file held in memory: the EXIF orientation (how the stored pixels
// must be turned to show the picture upright; cameras store photos as the
// sensor saw them and record the turn), from JPEG (APP1 "Exif"), PNG
// ("eXIf"), WebP ("EXIF") and TIFF files; the kind of a TIFF file's alpha; a
// grey PNG's transparent colour. Pure functions, any thread.

#include <cstddef>
#include <cstdint>

#include <opencv2/core/mat.hpp>

namespace cx::codec {

// The orientation tag (1 to 8) of the file's bytes; 1 (upright) when the file
// has none, has a damaged one, or is of another format.
int ExifOrientation(const uint8_t* data, std::size_t size);

// The turn still to make after OpenCV decoded the file: the EXIF orientation,
// except for TIFF files, which its decoder already turns upright.
int OrientationLeftToTurn(const uint8_t* data, std::size_t size);

// The kind of a TIFF file's extra sample (its ExtraSamples tag): 1 alpha
// premultiplied into the colour, 2 straight alpha, 0 unspecified, no alpha or
// not a TIFF file.
int TiffExtraSample(const uint8_t* data, std::size_t size);

// The grey value of a grey PNG file's transparent colour (its tRNS chunk), as
// OpenCV decodes the file (samples below 8 bits widened to 0..255); -1 when
// the file is no grey PNG or has none. OpenCV drops that transparency.
int PngGreyTransparentKey(const uint8_t* data, std::size_t size);

// The image turned upright for an orientation of 1 to 8 (others: unchanged).
cv::Mat ApplyExifOrientation(const cv::Mat& image, int orientation);

}  // namespace cx::codec
