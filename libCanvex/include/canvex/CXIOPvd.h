#pragma once
// The native layered document format (".pvd", magic "PVLM"): the canvas size,
// the whole layer tree (layers with rectangle, opacity, blend code, visibility,
// name and four 8-bit channels packed row by row with PackBits; groups as a
// marker record named "</Layer group>" and a closing record with the group's
// name and attributes) and a flat composite that is written but never read.
// All integers little-endian; names in cp932. A layer's record keeps only
// the part of its rectangle that holds pixels (IImgLayer::GetStoredRect):
// the rest reads 0, and the reader grows every layer over the canvas again.
//
// The writer replaces the target only when the whole file was written: it
// writes a temporary file beside it and renames it over the target. It refuses
// (false, one refusal) what the reader would not read back: a canvas or
// layer beyond the limits below, more than 65535 records, a packed row longer
// than 65535 bytes.
//
// The reader validates the whole layer section against the limits below and
// the file size before it touches the document: a refused file gives false
// and one refusal naming the file and the field (CXFileRefusal: the log
// keeps it, the user hears it), and the document stays uninitialised. Blend
// codes the compositing does not know are kept and drawn as "norm", with one
// WARNING per file.
//
// Threading: GUI thread. The writer runs the document's update cycle once and
// holds the cycle and the layer-tree lock while it reads the tree, so the
// view's drawing thread waits for the save. The reader fills a document no
// other thread sees yet.

#include <memory>

class ImgFile;

// Limits the reader enforces and the writer keeps to.
inline constexpr int kPvdMaxCanvasSide = 30000;  // canvas width and height: 1 .. this
inline constexpr int kPvdMaxLayerSide = 60000;   // layer width and height: 0 .. this
inline constexpr int kPvdMaxCoord = 60000;       // every rectangle coordinate within +-this
inline constexpr int kPvdMaxChannels = 8;        // channels of one record
inline constexpr int kPvdMaxDepth = 64;          // groups nested in groups

// Fills `file`, a new document that is not initialised yet, from `path` and
// records one history entry "PVDファイル読み込み". False (document left
// uninitialised) for a null path, or a file that cannot be opened or whose
// content the reader refuses (reported through CXFileRefusal).
bool CXIOPvd_LoadImgFile(const char* path, std::shared_ptr<ImgFile> file);

// Writes the document to `path`. False (reported through CXFileRefusal) when
// it cannot be written completely or holds what the format cannot keep; an
// existing file at `path` then stays as it was.
bool CXIOPvd_SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> file);
