/*
 * Fits the canvas into the preview and maps the view's window onto that thumbnail. ViewQuad takes
 * its scale and offset from the caller, who has to derive them from the same thumbnail size that
 * is drawn. ShownQuad then works on its result alone, without the document.
 */
#include "panes/NavigatorGeometry.h"

#include <algorithm>

#include "canvex/ImgFile.h"

QSize FitThumbnail(QSize preview, QSize canvas) {
  const int W = preview.width(), H = preview.height(), w = canvas.width(), h = canvas.height();
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return {};
  int tw, th;
  if (w > h) {
    tw = W;
    th = static_cast<int>(static_cast<double>(W) / w * h);
    // Fitting the longer side can overflow the other one: a 300 x 200 canvas in a 200 x 100
    // preview first gives 200 x 133, then 100 / 133 * 200 = 150 makes it 150 x 100.
    if (th > H) {
      tw = static_cast<int>(static_cast<double>(H) / th * W);
      th = H;
    }
  } else {
    th = H;
    tw = static_cast<int>(static_cast<double>(H) / h * w);
    if (tw > W) {
      th = static_cast<int>(static_cast<double>(W) / tw * H);
      tw = W;
    }
  }
  // A canvas far longer than wide (or the reverse) keeps a thumbnail one
  // pixel across, so the pane still shows it and its frame.
  return {std::max(tw, 1), std::max(th, 1)};
}

QPoint ThumbnailOffset(QSize preview, QSize thumbnail) {
  return {(preview.width() - thumbnail.width()) / 2, (preview.height() - thumbnail.height()) / 2};
}

std::array<QPoint, 4> ViewQuad(const ImgFile& file, double scale, QPoint offset) {
  const cv::Size d = file.GetDisplaySize();
  std::array<QPoint, 4> quad{offset, offset, offset, offset};
  if (d.width <= 0 || d.height <= 0) return quad;
  const cv::Point2d corners[4] = {
      {0, 0}, {double(d.width - 1), 0}, {double(d.width - 1), double(d.height - 1)}, {0, double(d.height - 1)}};
  for (int i = 0; i < 4; ++i) {
    cv::Point2d img = corners[i];
    file.ConvertPosWndToImg(&corners[i], &img);
    // The cast truncates towards zero before the offset is added. Nothing here clips to the
    // thumbnail, so a corner may fall outside it.
    quad[i] = QPoint(static_cast<int>(img.x * scale) + offset.x(), static_cast<int>(img.y * scale) + offset.y());
  }
  return quad;
}

std::array<QPoint, 4> ShownQuad(const std::array<QPoint, 4>& quad, int min_extent) {
  auto [left, right] = std::minmax({quad[0].x(), quad[1].x(), quad[2].x(), quad[3].x()});
  auto [top, bottom] = std::minmax({quad[0].y(), quad[1].y(), quad[2].y(), quad[3].y()});
  if (right - left >= min_extent && bottom - top >= min_extent) return quad;
  auto widen = [min_extent](int& low, int& high) {
    if (high - low >= min_extent) return;
    // With min_extent 6, a span of 10 to 11 becomes 7 to 13. An axis that is already long enough
    // keeps its bounds.
    low = (low + high) / 2 - min_extent / 2;
    high = low + min_extent;
  };
  widen(left, right);
  widen(top, bottom);
  return {QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)};
}
