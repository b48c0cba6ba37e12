// LineViewPool: the line views of the visible lines, keyed by line index, and the detached views
// waiting for reuse. A sync places one view per visible line, hands the lines' text and formats
// to them (which redraw only on a change) and parks the views of lines that left the range. The
// pool is never trimmed. GUI thread.
#pragma once

#include <QFont>
#include <map>
#include <memory>
#include <vector>

#include "core/editor/line_geometry.h"
#include "render/editor/line_fragment_view.h"

class EditorCore;

class LineViewPool {
public:
  // Views for lines span.first..span.last of `core` (none without lines).
  void sync(const EditorCore& core, LineGeometry::Span span, const QFont& font, bool dark);
  // Parks every visible view.
  void clear();

  const std::map<qsizetype, std::unique_ptr<LineFragmentView>>& visible() const { return visible_; }
  qsizetype pooled() const { return qsizetype(pool_.size()); }
  quint64 created() const { return created_; }

private:
  std::map<qsizetype, std::unique_ptr<LineFragmentView>> visible_;
  std::vector<std::unique_ptr<LineFragmentView>> pool_;
  quint64 created_ = 0;
};
