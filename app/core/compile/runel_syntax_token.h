// RunelSyntaxToken: one coloured stretch of a source text, in UTF-16 units.
#pragma once

#include <QtGlobal>
#include <optional>

struct RunelSyntaxToken {
  // The bridge's highlight codes, in order; the bridge sends 21 for syntax it does not colour.
  enum class Kind : quint32 {
    comment, punctuation, escape, strong, emphasis, link, raw, label, reference, heading, listMarker,
    listTerm, mathDelimiter, mathOperator, keyword, operatorToken, number, string, function, interpolated, error
  };

  qint64 location = 0;
  qint64 length = 0;
  Kind kind = Kind::comment;
  bool operator==(const RunelSyntaxToken&) const = default;

  // The kind of a bridge code; absent for 21 and above.
  static std::optional<Kind> kindFromCode(quint32 code) {
    if (code > quint32(Kind::error)) return std::nullopt;
    return Kind(code);
  }
};
