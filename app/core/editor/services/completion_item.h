// CompletionItem: one proposal of the completion engine, ready to insert: the plain text to insert
// and the ranges in it that Tab visits, in order.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/editor/text_range.h"

struct CompletionItem {
  // The bridge's kind codes, in order.
  enum class Kind { syntax, function, type, param, constant, path, package, label, font, symbol };

  QString label;
  QString detail;
  Kind kind = Kind::syntax;
  QString applyText;
  QList<TextRange> tabStops;  // UTF-16 ranges inside applyText

  // The kind of a bridge code; absent for 10 and above.
  static std::optional<Kind> kindFromCode(qint32 code) {
    if (code < 0 || code > qint32(Kind::symbol)) return std::nullopt;
    return Kind(code);
  }
};
