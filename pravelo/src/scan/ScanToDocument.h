#pragma once
// Puts a scanned page into an open document: a new layer with the page at
// the canvas's top-left corner, above the selected layer and selected, as
// one history entry "スキャナから読み込み" that takes the layer away when it
// is undone (and puts it back, pixels and all, when redone). The layer
// covers the canvas and the page, so nothing of a larger page is cut off and
// the whole canvas can be painted on it.
//
// GUI thread only (the history's thread). The pixels are written under the
// document's layer-tree lock, so a view's drawing thread never composes a
// half-written layer.

#include <memory>

#include <opencv2/core.hpp>

class ImgFile;

inline constexpr const char* kScanHistoryName = "スキャナから読み込み";

// Whether the layer a page needs over a canvas of that size stays within
// what the engine addresses (a new document's canvas is its first page).
bool ScanLayerFits(const cv::Size& canvas, const cv::Size& page);

// False, with the document as it was, for a page that is not 8-bit BGRA or
// does not fit.
bool AddScanLayer(const std::shared_ptr<ImgFile>& file, const cv::Mat& page);
