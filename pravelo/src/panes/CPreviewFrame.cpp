/*
 * Samples the active document into a thumbnail on a background job and paints it with the view's
 * quadrilateral on top. RefreshThumbnail starts the job, the job leaves its picture in m_Sample
 * under the mutex, and OnThumbnailDone moves it into m_Thumbnail and asks for a paint. Two flags
 * fold bursts of requests: m_RefreshPosted until the queued call runs, m_RefreshAgain while a job
 * is running. A drag writes the view position back into the document, measured against the
 * thumbnail on show.
 */
#include "panes/CPreviewFrame.h"

#include <algorithm>

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "BackgroundJob.h"
#include "MatImage.h"
#include "WholeRedraw.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/ActiveDocumentFollower.h"
#include "panes/NavigatorGeometry.h"

namespace {

const QColor kQuadColour(255, 0, 0);
// The smallest frame drawn, in pane pixels: a red square with a hole at the
// pen's width of two.
constexpr int kMinQuadExtent = 6;

}  // namespace

CPreviewFrame::CPreviewFrame(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_Job = new BackgroundJob(this);
  connect(m_Job, &BackgroundJob::finished, this, &CPreviewFrame::OnThumbnailDone);
  m_Follower = std::make_unique<ActiveDocumentFollower>(
      engine, this, [this](const std::shared_ptr<ImgFile>& file) { OnActiveFileChanged(file); });
  RefreshThumbnail();
}

CPreviewFrame::~CPreviewFrame() {
  m_Follower.reset();
  // The job writes m_Sample and m_SampleMutex, which are destroyed right after this body, while
  // m_Job, a child, lives on until the base destructor. The wait therefore has to happen here.
  m_Job->WaitAndForget();
}

std::shared_ptr<ImgFile> CPreviewFrame::File() const { return m_Follower->File(); }

bool CPreviewFrame::IsRefreshing() const { return m_Job->IsRunning() || m_RefreshAgain || m_RefreshPosted; }

void CPreviewFrame::OnActiveFileChanged(const std::shared_ptr<ImgFile>&) {
  // A drag belongs to the document it began on; kept alive, it would move the new document's view.
  m_Dragging = false;
  RefreshThumbnail();
  update();
}

void CPreviewFrame::OnUpdateImgFile() {
  // Only the first notice since the last RefreshThumbnail posts a call. The flag is atomic because
  // the drawing thread sets it and the GUI thread clears it.
  if (m_RefreshPosted.exchange(true)) return;
  QMetaObject::invokeMethod(QPointer<CPreviewFrame>(this), "RefreshThumbnail", Qt::QueuedConnection);
}

// The view changes arrive on the GUI thread; the quadrilateral follows at the
// next paint.
void CPreviewFrame::OnChangeViewPos(const cv::Point2d*) { update(); }
void CPreviewFrame::OnChangeViewSize(int) { update(); }
void CPreviewFrame::OnChangeViewRot(int) { update(); }
void CPreviewFrame::OnChangeViewFlipH(double) { update(); }
void CPreviewFrame::OnChangeViewFlipV(double) { update(); }

void CPreviewFrame::RefreshThumbnail() {
  // Cleared before any work or early return: a notice arriving from here on posts a new call, so a
  // cycle that ends during the sampling is not lost.
  m_RefreshPosted = false;
  // A hidden pane samples nothing; it takes a new picture when shown.
  if (!isVisible()) return;
  const std::shared_ptr<ImgFile> file = File();
  const QSize size = file && file->IsInit() ? FitThumbnail(this->size(), QSize(file->GetImgSize().width,
                                                                                file->GetImgSize().height))
                                            : QSize();
  if (size.isEmpty()) {
    // Nothing to show: no document, or no room.
    m_Thumbnail = QImage();
    ++m_ThumbnailSerial;
    update();
    return;
  }
  if (m_Job->IsRunning()) {
    // One job at a time. However many requests come meanwhile, OnThumbnailDone starts a single
    // further sample.
    m_RefreshAgain = true;
    return;
  }
  // Sampled at the screen's pixels and drawn at the pane's size.
  const qreal dpr = devicePixelRatioF();
  // A 200 x 150 thumbnail at a ratio of 1.5 is sampled at 300 x 225; ThumbnailSize divides the
  // ratio out again.
  const QSize device = (QSizeF(size) * dpr).toSize();
  // The document, size and ratio are captured by value, so the worker reads nothing from the
  // widget and the document stays alive until the sample is done.
  m_Job->Start([this, file, device, dpr](BackgroundJob&) {
    cv::Mat thumb(device.height(), device.width(), CV_8UC4, cv::Scalar(255, 255, 255, 255));
    file->CopyFileImageThumbnail(&thumb);
    QImage sample = MatToQImage(thumb);
    sample.setDevicePixelRatio(dpr);
    // Locked only for the hand-over, so the GUI thread does not wait on the sampling.
    std::lock_guard<std::mutex> g(m_SampleMutex);
    m_Sample = std::move(sample);
  });
}

void CPreviewFrame::OnThumbnailDone() {
  {
    std::lock_guard<std::mutex> g(m_SampleMutex);
    m_Thumbnail = std::move(m_Sample);
    m_Sample = QImage();
  }
  ++m_ThumbnailSerial;
  update();
  if (m_RefreshAgain) {
    m_RefreshAgain = false;
    RefreshThumbnail();
  }
}

QPoint CPreviewFrame::ThumbnailOrigin() const { return ThumbnailOffset(size(), ThumbnailSize()); }

std::array<QPoint, 4> CPreviewFrame::Quad() const {
  const std::shared_ptr<ImgFile> file = File();
  // The empty result is four points at (0, 0): a box without area, in which mousePressEvent starts
  // no drag.
  if (!file || !file->IsInit() || m_Thumbnail.isNull()) return {};
  const double scale = static_cast<double>(ThumbnailSize().width()) / file->GetImgSize().width;
  return ShownQuad(ViewQuad(*file, scale, ThumbnailOrigin()), kMinQuadExtent);
}

void CPreviewFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RefreshThumbnail();
}

void CPreviewFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RefreshThumbnail();
}

void CPreviewFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const std::shared_ptr<ImgFile> file = File();
  if (m_Thumbnail.isNull() || !file || !file->IsInit()) return;
  p.drawImage(ThumbnailOrigin(), m_Thumbnail);
  // A hairline round the canvas, so a white canvas shows on the pane.
  p.setPen(QColor(160, 160, 160));
  // An outline reaches one pixel beyond its rectangle's width: for a thumbnail covering x 10 to
  // 209 the lines fall on 9 and 210, just outside the picture.
  p.drawRect(QRect(ThumbnailOrigin() - QPoint(1, 1), ThumbnailSize() + QSize(1, 1)));
  m_Scale = static_cast<double>(ThumbnailSize().width()) / file->GetImgSize().width;
  const std::array<QPoint, 4> q = Quad();
  p.setPen(QPen(kQuadColour, 2));
  p.drawPolygon(q.data(), static_cast<int>(q.size()));
}

void CPreviewFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !File()) return;
  const std::array<QPoint, 4> q = Quad();
  // The press is tested against the upright box around the four corners, whatever the view's
  // rotation.
  const auto [minx, maxx] = std::minmax({q[0].x(), q[1].x(), q[2].x(), q[3].x()});
  const auto [miny, maxy] = std::minmax({q[0].y(), q[1].y(), q[2].y(), q[3].y()});
  const QPoint at = event->position().toPoint();
  // Left and top edges inside, right and bottom outside.
  if (at.x() < minx || at.x() >= maxx || at.y() < miny || at.y() >= maxy) return;
  m_Dragging = true;
  m_LastPos = event->position();
}

void CPreviewFrame::mouseMoveEvent(QMouseEvent* event) {
  const std::shared_ptr<ImgFile> file = File();
  if (!m_Dragging || !file || m_Thumbnail.isNull()) return;
  // Taken anew at each move, since a new thumbnail or a resize can change the scale during a drag.
  // At 0.05, a step of 10 pixels to the right takes 200 from pos.x.
  m_Scale = static_cast<double>(ThumbnailSize().width()) / file->GetImgSize().width;
  const QPointF d = event->position() - m_LastPos;
  cv::Point2d pos;
  file->GetViewPos(&pos);
  // The view position is in image units: the point under the view's centre
  // moves with the quadrilateral.
  pos.x -= d.x() / m_Scale;
  pos.y -= d.y() / m_Scale;
  file->SetViewPos(&pos);
  PushWholeRedraw(*file);
  // Each move applies only its own step; measured from the press point, the earlier steps would be
  // added again.
  m_LastPos = event->position();
  update();
}

void CPreviewFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_Dragging = false;
}
