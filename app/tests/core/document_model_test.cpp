/*
 * Checks that both models signal each assignment, even of an equal value, so listeners cannot take
 * a signal as proof of a change.
 */
#include "core/compile/document_model.h"

#include <gtest/gtest.h>

namespace document_model_test {

TEST(DocumentModel, EveryAssignmentNotifiesEqualValuesToo) {
  DocumentModel document;
  EditorCaretModel caret;
  EXPECT_EQ(document.text(), QString());
  EXPECT_EQ(caret.utf16(), 0);
  QStringList texts;
  QList<qint64> offsets;
  QObject::connect(&document, &DocumentModel::textChanged, [&](const QString& text) { texts.append(text); });
  QObject::connect(&caret, &EditorCaretModel::utf16Changed, [&](qint64 offset) { offsets.append(offset); });
  document.setText(QStringLiteral("= A"));
  document.setText(QStringLiteral("= A"));
  // Clearing the text is signalled like any other assignment, which makes three signals for three
  // calls.
  document.setText(QString());
  caret.setUtf16(3);
  caret.setUtf16(3);
  EXPECT_EQ(texts, (QStringList{QStringLiteral("= A"), QStringLiteral("= A"), QString()}));
  EXPECT_EQ(offsets, (QList<qint64>{3, 3}));
}

}  // namespace document_model_test
