// Loading the grammar and theme files of raw text, and the languages it knows.
#include "runel/library/text/raw_load.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "runel/highlight/syntax_set.h"
#include "runel/highlight/theme.h"
#include "runel/library/engine/engine.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/load_error.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"
#include "text/raw_highlight.h"

namespace runel {

namespace {

// Where the engine's positions go: both are zero-based already, an absent column counts as 0.
LoadPosition position_of(const highlighting::Error& error) {
  if (!error.line) return LoadPosition::unknown();
  return LoadPosition::line_col(*error.line, error.column.value_or(0));
}

// Keyed by the bytes' content hash alone: the same grammar from two files or from bytes is one
// entry, and what the error means for the file is worked out by the caller.
memo::Cache<Result<RawSyntax, LoadError>>& syntax_cache() {
  static auto* cache = new memo::Cache<Result<RawSyntax, LoadError>>("raw_syntax");
  return *cache;
}

memo::Cache<Result<RawTheme, LoadError>>& theme_cache() {
  static auto* cache = new memo::Cache<Result<RawTheme, LoadError>>("raw_theme");
  return *cache;
}

Result<RawSyntax, LoadError> decode_syntax(const Bytes& data) {
  return syntax_cache().call(data.hash128(), [&]() -> Result<RawSyntax, LoadError> {
    TimingScope timing("load syntaxes");
    auto text = data.as_str();
    if (text.is_err()) return Err(LoadError::from_utf8(text.error()));
    auto set = highlighting::SyntaxSet::build(
        {highlighting::GrammarSource{highlighting::GrammarFormat::SublimeSyntax, std::string(text.value())}});
    if (set.is_err()) {
      return Err(LoadError::new_(position_of(set.error()), "failed to parse syntax", set.error().message));
    }
    return RawSyntax(set.release_value(), data.hash128());
  });
}

Result<RawTheme, LoadError> decode_theme(const Bytes& data) {
  return theme_cache().call(data.hash128(), [&]() -> Result<RawTheme, LoadError> {
    auto theme = highlighting::read_tmtheme(data.as_chars());
    if (theme.is_err()) {
      return Err(LoadError::new_(position_of(theme.error()), "failed to parse theme", theme.error().message));
    }
    return RawTheme(std::make_shared<const highlighting::Theme>(theme.release_value()), data.hash128());
  });
}

// Bytes need no world; a path does, and an engine without one has no files to read.
SourceResult<LoadedData> load_one(const Engine& engine, const Spanned<DataSource>& source) {
  if (engine.world) return Load::load(source, *engine.world);
  if (const Bytes* bytes = source.v.bytes()) return LoadedData{source.span, std::nullopt, *bytes};
  return Err(
      Diagnostics{CompilerDiagnostic::error_at(source.span, SharedString("cannot access file system from here"))});
}

SourceResult<RawSyntaxes> load_syntaxes(const Engine& engine, const Spanned<OneOrMultiple<DataSource>>& sources) {
  // Every source is read before any is parsed, so a missing second file wins over a broken first.
  std::vector<LoadedData> loaded;
  loaded.reserve(sources.v.items.size());
  for (const DataSource& source : sources.v.items) {
    loaded.push_back(RUNEL_TRY(load_one(engine, Spanned<DataSource>(source, sources.span))));
  }
  RawSyntaxes out{sources.v, {}};
  out.derived.reserve(loaded.size());
  for (const LoadedData& data : loaded) {
    auto syntax = decode_syntax(data.data);
    if (syntax.is_err()) return Err(Diagnostics{diag::report_load_error(data, syntax.release_error())});
    out.derived.push_back(syntax.release_value());
  }
  return out;
}

SourceResult<RawThemeSource> load_theme(const Engine& engine, const Spanned<DataSource>& source) {
  LoadedData data = RUNEL_TRY(load_one(engine, source));
  auto theme = decode_theme(data.data);
  if (theme.is_err()) return Err(Diagnostics{diag::report_load_error(data, theme.release_error())});
  return RawThemeSource{source.v, theme.release_value()};
}

const std::vector<RawLanguage>& builtin_languages() {
  static std::once_flag once;
  static const std::vector<RawLanguage>* list = nullptr;
  std::call_once(once, [] {
    auto* out = new std::vector<RawLanguage>{
        {"Runel", {"rnl"}},
        {"Runel (code)", {"rnlc"}},
        {"Runel (math)", {"rnlm"}},
    };
    const highlighting::SyntaxSet& builtin = highlighting::SyntaxSet::builtin();
    out->reserve(out->size() + builtin.size());
    for (size_t i = 0; i < builtin.size(); i++) {
      out->push_back(RawLanguage{builtin.info(i).name, builtin.info(i).extensions});
    }
    list = out;
  });
  return *list;
}

constexpr RawHighlighting kHighlighting{highlight_with_grammars, load_syntaxes, load_theme, builtin_languages};

}  // namespace

}  // namespace runel

extern "C" [[gnu::used]] const bool runel_raw_highlight_part =
    (runel::raw_highlighting.install(&runel::kHighlighting), true);
