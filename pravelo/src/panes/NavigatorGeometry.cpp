#include "panes/NavigatorGeometry.h"

#include "canvex/ImgFile.h"

QSize FitThumbnail(QSize preview, QSize canvas) {
  const int W = preview.width(), H = preview.height(), w = canvas.width(), h = canvas.height();
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return {};
  int tw, th;
  if (w > h) {
    tw = W;
    th = static_cast<int>(static_cast<double>(W) / w * h);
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
  return {tw, th};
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
    quad[i] = QPoint(static_cast<int>(img.x * scale) + offset.x(), static_cast<int>(img.y * scale) + offset.y());
  }
  return quad;
}
