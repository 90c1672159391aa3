#pragma once
// The program's one way of showing an engine picture: an 8-bit BGR or BGRA
// cv::Mat (a brush sample, a tool button strip) as an opaque QImage (what
// the engine's device drawing did on Windows).
//
// Any thread; the result shares nothing with the Mat.

#include <QImage>

#include <opencv2/core.hpp>

// A null QImage for an empty Mat or one of another depth or channel count,
// and when the memory runs short (Qt gives a null image then).
QImage MatToQImage(const cv::Mat& m);
