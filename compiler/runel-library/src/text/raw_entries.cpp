// The raw element's entries into the highlighting part, and the folding of its grammar lists,
// which needs no grammar.
#include "text/raw_highlight.h"

#include <utility>

#include "runel/library/gen/text/raw.gen.h"

namespace runel {

// Forwards highlighting, grammar and theme loading and the language list through one slot of
// function pointers, and folds grammar lists itself. The slot is constant-initialised, so it
// exists before the dynamic initialiser that installs the table into it, whatever order the files
// initialise in.
constinit PartSlot<RawHighlighting> raw_highlighting("runel-raw-highlight");

// Appends inner after outer, moving sources and derived grammars in the same order so they stay
// paired. Outer [a] and inner [b] give [a, b], and the highlighter's front-to-back search tries a
// first.
RawSyntaxes fold_raw_syntaxes(RawSyntaxes inner, RawSyntaxes outer) {
  if (inner.source.items.empty()) return outer;
  if (outer.source.items.empty()) return inner;
  for (DataSource& source : inner.source.items) outer.source.items.push_back(std::move(source));
  for (RawSyntax& syntax : inner.derived) outer.derived.push_back(std::move(syntax));
  return outer;
}

RawLines highlight_raw_lines(const SharedVec<RawTextLine>& prepared, std::string_view lang,
                             const RawThemeSetting& theme, const RawSyntaxes& syntaxes, Target target,
                             const Routines& routines) {
  return raw_highlighting.get().highlight_lines(prepared, lang, theme, syntaxes, target, routines);
}

SourceResult<RawSyntaxes> load_raw_syntaxes(const Engine& engine, const Spanned<OneOrMultiple<DataSource>>& sources) {
  return raw_highlighting.get().load_syntaxes(engine, sources);
}

SourceResult<RawThemeSource> load_raw_theme(const Engine& engine, const Spanned<DataSource>& source) {
  return raw_highlighting.get().load_theme(engine, source);
}

const std::vector<RawLanguage>& RawElem::languages() { return raw_highlighting.get().languages(); }

}  // namespace runel
