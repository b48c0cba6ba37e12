/*
 * Turns syntax tokens into compact format runs in three steps. tokenStyle picks the attributes of
 * one token, styleRuns flattens overlapping tokens into disjoint stretches numbered by a shared
 * style table, and assignFormatRuns splits those stretches over the lines. Runs hold only table
 * indices, so the table passed in must keep the order of its entries for as long as runs made with
 * it are in use.
 */
#include "core/editor/token_styling.h"

#include <algorithm>
#include <vector>

// A style without a foreground, as for strong or emphasis, leaves the colour of an earlier token
// in place when styleRuns lays the two together.
std::optional<TextStyle> tokenStyle(RunelSyntaxToken::Kind kind, const EditorTheme& t) {
  using Kind = RunelSyntaxToken::Kind;
  auto colour = [](const EditorColor& c) { return TextStyle{c, false, false, false, std::nullopt}; };
  TextStyle style;
  switch (kind) {
    case Kind::comment:
      style = colour(t.comment);
      style.slant = true;
      return style;
    case Kind::punctuation:
      return std::nullopt;
    case Kind::escape:
      return colour(t.escape);
    case Kind::strong:
    case Kind::listTerm:
      style.bold = true;
      return style;
    case Kind::emphasis:
      style.slant = true;
      return style;
    case Kind::link:
      style = colour(t.link);
      style.underline = true;
      return style;
    case Kind::raw:
      return colour(t.raw);
    case Kind::label:
      return colour(t.label);
    case Kind::reference:
      return colour(t.reference);
    case Kind::heading:
      style = colour(t.heading);
      style.bold = true;
      return style;
    case Kind::listMarker:
      return colour(t.listMarker);
    case Kind::mathDelimiter:
      return colour(t.mathDelimiter);
    case Kind::mathOperator:
      return colour(t.mathOperator);
    case Kind::keyword:
      style = colour(t.keyword);
      style.bold = true;
      return style;
    case Kind::operatorToken:
      // With no style here, an operator inside an earlier token keeps that token's colour instead
      // of being set back to plain.
      if (t.operatorToken == t.plainText) return std::nullopt;
      return colour(t.operatorToken);
    case Kind::number:
      return colour(t.number);
    case Kind::string:
      return colour(t.string);
    case Kind::function:
      return colour(t.function);
    case Kind::interpolated:
      return colour(t.interpolated);
    case Kind::error:
      style = colour(t.error);
      style.underline = true;
      style.underlineColor = t.error;
      return style;
  }
  return std::nullopt;
}

namespace {

// `over` laid on `base`: what `over` sets replaces, what it leaves stays.
void overlay(TextStyle& base, const TextStyle& over) {
  if (over.foreground) base.foreground = over.foreground;
  // The flags can only be switched on: a later token never takes bold, slant or underline away
  // from an earlier one.
  base.bold = base.bold || over.bold;
  base.slant = base.slant || over.slant;
  base.underline = base.underline || over.underline;
  if (over.underlineColor) base.underlineColor = over.underlineColor;
}

// Looks for an equal style before adding one, and only appends, so indices handed out earlier stay
// valid.
quint32 indexIn(QList<TextStyle>& table, const TextStyle& style) {
  const qsizetype at = table.indexOf(style);
  if (at >= 0) return quint32(at);
  table.append(style);
  return quint32(table.size() - 1);
}

}  // namespace

QList<LineFormatRun> styleRuns(const QList<RunelSyntaxToken>& tokens, const EditorTheme& theme, TextRange range,
                               QList<TextStyle>& table) {
  const qint64 start = range.location, end = range.location + range.length;
  struct Clipped {
    qint64 from, to;
    TextStyle style;
  };
  std::vector<Clipped> clipped;
  // The edges of the clipped tokens become cuts, so no style changes between two neighbouring
  // cuts. For range 10 to 20 with tokens 8 to 14 and 12 to 16, the cuts are 10, 12, 14, 16 and 20,
  // and the stretch 12 to 14 gets both styles.
  std::vector<qint64> cuts{start, end};
  for (const RunelSyntaxToken& token : tokens) {
    const qint64 from = std::max(start, token.location), to = std::min(end, token.location + token.length);
    if (from >= to) continue;
    const std::optional<TextStyle> style = tokenStyle(token.kind, theme);
    if (!style) continue;
    clipped.push_back({from, to, *style});
    cuts.push_back(from);
    cuts.push_back(to);
  }
  if (clipped.empty()) return {};
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // One style per stretch between two cuts, laid on in token order.
  std::vector<std::optional<TextStyle>> pieces(cuts.size() - 1);
  for (const Clipped& c : clipped) {
    const size_t first = std::lower_bound(cuts.begin(), cuts.end(), c.from) - cuts.begin();
    for (size_t i = first; i + 1 < cuts.size() && cuts[i] < c.to; ++i) {
      if (!pieces[i]) pieces[i] = TextStyle{};
      overlay(*pieces[i], c.style);
    }
  }
  QList<LineFormatRun> runs;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i]) continue;
    const quint32 format = indexIn(table, *pieces[i]);
    const TextRange piece{cuts[i], cuts[i + 1] - cuts[i]};
    // Neighbouring stretches that came out with the same style are joined, since a cut may mark a
    // token edge that changed nothing.
    if (!runs.isEmpty() && runs.back().format == format &&
        runs.back().range.location + runs.back().range.length == piece.location) {
      runs.back().range.length += piece.length;
    } else {
      runs.append(LineFormatRun{piece, format});
    }
  }
  return runs;
}

void assignFormatRuns(QList<VorelLine>& lines, qsizetype first, qsizetype last, const QList<LineFormatRun>& runs) {
  qsizetype r = 0;
  for (qsizetype i = first; i <= last && i < lines.size(); ++i) {
    VorelLine& line = lines[i];
    line.formatRuns.clear();
    const qint64 from = line.range.location, to = line.range.location + line.range.length;
    while (r < runs.size() && runs[r].range.location + runs[r].range.length <= from) ++r;
    for (qsizetype k = r; k < runs.size() && runs[k].range.location < to; ++k) {
      const qint64 a = std::max(from, runs[k].range.location);
      const qint64 b = std::min(to, runs[k].range.location + runs[k].range.length);
      if (a < b) line.formatRuns.append(LineFormatRun{TextRange{a - from, b - a}, runs[k].format});
    }
  }
}
