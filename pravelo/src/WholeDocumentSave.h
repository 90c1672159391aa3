#pragma once
// Whether a file written under a path holds the document whole. The native
// and the Photoshop formats keep layers and groups; the image codecs' formats
// (PNG, JPEG, BMP, ...) keep only the composed picture, which is the whole
// document only while it is a single plain layer that shows (not hidden, not
// at opacity 0). A document saved where it is not held whole stays
// modified: its layers live only in memory, so closing it or quitting still
// asks.
//
// GUI thread.

#include <string>

class ImgFile;

bool SaveKeepsWholeDocument(const std::string& path, const ImgFile& file);
