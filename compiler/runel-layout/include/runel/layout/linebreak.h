// Line breaking: where a prepared paragraph may break (UAX #14 with a Chinese and Japanese
// segmenter, link rules, pattern hyphenation), and its lines by first fit or by total fit.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "runel/layout/inline_collect.h"
#include "runel/layout/inline_line.h"
#include "runel/library/layout/abs.h"

namespace runel {

struct Engine;

// Calls `step` once per break opportunity in text order; the last is (text length, mandatory).
void breakpoints(const PreparedParagraph& prepared, const std::function<void(size_t, Breakpoint)>& step);

// The paragraph's lines in text order for the available `width` (the region width less the
// hanging indent), by the paragraph's line-breaking mode.
std::vector<InlineLine> linebreak(Engine& engine, const PreparedParagraph& prepared, Abs width);

}  // namespace runel
