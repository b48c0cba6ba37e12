// Highlighting the prepared lines of a raw element: Runel's own sources through its parser, other
// languages through a grammar of the user's sets or of the built-in collection.
#pragma once

#include <string_view>

#include "runel/library/foundations/target.h"
#include "runel/library/part_slot.h"
#include "runel/library/text/raw.h"
#include "runel/library/text/raw_load.h"

namespace runel {

struct Routines;

// One raw line per prepared line; the bodies are coloured pieces when the theme is not none and
// the language (lower-cased, "txt" when none was given) has a highlighter, else the line's text.
// Never fails: a line the grammar engine fails on gets an empty body.
RawLines highlight_raw_lines(const SharedVec<RawTextLine>& prepared, std::string_view lang,
                             const RawThemeSetting& theme, const RawSyntaxes& syntaxes, Target target,
                             const Routines& routines);

// Highlighting and the loading of grammars and themes are the part runel-raw-highlight (over
// runel-highlight), which fills the slot as its program starts: `highlight_raw_lines`, the loaders
// of raw_load.h and `RawElem::languages` forward to it.
struct RawHighlighting {
  RawLines (*highlight_lines)(const SharedVec<RawTextLine>& prepared, std::string_view lang,
                              const RawThemeSetting& theme, const RawSyntaxes& syntaxes, Target target,
                              const Routines& routines);
  SourceResult<RawSyntaxes> (*load_syntaxes)(const Engine& engine, const Spanned<OneOrMultiple<DataSource>>& sources);
  SourceResult<RawThemeSource> (*load_theme)(const Engine& engine, const Spanned<DataSource>& source);
  const std::vector<RawLanguage>& (*languages)();
};
extern PartSlot<RawHighlighting> raw_highlighting;

// The part's highlighting, which its installer names.
RawLines highlight_with_grammars(const SharedVec<RawTextLine>& prepared, std::string_view lang,
                                 const RawThemeSetting& theme, const RawSyntaxes& syntaxes, Target target,
                                 const Routines& routines);

}  // namespace runel
