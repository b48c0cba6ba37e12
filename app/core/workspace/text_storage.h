// TextStorage: the authoritative text of one open document, a QString edited in place, with one
// edit observer (the presenting editor view) told of each change synchronously, right after the
// text changed and before the caller goes on. Readers share the string implicitly, so handing it
// out costs no copy; an edit while a reader holds a copy detaches once. Main thread only.
#pragma once

#include <QString>
#include <functional>

#include "core/editor/text_range.h"

class TextStorage {
public:
  // The edited range in the new text, and how the length changed (new length - old length).
  using EditObserver = std::function<void(TextRange edited, qint64 changeInLength)>;

  explicit TextStorage(const QString& text = QString()) : string_(text) {}

  const QString& string() const { return string_; }
  qint64 length() const { return string_.size(); }

  // Replaces `range`, which must lie inside the text, then tells the observer.
  void replaceCharacters(TextRange range, const QString& text);

  // One observer at a time; an empty function clears it.
  void setEditObserver(EditObserver observer) { observer_ = std::move(observer); }
  bool hasEditObserver() const { return bool(observer_); }

private:
  QString string_;
  EditObserver observer_;
};
