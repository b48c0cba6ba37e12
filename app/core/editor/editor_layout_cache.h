// The editor's typeset lines of a whole document, parked in the document while another file is
// shown so that switching back can skip typesetting and tokenising. Plain values; the editor
// fills them.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/compile/runel_syntax_token.h"
#include "core/editor/text_range.h"

// One stretch of a line drawn in one format; `format` indexes the editor's format table.
struct LineFormatRun {
  TextRange range;
  quint32 format = 0;
  bool operator==(const LineFormatRun&) const = default;
};

// One typeset visual line: its text range and the format runs over it.
struct VorelLine {
  TextRange range;
  double yPos = 0;
  double height = 0;
  QList<LineFormatRun> formatRuns;
  std::optional<qint64> logicalLineNumber;  // set on the first visual line of a source line
  qint64 coloredGeneration = 0;
  bool operator==(const VorelLine&) const = default;
};

struct EditorLayoutCache {
  QList<RunelSyntaxToken> tokens;
  QList<VorelLine> lines;
  qint64 maxLogicalLine = 0;
  quint64 textRevision = 0;
  double boundsWidth = 0;
  QString fontKey;   // "name@13.0"
  QString themeKey;  // the editor theme's id
  bool plainText = false;

  // Whether the layout still fits the document and the view: the same text revision, font, theme
  // and plain-text mode, and a width at most half a point away.
  bool reusableFor(quint64 revision, double width, const QString& font, const QString& theme, bool plain) const;
};
