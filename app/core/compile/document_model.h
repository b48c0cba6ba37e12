// The project window's shared text and caret: DocumentModel holds the text of the active source
// file (unsaved edits included, empty when no text file is active), EditorCaretModel the caret's
// UTF-16 offset in it. Every assignment notifies, also when the value is unchanged. Main thread
// only; background work copies the text first.
#pragma once

#include <QObject>
#include <QString>

class DocumentModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
  using QObject::QObject;

  const QString& text() const { return text_; }
  void setText(const QString& text);

Q_SIGNALS:
  void textChanged(const QString& text);

private:
  QString text_;
};

class EditorCaretModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 utf16 READ utf16 WRITE setUtf16 NOTIFY utf16Changed)

public:
  using QObject::QObject;

  qint64 utf16() const { return utf16_; }
  void setUtf16(qint64 offset);

Q_SIGNALS:
  void utf16Changed(qint64 offset);

private:
  qint64 utf16_ = 0;
};
