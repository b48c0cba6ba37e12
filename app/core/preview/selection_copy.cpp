/*
 * Walks the pages and runs between the two ends, cuts each run to its selected span and joins the
 * pieces. Separators are judged against the last run that contributed text, whose baseline, right
 * edge and page are carried along.
 */
#include "core/preview/selection_copy.h"

#include <QChar>
#include <algorithm>
#include <cmath>

#include "core/preview/text_selection.h"

QString wellFormedSlice(QStringView text, qsizetype from, qsizetype to) {
  QString out;
  if (to <= from) return out;
  out.reserve(to - from);
  for (qsizetype i = from; i < to; ++i) {
    const QChar unit = text[i];
    // A pair is kept only when both halves lie before `to`; otherwise the lone half falls to the
    // replacement branch.
    if (unit.isHighSurrogate() && i + 1 < to && text[i + 1].isLowSurrogate()) {
      out.append(unit);
      out.append(text[++i]);
    } else if (unit.isSurrogate()) {
      out.append(QChar(QChar::ReplacementCharacter));
    } else {
      out.append(unit);
    }
  }
  return out;
}

QString assembleSelectionText(const PreviewTextPosition& start, const PreviewTextPosition& end,
                              const std::function<const PageTextModel*(qsizetype page)>& modelOf) {
  QString text;
  bool first = true;
  qsizetype lastPage = 0;
  double prevY = 0;
  double prevEnd = 0;
  for (qsizetype page = start.page; page <= end.page; ++page) {
    const PageTextModel* model = modelOf(page);
    if (!model) continue;
    for (qsizetype k = 0; k < model->runs.size(); ++k) {
      const PreviewTextRun& run = model->runs[k];
      const qsizetype n = run.text.size();
      const auto span = selectedSpan(page, k, n, start, end);
      if (!span) continue;
      if (!first) {
        // For a run of size 10, a baseline shift above 5 starts a new line, and on the same line a
        // gap above 1.5 becomes a space.
        if (page != lastPage || std::abs(prevY - run.y) > 0.5 * run.size)
          text.append(QChar(u'\n'));
        else if (run.left() - prevEnd > 0.15 * run.size)
          text.append(QChar(u' '));
      }
      const qsizetype from = std::clamp<qsizetype>(span->first, 0, n);
      // selectedSpan() returns the end's offset without limiting it to the run's length, so both
      // bounds are clipped here.
      const qsizetype to = std::max(from, std::min(span->second, n));
      text.append(wellFormedSlice(run.text, from, to));
      prevEnd = run.right();
      prevY = run.y;
      lastPage = page;
      first = false;
    }
  }
  return text;
}
