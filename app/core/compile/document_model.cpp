/*
 * Stores each value before emitting, so slots reading back see it.
 */
#include "core/compile/document_model.h"

void DocumentModel::setText(const QString& text) {
  text_ = text;
  Q_EMIT textChanged(text_);
}

void EditorCaretModel::setUtf16(qint64 offset) {
  utf16_ = offset;
  Q_EMIT utf16Changed(utf16_);
}
