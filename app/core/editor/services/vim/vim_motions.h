// Where a Vim motion leads: plain functions of the text, in UTF-16 offsets. A step by one
// character is one grapheme cluster, so no motion stops inside a surrogate pair or between a
// letter and its combining marks; every repeat stops once the position stops moving. Any thread.
#pragma once

#include <QString>
#include <optional>

#include "core/editor/services/vim/vim_types.h"
#include "core/editor/text_range.h"

namespace VimMotions {

// The line holding `p` (clamped): from after the line feed before it to the next one, which is
// not part of it.
TextRange lineAt(const QString& text, qint64 p);
// The first unit of the line starting at `lineStart` that is no space or tab, or its end.
qint64 firstNonBlank(const QString& text, qint64 lineStart);
// The cluster boundaries around `p`, kept inside the line [lineStart, lineEnd].
qint64 nextCluster(const QString& text, qint64 p, qint64 lineEnd);
qint64 previousCluster(const QString& text, qint64 p, qint64 lineStart);

// `p` itself when it is a cluster boundary, else the start of the cluster it is inside (a line
// end between CR and LF, say).
qint64 clusterStart(const QString& text, qint64 p);

// The target of `motion` from `p` with count `n`; none for a motion without one (the vertical
// motions, a character that is not found).
std::optional<qint64> target(const QString& text, const VimMotion& motion, qint64 p, int64_t n);

}  // namespace VimMotions
