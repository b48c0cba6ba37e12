// The highlighter's runs with each colour and font stored once: a run names its style by index.
// A text of megabytes has hundreds of thousands of runs but a handful of styles, so views keep
// these rather than the full runs. Private to the kit and its views.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "bibtexkit/bibtex_theme.h"

namespace BibTeXHighlightScan {

struct Style {
  BibTeXColor color;
  BibTeXFont font;
  friend bool operator==(const Style&, const Style&) = default;
};

struct Run {
  qsizetype start;
  qsizetype length;
  std::uint32_t style;
};

struct Runs {
  std::vector<Style> styles;
  std::vector<Run> runs;
};

// The runs BibTeXHighlighter::highlight makes with this theme, asking it afresh for every token.
Runs highlight(const BibTeXTheme& theme, const QString& text);

}  // namespace BibTeXHighlightScan
