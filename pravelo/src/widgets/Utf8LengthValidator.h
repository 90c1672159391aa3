#pragma once
// Limits a line edit's text to a number of UTF-8 bytes rather than
// characters: a name the engine keeps in a fixed buffer (a layer's name
// holds 255 bytes) is refused as it is typed, instead of being cut short
// when entered. A Japanese character takes three bytes, so a character
// limit would let the box show more than is kept.
//
// GUI thread only.

#include <QValidator>

class Utf8LengthValidator : public QValidator {
  Q_OBJECT
 public:
  Utf8LengthValidator(int max_bytes, QObject* parent);
  State validate(QString& input, int& pos) const override;

 private:
  int m_MaxBytes;
};
