// Loading bibliography sources: reading, decoding by format, and the key checks.
#include "runel/library/model/loaded_bibliography.h"

#include <array>
#include <cctype>
#include <tuple>
#include <unordered_map>

#include "runel/bib/biblatex.h"
#include "runel/bib/entry.h"
#include "runel/bib/yaml_bibliography.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/record.h"
#include "runel/library/load_error.h"
#include "runel/library/model/bibliography_keys.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"

namespace runel {

// The entries in load order, with an index from key to position. It is held through a pointer to
// const, which protects the views in the index: changing or reallocating the entries after the
// index is built could leave them dangling.
struct LoadedBibliography::Data {
  std::vector<bib::Entry> entries;
  std::unordered_map<std::string_view, size_t> by_key;  // views into `entries`
};

// An empty bibliography still gets a Data object, so the accessors can follow m_data without a
// null test.
LoadedBibliography::LoadedBibliography() : m_data(std::make_shared<const Data>()) {}

LoadedBibliography::LoadedBibliography(std::vector<bib::Entry> entries, u128 hash) : m_hash(hash) {
  auto data = std::make_shared<Data>();
  // The entries must be in their final place before the loop below runs, since the index stores
  // views of the key strings inside them.
  data->entries = std::move(entries);
  data->by_key.reserve(data->entries.size());
  // emplace keeps the first position of a repeated key. Entries that come through
  // merge_bibliography_entries have unique keys already.
  for (size_t i = 0; i < data->entries.size(); i++) data->by_key.emplace(data->entries[i].key, i);
  m_data = std::move(data);
}

size_t LoadedBibliography::size() const { return m_data->entries.size(); }
const bib::Entry& LoadedBibliography::operator[](size_t index) const { return m_data->entries[index]; }

const bib::Entry* LoadedBibliography::find(std::string_view key) const {
  auto found = m_data->by_key.find(key);
  // An unknown key gives nullptr. A found pointer refers to the shared data, so it must not
  // outlive the last bibliography that holds this data.
  return found == m_data->by_key.end() ? nullptr : &m_data->entries[found->second];
}

std::string LoadedBibliography::debug() const { return "LoadedBibliography(" + std::to_string(size()) + ")"; }

namespace {

// Guess is for data that has no file and therefore no extension to go by.
enum class BibFormat : uint8_t { Yaml, Bib, Guess };

// What one source decoded to: its entries and the warnings about them, shared by the cache.
struct DecodedSource {
  std::vector<bib::Entry> entries;
  std::vector<LoadError> warnings;
};
using SharedEntries = std::shared_ptr<const DecodedSource>;

Result<SharedEntries, LoadError> yaml_bibliography_error(const bib::YamlBibError& e) {
  LoadPosition at =
      e.range ? LoadPosition::full(e.range->start, e.range->end, e.line, e.column) : LoadPosition::unknown();
  return Err(LoadError::new_(at, "failed to parse YAML", e.message));
}

Result<SharedEntries, LoadError> biblatex_load_error(const std::vector<bib::BibError>& errors) {
  // Only the first error is reported, so an empty list needs its own message before errors[0] is
  // read.
  if (errors.empty())
    return Err(LoadError::new_(LoadPosition::unknown(), "failed to parse BibLaTeX", "something went wrong"));
  const bib::BibError& first = errors[0];
  return Err(LoadError::new_(LoadPosition::range(first.range.start, first.range.end), "failed to parse BibLaTeX",
                             first.message));
}

// Warnings are stored with positions inside the source, not as finished diagnostics, because the
// result is cached and the same bytes may be loaded from another place. The caller adds the place
// on each load.
SharedEntries share_entries(std::vector<bib::Entry> entries, const std::vector<bib::BibError>& warnings = {}) {
  DecodedSource out{std::move(entries), {}};
  for (const bib::BibError& w : warnings)
    out.warnings.push_back(LoadError{SharedString(w.message), LoadPosition::range(w.range.start, w.range.end)});
  return std::make_shared<const DecodedSource>(std::move(out));
}

// Bytes say nothing of their format: YAML first, then BibLaTeX, which wins when it finds entries.
// Which failure is reported follows what the text looks like.
Result<SharedEntries, LoadError> decode_bibliography_text(std::string_view text, BibFormat format) {
  if (format == BibFormat::Yaml) {
    auto read = bib::read_yaml_bibliography(text);
    if (read.is_err()) return yaml_bibliography_error(read.error());
    return share_entries(read.release_value());
  }
  if (format == BibFormat::Bib) {
    bib::BibResult read = bib::read_biblatex(text);
    if (!read.errors.empty()) return biblatex_load_error(read.errors);
    return share_entries(std::move(read.entries), read.warnings);
  }
  auto yaml = bib::read_yaml_bibliography(text);
  if (yaml.is_ok()) return share_entries(yaml.release_value());
  bib::BibResult bib = bib::read_biblatex(text);
  // A reading with no errors but also no entries is not accepted as BibLaTeX; it falls through and
  // ends as the YAML error.
  if (bib.errors.empty() && !bib.entries.empty()) return share_entries(std::move(bib.entries), bib.warnings);
  size_t braces = 0, colons = 0;
  for (char c : text) {
    braces += c == '{';
    colons += c == ':';
  }
  // The counts decide which parser's message helps more. With 6 braces and 2 colons the BibLaTeX
  // error is reported, with 1 and 5 the YAML one, and a tie goes to BibLaTeX. If BibLaTeX has no
  // error to show, the counts do not matter.
  if (bib.errors.empty() || braces < colons) return yaml_bibliography_error(yaml.error());
  return biblatex_load_error(bib.errors);
}

memo::Cache<Result<SharedEntries, LoadError>>& bibliography_decode_cache() {
  static auto* cache = new memo::Cache<Result<SharedEntries, LoadError>>("bibliography_decode");
  return *cache;
}

// The cache key joins the content hash with the format, because the same bytes can decode
// differently as Yaml, Bib or Guess. The cached type is the whole Result, so a failure is kept
// just like a success.
Result<SharedEntries, LoadError> decode_bibliography(const Bytes& data, BibFormat format) {
  StableHasher h;
  h.write_u128(data.hash128());
  h.write_u8(static_cast<uint8_t>(format));
  return bibliography_decode_cache().call(h.finish128(), [&]() -> Result<SharedEntries, LoadError> {
    TimingScope timing("load bibliography");
    auto text = data.as_str();
    // Both parsers work on text, so bytes that are not valid UTF-8 are refused before either of
    // them runs.
    if (text.is_err()) return Err(LoadError::from_utf8(text.error()));
    return decode_bibliography_text(text.value(), format);
  });
}

// The extension is compared in lower case, so `refs.BIB` counts as `bib`. An empty result means a
// file whose extension is missing or not recognised; the format is not guessed then, and
// load_bibliography reports an error.
std::optional<BibFormat> bibliography_format_of(const LoadedData& data) {
  if (!data.file) return BibFormat::Guess;
  std::optional<std::string_view> ext = (*data.file)->path.extension();
  std::string lower(ext.value_or(""));
  // The cast to unsigned char is required: tolower is undefined for the negative values a plain
  // char can have in a non-ASCII name.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "yaml" || lower == "yml") return BibFormat::Yaml;
  if (lower == "bib") return BibFormat::Bib;
  return std::nullopt;
}

// Bytes need no world; a path does, and an engine without one has no files to read.
SourceResult<LoadedData> load_bibliography_source(const Engine& engine, const Spanned<DataSource>& source) {
  if (engine.world) return Load::load(source, *engine.world);
  if (const Bytes* bytes = source.v.bytes()) return LoadedData{source.span, std::nullopt, *bytes};
  return Err(
      Diagnostics{CompilerDiagnostic::error_at(source.span, SharedString("cannot access file system from here"))});
}

Diagnostics bibliography_error(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

bool bibliographies_hold(const Introspector& introspector, std::string_view key) {
  for (const Content& elem : introspector.query(Selector::elem(BibliographyElem::vtable()))) {
    if (unpack<BibliographyElem>(elem).sources.derived.find(key)) return true;
  }
  return false;
}

// Whether a bibliography of the previous layout holds the key.
struct BibliographyHasIntrospection {
  using Output = bool;
  static constexpr std::string_view kName = "BibliographyHasIntrospection";
  static constexpr std::array<std::string_view, 2> kFieldNames{"key", "span"};

  Label key;
  Span span;

  // The tuple holds references to the members, so it must not outlive this object.
  auto fields() const { return std::tie(key, span); }
  Output introspect(Engine&, const Introspector& introspector) const {
    return bibliographies_hold(introspector, key.resolve());
  }
  // Builds the warning for answers that kept changing, with the observed sequence of yes and no as
  // its hint.
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const {
    std::string text = fmt::format("whether a bibliography holds `{}` did not stabilize", key.resolve().as_str());
    CompilerDiagnostic warning = CompilerDiagnostic::warning_at(span, SharedString(std::move(text)));
    return std::move(warning).and_hint(format_observations(
        "answers", observations, [](const Output& has) { return std::string(has ? "yes" : "no"); }));
  }
};

// The sources' entries in order, each key once; keyed by the data and formats, so an unchanged
// bibliography is one lookup.
Result<LoadedBibliography, SharedString> merge_bibliography_entries(const std::vector<SharedEntries>& decoded,
                                                                    u128 key) {
  std::vector<bib::Entry> all;
  // The keys are views into `decoded`, which outlives this map. Views into `all` would not do,
  // because its strings can move when the vector grows.
  std::unordered_map<std::string_view, size_t> seen;
  std::string duplicates;
  for (const SharedEntries& entries : decoded) {
    for (const bib::Entry& entry : entries->entries) {
      // An empty key ends the merge at once, while repeated keys are collected first so that one
      // error names them all. Keys are compared across all sources, not just within one.
      if (entry.key.empty()) return Err(SharedString("bibliography contains entry with empty key"));
      if (!seen.emplace(entry.key, all.size()).second) {
        duplicates += (duplicates.empty() ? "" : ", ") + entry.key;
        continue;
      }
      all.push_back(entry);
    }
  }
  if (!duplicates.empty()) return Err(SharedString("duplicate bibliography keys: " + duplicates));
  // The cache key also becomes the hash of the merged bibliography, so equal data in equal formats
  // and order gives an equal hash.
  return LoadedBibliography(std::move(all), key);
}

memo::Cache<Result<LoadedBibliography, SharedString>>& bibliography_merge_cache() {
  static auto* cache = new memo::Cache<Result<LoadedBibliography, SharedString>>("bibliography_merge");
  return *cache;
}

}  // namespace

bool bibliography_has(Engine& engine, Label key, Span span) {
  // The question goes through record_introspection instead of straight to the introspector, so the
  // answer is recorded and can be diagnosed if it does not settle.
  return record_introspection(engine, BibliographyHasIntrospection{key, span});
}

SourceResult<BibliographySources> load_bibliography(const Engine& engine,
                                                    const Spanned<OneOrMultiple<DataSource>>& sources) {
  // Every source is read before any is decoded, so a missing second file wins over a broken first.
  std::vector<LoadedData> loaded;
  loaded.reserve(sources.v.items.size());
  for (const DataSource& source : sources.v.items) {
    // Each source carries the span of the whole argument, so errors about any of them point there.
    loaded.push_back(RUNEL_TRY(load_bibliography_source(engine, Spanned<DataSource>(source, sources.span))));
  }
  std::vector<SharedEntries> decoded;
  StableHasher h;
  for (const LoadedData& data : loaded) {
    std::optional<BibFormat> format = bibliography_format_of(data);
    if (!format) {
      return Err(bibliography_error(sources.span, "unknown bibliography format (must be .yaml/.yml or .bib)"));
    }
    auto entries = decode_bibliography(data.data, *format);
    if (entries.is_err()) return Err(Diagnostics{diag::report_load_error(data, entries.release_error())});
    // The warnings are read from the decoded result, so they are issued on every load, even if the
    // decoding came from the cache. This has to happen before release_value below gives the
    // entries away.
    for (const LoadError& warning : entries.value()->warnings) {
      CompilerDiagnostic d = diag::report_load_error(data, warning);
      // report_load_error serves errors too, so the severity is set here to make this a warning.
      d.severity = Severity::Warning;
      engine.sink.warn(std::move(d));
    }
    decoded.push_back(entries.release_value());
    // The data and format of each source are hashed in order, so swapping two sources gives
    // another key and a merge of its own.
    h.write_u128(data.data.hash128());
    h.write_u8(static_cast<uint8_t>(*format));
  }
  u128 key = h.finish128();
  Result<LoadedBibliography, SharedString> merged =
      bibliography_merge_cache().call(key, [&] { return merge_bibliography_entries(decoded, key); });
  if (merged.is_err()) return Err(bibliography_error(sources.span, merged.error().view()));
  return BibliographySources{sources.v, merged.release_value()};
}

// Lists the entries of every bibliography in the document, in query order. An entry without a
// title is kept with an empty optional, and a key held by two bibliographies appears twice.
std::vector<std::pair<std::string, std::optional<std::string>>> bibliography_keys(const Introspector& introspector) {
  std::vector<std::pair<std::string, std::optional<std::string>>> out;
  for (const Content& elem : introspector.query(Selector::elem(BibliographyElem::vtable()))) {
    const LoadedBibliography& loaded = unpack<BibliographyElem>(elem).sources.derived;
    for (size_t i = 0; i < loaded.size(); i++) {
      const bib::Entry& entry = loaded[i];
      std::optional<std::string> title;
      if (const bib::RichText* t = entry.title()) title = t->plain();
      out.emplace_back(entry.key, std::move(title));
    }
  }
  return out;
}

}  // namespace runel
