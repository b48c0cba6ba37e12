/*
 * Turns diagnostics into one group per line, moves a line's anchor through each edit, and cuts a
 * detail text into styled runs. The functions are pure: they take the text they work on, and only
 * LineCounter keeps state, which lives for one pass of group(). The group's detail joins its
 * messages with blank lines, the separator formatDetail splits at. lineAt is the base of
 * shiftAnchor, which works out a new start offset and then reads the line found there.
 */
#include "core/editor/diagnostic_lines.h"

#include <algorithm>
#include <limits>

namespace DiagnosticLines {

qint64 lineNumber(const QString& text, qint64 offset) {
  const qint64 end = std::clamp<qint64>(offset, 0, text.size());
  return 1 + QStringView(text).left(end).count(QLatin1Char('\n'));
}

// An offset behind the last one is counted afresh from the start and leaves the running count
// alone, so unsorted input costs time but not correctness. The text is held by reference and must
// outlive the counter.
qint64 LineCounter::lineNumber(qint64 offset) {
  const qint64 at = std::clamp<qint64>(offset, 0, text_.size());
  if (at < countedTo_) return DiagnosticLines::lineNumber(text_, at);
  countedLine_ += QStringView(text_).mid(countedTo_, at - countedTo_).count(QLatin1Char('\n'));
  countedTo_ = at;
  return countedLine_;
}

BannerLineAnchor lineAt(const QString& text, qint64 offset) {
  if (text.isEmpty()) return {};
  const qint64 at = std::clamp<qint64>(offset, 0, text.size() - 1);
  // A line feed belongs to the line it ends, so the search starts one before the offset. Offset 0
  // is handled apart because lastIndexOf takes -1 as the last character.
  const qint64 start = at == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1;
  const qsizetype feed = text.indexOf(QLatin1Char('\n'), at);
  const qint64 end = feed < 0 ? text.size() : feed + 1;
  return BannerLineAnchor{start, end - start, text.mid(start, end - start)};
}

QMap<qint64, DiagnosticGroup> group(const QList<RunelBridge::Diagnostic>& diagnostics, const QString& text) {
  struct Collected {
    QStringList summaries;
    QStringList messages;
    qint64 anchor = std::numeric_limits<qint64>::max();
    std::optional<DiagnosticSeverity> severity;
  };
  QMap<qint64, Collected> lines;
  LineCounter counter(text);
  for (const RunelBridge::Diagnostic& d : diagnostics) {
    Collected& c = lines[counter.lineNumber(d.range.location)];
    const qsizetype feed = d.message.indexOf(QLatin1Char('\n'));
    c.summaries.append(feed < 0 ? d.message : d.message.left(feed));
    c.messages.append(d.message);
    c.anchor = std::min(c.anchor, d.range.location);
    // An error overrides whatever came before; a warning only fills an unset severity, so the
    // order of diagnostics doesn't matter.
    if (d.severity == DiagnosticSeverity::error)
      c.severity = DiagnosticSeverity::error;
    else if (!c.severity)
      c.severity = DiagnosticSeverity::warning;
  }
  QMap<qint64, DiagnosticGroup> groups;
  for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
    const Collected& c = it.value();
    DiagnosticGroup g;
    // Set for each entry, since an entry is created only by a diagnostic, which then gives it a
    // severity.
    g.severity = *c.severity;
    g.message = c.summaries.size() == 1 ? c.summaries.first()
                                        : c.summaries.first() + QStringLiteral("  (+%1 more)").arg(c.summaries.size() - 1);
    g.detail = c.messages.join(QStringLiteral("\n\n"));
    g.anchor = c.anchor;
    groups.insert(it.key(), g);
  }
  return groups;
}

namespace {

// Trimmed of spaces and line breaks only.
bool blank(QStringView text) {
  for (QChar c : text)
    if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) return false;
  return true;
}

}  // namespace

std::optional<BannerLineAnchor> shiftAnchor(const BannerLineAnchor& anchor, const QString& text, qint64 location,
                                            qint64 inserted, qint64 delta) {
  // The replaced length follows from the other two: 5 units inserted with a delta of 2 means 3
  // were replaced.
  const qint64 a = location, n = inserted, o = inserted - delta;
  const qint64 u = anchor.start, v = anchor.start + anchor.length;
  const QString insertedText = n > 0 && a >= 0 && a + n <= text.size() ? text.mid(a, n) : QString();
  const bool insertedBreak = insertedText.contains(QLatin1Char('\n'));
  qint64 start = u;
  if (u >= a && o >= 1 && v <= a + o) {
    // The whole line was replaced: it lives on only where the new text holds it again.
    const qsizetype found = anchor.text.isEmpty() ? -1 : insertedText.indexOf(anchor.text);
    if (found < 0) return std::nullopt;
    start = a + found;
  } else {
    // A start inside the replaced range falls back to the edit's location, one before the edit
    // stays, and one at or after its end shifts by the delta.
    if (u < a + o)
      start = u >= a ? a : u;
    else
      start = u + delta;
    // With "  foo" broken at offset 2, the first half is blank and the second is "foo", so the
    // anchor moves to offset 3.
    if (u < a && a < v && insertedBreak) {
      const BannerLineAnchor before = lineAt(text, a);
      const BannerLineAnchor after = lineAt(text, a + n);
      const bool firstBlank = blank(before.text), secondBlank = blank(after.text);
      if (!firstBlank && !secondBlank) return std::nullopt;  // split with text on both halves
      if (firstBlank) start = after.start;                  // the content moved down
    }
  }
  if (text.isEmpty()) return std::nullopt;
  const BannerLineAnchor moved = lineAt(text, std::min<qint64>(std::max<qint64>(text.size() - 1, 0), std::max<qint64>(start, 0)));
  // An edit that empties the line without replacing it whole ends here.
  if (blank(moved.text)) return std::nullopt;
  return moved;
}

QList<DetailParagraph> formatDetail(const QString& detail) {
  QList<DetailParagraph> paragraphs;
  for (const QString& block : detail.split(QStringLiteral("\n\n"))) {
    int index = 0;
    for (const QString& line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      DetailParagraph p;
      p.heading = index++ == 0;
      if (!p.heading) p.runs.append(DetailRun{DetailRun::Kind::arrow, QStringLiteral("→ "), true});
      const QStringList pieces = line.split(QLatin1Char('`'));
      for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Skipped pieces still count in the index, so odd pieces stay the ones between backticks:
        // "use `x` now" gives "use ", "x", " now", with only piece 1 as code.
        if (pieces[i].isEmpty()) continue;
        const bool code = i % 2 == 1;
        const DetailRun::Kind kind =
            code ? DetailRun::Kind::code : (p.heading ? DetailRun::Kind::heading : DetailRun::Kind::further);
        p.runs.append(DetailRun{kind, pieces[i], !p.heading});
      }
      paragraphs.append(p);
    }
  }
  return paragraphs;
}

}  // namespace DiagnosticLines
