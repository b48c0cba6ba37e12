/*
 * Matches a set of line views to the visible span of lines, moving views between a map keyed by
 * line index and a stack of idle ones. After each sync the map holds exactly the indices of the
 * span, cut to the lines that exist.
 */
#include "render/editor/line_view_pool.h"

#include "core/editor/editor_core.h"
#include "core/editor/services/spell/vorel_spell_checker.h"
#include "render/editor/line_typesetter.h"

void LineViewPool::clear() {
  for (auto& [index, view] : visible_) pool_.push_back(std::move(view));
  visible_.clear();
}

void LineViewPool::sync(const EditorCore& core, LineGeometry::Span span, const QFont& font, bool dark) {
  const QList<VorelLine>& lines = core.lines;
  if (lines.isEmpty()) {
    clear();
    return;
  }
  span.last = std::min(span.last, lines.size() - 1);
  // Parking comes before placing, so on a scroll by one line the view that left serves the line
  // that entered and none is created.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (it->first < span.first || it->first > span.last) {
      pool_.push_back(std::move(it->second));
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  const double x = core.gutterWidth + LineGeometry::textInset;
  const double width = LineGeometry::lineViewWidth(core.boundsWidth(), core.gutterWidth);
  const double tabs = editorTabInterval(font);
  for (qsizetype i = span.first; i <= span.last; ++i) {
    const VorelLine& line = lines[i];
    // An index not shown before gets a null entry here, filled just below.
    std::unique_ptr<LineFragmentView>& view = visible_[i];
    if (!view) {
      if (!pool_.empty()) {
        view = std::move(pool_.back());
        pool_.pop_back();
      } else {
        view = std::make_unique<LineFragmentView>();
        ++created_;
      }
    }
    view->frame = QRectF(x, line.yPos, width, line.height);
    view->setContent(core.lineText(i), lineFormats(line.formatRuns, core.formatTable, core.theme(), dark, font), font,
                     tabs);
    view->setMisspelledRanges(core.misspelledRangesInLine(line.range.location, line.range.length));
  }
}
