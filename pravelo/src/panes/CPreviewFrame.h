#pragma once
// The navigator's preview: a thumbnail of the active document with a red
// quadrilateral around the part of the canvas that the view shows (turned
// and mirrored with the view). Dragging inside the quadrilateral moves the
// view; the canvas redraws at once.
//
// The thumbnail follows the document's display path: after every update
// cycle of the document (an edit, an undo, a view change) it is sampled
// anew from the composed canvas at the thumbnail's size, on a background
// job, so the GUI thread never waits and the canvas is never composed again
// for it. Cycles that end while a sample is being taken fold into one more
// sample after it; a hidden preview samples nothing until it is shown. The
// quadrilateral is recomputed at every paint from the
// document's own view conversion (NavigatorGeometry.h).
//
// Threading: OnUpdateImgFile arrives on the view's drawing thread; it only
// posts one queued call (folding the notices before it runs). Every other
// handler runs on the GUI thread. The background job holds the document by
// a shared pointer while it samples; the frame waits for it when destroyed.
//
// Ownership: GUI thread only; the engine is borrowed and outlives the frame.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "canvex/ImgFileEventListener.h"

class BackgroundJob;
class Canvex;
class ImgFile;
class ActiveDocumentFollower;

class CPreviewFrame : public QWidget, public ImgFileEventListener {
  Q_OBJECT
 public:
  CPreviewFrame(Canvex* engine, QWidget* parent);
  ~CPreviewFrame() override;

  std::shared_ptr<ImgFile> File() const;
  // The thumbnail's picture, in device pixels (sharp on a scaled desktop).
  const QImage& Thumbnail() const { return m_Thumbnail; }
  // The thumbnail's size in the pane's pixels: the size it is fitted and
  // drawn at, which the quadrilateral and the drag are measured against.
  QSize ThumbnailSize() const { return m_Thumbnail.deviceIndependentSize().toSize(); }
  // Thumbnails delivered so far (tests wait on it).
  unsigned long ThumbnailSerial() const { return m_ThumbnailSerial; }
  // A sample is being taken or asked for.
  bool IsRefreshing() const;
  // Thumbnail pixels per image pixel; where the thumbnail sits.
  double Scale() const { return m_Scale; }
  QPoint ThumbnailOrigin() const;
  // The quadrilateral as the next paint draws it.
  std::array<QPoint, 4> Quad() const;
  bool IsDragging() const { return m_Dragging; }

  void OnUpdateImgFile() override;
  void OnChangeViewPos(const cv::Point2d* pos) override;
  void OnChangeViewSize(int percent) override;
  void OnChangeViewRot(int degrees) override;
  void OnChangeViewFlipH(double flipped) override;
  void OnChangeViewFlipV(double flipped) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Q_INVOKABLE void RefreshThumbnail();
  void OnThumbnailDone();
  void OnActiveFileChanged(const std::shared_ptr<ImgFile>& file);

  Canvex* m_Engine;  // borrowed
  bool m_Dragging = false;
  double m_Scale = 1.0;
  QPointF m_LastPos;
  QImage m_Thumbnail;
  unsigned long m_ThumbnailSerial = 0;
  BackgroundJob* m_Job;  // child
  bool m_RefreshAgain = false;  // a cycle ended while the job sampled
  std::mutex m_SampleMutex;
  QImage m_Sample;  // the job's result; guarded by m_SampleMutex
  std::atomic<bool> m_RefreshPosted{false};
  std::unique_ptr<ActiveDocumentFollower> m_Follower;
};
