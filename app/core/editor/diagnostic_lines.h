// The rules of the editor's diagnostics that need no view: grouping a file's diagnostics by line,
// the line anchors that keep a banner on its line through edits, and the format runs of the
// detail panel. Lines are 1-based logical line numbers; offsets are UTF-16.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "core/compile/runel_bridge.h"

using DiagnosticSeverity = RunelBridge::Diagnostic::Severity;

// The diagnostics of one line merged: the banner's summary, the full messages, and where the
// earliest of them starts.
struct DiagnosticGroup {
  DiagnosticSeverity severity = DiagnosticSeverity::warning;
  QString message;
  QString detail;
  qint64 anchor = 0;
  bool operator==(const DiagnosticGroup&) const = default;
};

// The line of text a banner belongs to: its range (line feed included) and its text.
struct BannerLineAnchor {
  qint64 start = 0;
  qint64 length = 0;
  QString text;
  bool operator==(const BannerLineAnchor&) const = default;
};

namespace DiagnosticLines {

// 1 + the line feeds before min(offset, text length); negative offsets count as 0.
qint64 lineNumber(const QString& text, qint64 offset);
// The same for many offsets: ascending ones count on from the last, so a sorted run is linear.
class LineCounter {
public:
  explicit LineCounter(const QString& text) : text_(text) {}
  qint64 lineNumber(qint64 offset);

private:
  const QString& text_;
  qint64 countedTo_ = 0;
  qint64 countedLine_ = 1;
};
// The anchor of the line holding min(max(offset, 0), length - 1); (0, 0, "") in an empty text.
BannerLineAnchor lineAt(const QString& text, qint64 offset);
// One group per line, in line order: an error anywhere makes the line an error; the summary is
// the first message's first line, with "  (+N more)" for the others; the detail every message,
// separated by blank lines.
QMap<qint64, DiagnosticGroup> group(const QList<RunelBridge::Diagnostic>& diagnostics, const QString& text);
// Where an anchor goes after the edit that replaced `replaced` units at `location` with `inserted`
// units (`text` is the text after the edit); none when the line's diagnostics are to go: the
// line was replaced and not pasted back, split with text on both halves, or left blank.
std::optional<BannerLineAnchor> shiftAnchor(const BannerLineAnchor& anchor, const QString& text, qint64 location,
                                            qint64 inserted, qint64 delta);

// One run of the detail panel's text.
struct DetailRun {
  enum class Kind { heading, arrow, further, code };
  Kind kind;
  QString text;
  bool furtherLine = false;  // a code span of a further line (dimmer, with its paragraph)
  bool operator==(const DetailRun&) const = default;
};
// One paragraph: a diagnostic's first line (heading) or a further line led by "→ ".
struct DetailParagraph {
  bool heading = true;
  QList<DetailRun> runs;
  bool operator==(const DetailParagraph&) const = default;
};
// The detail split into diagnostics at blank lines and into lines at line feeds, empty lines
// dropped; text between backticks is code (an unmatched backtick makes the rest code).
QList<DetailParagraph> formatDetail(const QString& detail);

}  // namespace DiagnosticLines
