// The plain text of a preview selection, rebuilt from the page geometry: a line feed between
// lines and pages, a space where a visible gap parts two runs of one line, nothing where runs
// touch. Pages without a model are left out. A pure function; the caller writes the clipboard.
#pragma once

#include <QString>
#include <functional>

#include "core/preview/page_text_model.h"

// `modelOf` gives a page's current model or null (and may start its load). `start` ≤ `end`.
QString assembleSelectionText(const PreviewTextPosition& start, const PreviewTextPosition& end,
                              const std::function<const PageTextModel*(qsizetype page)>& modelOf);

// The code units [from, to) of `text`, a surrogate cut off by either end replaced by U+FFFD.
QString wellFormedSlice(QStringView text, qsizetype from, qsizetype to);
