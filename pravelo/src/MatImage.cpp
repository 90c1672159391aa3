/*
 * Copies a checked Mat pixel by pixel into a new image, dropping a fourth channel.
 */
#include "MatImage.h"

QImage MatToQImage(const cv::Mat& m) {
  if (m.empty() || m.depth() != CV_8U || (m.channels() != 3 && m.channels() != 4)) return QImage();
  QImage img(m.cols, m.rows, QImage::Format_RGB32);
  if (img.isNull()) return img;  // Qt's answer to memory that ran short
  const int ch = m.channels();
  for (int y = 0; y < m.rows; ++y) {
    // Rows may be padded on either side, so each is looked up.
    const uchar* s = m.ptr<uchar>(y);
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < m.cols; ++x, s += ch) d[x] = qRgb(s[2], s[1], s[0]);
  }
  return img;
}
