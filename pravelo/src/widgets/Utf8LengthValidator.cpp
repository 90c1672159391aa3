/*
 * Answers Invalid, not Intermediate, past the byte limit, so a line edit refuses the keystroke.
 */
#include "widgets/Utf8LengthValidator.h"

Utf8LengthValidator::Utf8LengthValidator(int max_bytes, QObject* parent)
    : QValidator(parent), m_MaxBytes(max_bytes) {}

QValidator::State Utf8LengthValidator::validate(QString& input, int&) const {
  return input.toUtf8().size() <= m_MaxBytes ? Acceptable : Invalid;
}
