// The citation styles through the citation processor: the archived styles, their names, and
// styles read from files. With the bibliographies' loading, what the citations part gives the
// library's bibliography and cite elements.
#include "runel/library/model/bibliography.h"

#include <mutex>
#include <utility>
#include <vector>

#include "model/citations.h"
#include "runel/csl/archive.h"
#include "runel/csl/read.h"
#include "runel/library/engine/engine.h"
#include "runel/library/load_error.h"
#include "runel/library/model/bibliography_keys.h"
#include "runel/library/model/loaded_bibliography.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Uses the most exact position the error carries: a range with line and column, then line and
// column alone, then an unknown position. A range without `at` also ends up as unknown.
LoadError csl_load_error(const csl::CslError& e) {
  std::string_view message = "failed to load CSL style";
  if (e.range && e.at) {
    LoadPosition position = LoadPosition::full(e.range->start, e.range->end, e.at->line, e.at->column);
    return LoadError::new_(position, message, e.message);
  }
  if (e.at) return LoadError::new_(LoadPosition::line_col(e.at->line, e.at->column), message, e.message);
  return LoadError::new_(LoadPosition::unknown(), message, e.message);
}

// Keyed by a word of its own and the bytes' content hash: the same style from two files or from
// bytes is parsed once.
memo::Cache<Result<CslStyle, LoadError>>& style_cache() {
  // Allocated once and not freed, so the cache stays usable while other static objects are being
  // destroyed.
  static auto* cache = new memo::Cache<Result<CslStyle, LoadError>>("csl_style");
  return *cache;
}

Result<CslStyle, LoadError> decode_style(const Bytes& data) {
  StableHasher key;
  key.write_str("csl-style");
  key.write_u128(data.hash128());
  // The cached value is the whole result, errors included, so the same unreadable bytes are not
  // decoded again while their entry is kept.
  return style_cache().call(key.finish128(), [&]() -> Result<CslStyle, LoadError> {
    TimingScope timing("load CSL style");
    auto text = data.as_str();
    if (text.is_err()) return Err(LoadError::from_utf8(text.error()));
    auto style = csl::read_style(text.value());
    if (style.is_err()) return Err(csl_load_error(style.error()));
    // The parsed style is shared through a pointer to const and travels with the hash of its
    // source bytes, the counterpart of the data hash that `archived` attaches.
    return CslStyle(std::make_shared<const csl::Style>(style.release_value()), data.hash128());
  });
}

// Bytes need no world; a path does, and an engine without one has no files to read.
SourceResult<LoadedData> load_style_file(const Engine& engine, const Spanned<DataSource>& source) {
  if (engine.world) return Load::load(source, *engine.world);
  if (const Bytes* bytes = source.v.bytes()) return LoadedData{source.span, std::nullopt, *bytes};
  return Err(
      Diagnostics{CompilerDiagnostic::error_at(source.span, SharedString("cannot access file system from here"))});
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned span stays valid.
// A style with the names "a" and "b" gives two rows with the same index: "a" with the style's
// title, then "b" described as an alias of "a".
std::span<const CslStyleName> csl_style_names() {
  static const std::vector<CslStyleName> names = [] {
    std::vector<CslStyleName> out;
    for (size_t style = 0; style < kCslStyleCount; style++) {
      std::span<const std::string_view> aliases = csl_style_aliases(style);
      // Relies on an archived style having at least one name, the first being the canonical one.
      std::string_view canonical = aliases[0];
      out.push_back({canonical, std::string(csl::builtin_style_title(style)), style});
      for (size_t i = 1; i < aliases.size(); i++) {
        out.push_back({aliases[i], "A short alias of `" + std::string(canonical) + "`", style});
      }
    }
    return out;
  }();
  return names;
}

std::span<const std::string_view> csl_style_aliases(size_t style) { return csl::builtin_style_names(style); }

std::optional<size_t> find_csl_style(std::string_view name) { return csl::find_builtin_style(name); }

bool CslStyle::is_note() const { return m_style->class_ == csl::StyleClass::Note; }

bool CslStyle::has_bibliography() const { return m_style->bibliography.has_value(); }

// Fills a style's row on first request and returns a copy of it. The lock is held while the row is
// built, so two threads cannot fill it at once or see it half written. `style` must be below
// `kCslStyleCount`, because the index is not checked.
CslStyle CslStyle::archived(size_t style) {
  static std::mutex lock;
  static std::vector<std::optional<CslStyle>> rows(kCslStyleCount);
  std::lock_guard guard(lock);
  if (!rows[style]) {
    StableHasher h;
    h.write(csl::builtin_style_data(style));
    rows[style] = CslStyle(csl::builtin_style(style), h.finish128());
  }
  return *rows[style];
}

SourceResult<CslStyle> CslStyle::load(Engine& engine, const Spanned<CslSource>& source) {
  if (const CslSource::Named* named = source.v.as_named()) {
    // The warning goes to the sink and does not stop the load.
    if (named->deprecation) engine.sink.warn(CompilerDiagnostic::warning_at(source.span, *named->deprecation));
    return archived(named->style);
  }
  LoadedData data = RUNEL_TRY(load_style_file(engine, Spanned<DataSource>(*source.v.as_data(), source.span)));
  auto style = decode_style(data.data);
  // The decoder sees bytes and not their origin, and its error may come from the cache. The data
  // loaded by this call is therefore joined to the error here, outside the cache.
  if (style.is_err()) return Err(Diagnostics{diag::report_load_error(data, style.release_error())});
  return style.release_value();
}

namespace {

// Being constexpr, the table is complete before any dynamic initialisation runs, so the address
// installed below points at filled entries whatever the order of static constructors.
constexpr CitationEntries kEntries{
    .style_names = csl_style_names,
    .style_aliases = csl_style_aliases,
    .find_style = find_csl_style,
    .archived_style = CslStyle::archived,
    .load_style = CslStyle::load,
    .load_bibliography = load_bibliography,
    .has = bibliography_has,
    .keys = bibliography_keys,
};

}  // namespace

}  // namespace runel

// Installs the table during static initialisation: the comma expression calls `install` and then
// yields true. The attribute keeps the variable in the object file although nothing here reads it,
// and the C linkage gives it a name without mangling.
extern "C" [[gnu::used]] const bool runel_citations_part = (runel::citations.install(&runel::kEntries), true);
