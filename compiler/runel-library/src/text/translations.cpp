/*
 * Looks up localized terms in the built-in translation files, with fallback from region to
 * language to English. localized_str caches each finished lookup; on a miss, find_term asks for up
 * to three bundles, which read_translation_file parses and caches per locale. A locale without a
 * file yields an empty bundle, which lets the fallback go on, whereas a malformed file or a key
 * that even English lacks is fatal.
 */
#include "runel/library/text/translations.h"

#include <memory>
#include <string>
#include <utility>

#include "runel/assets/translations.h"
#include "runel/memo/cache.h"
#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

constexpr std::string_view kTranslationSpace = " \t\n\v\f\r";

std::string_view trim_translation(std::string_view text) {
  size_t start = text.find_first_not_of(kTranslationSpace);
  // Text of nothing but whitespace gives an empty view; without this exit, substr would be called
  // with npos as its start and throw.
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(kTranslationSpace);
  return text.substr(start, end - start + 1);
}

using BundleResult = Result<std::shared_ptr<const TranslationBundle>, std::string_view>;

// Keyed and untracked, so that eviction reaches them like every other cache; never freed.
memo::Cache<BundleResult>& translation_file_cache() {
  static auto* cache = new memo::Cache<BundleResult>("read_translation_file");
  return *cache;
}
memo::Cache<std::string_view>& localized_cache() {
  static auto* cache = new memo::Cache<std::string_view>("localized_str");
  return *cache;
}

// The language's three bytes and length, the region's two bytes and whether it is present, in
// one word.
uint64_t pack_locale(Lang lang, std::optional<Region> region) {
  auto byte = [](char c) { return uint64_t{static_cast<unsigned char>(c)}; };
  uint64_t bits = byte(lang.bytes[0]) | byte(lang.bytes[1]) << 8 | byte(lang.bytes[2]) << 16 | uint64_t{lang.len} << 24;
  // The presence bit at position 48 keeps a missing region apart from one whose bytes are zero, so
  // the two never share a packed value.
  if (region) bits |= byte(region->bytes[0]) << 32 | byte(region->bytes[1]) << 40 | uint64_t{1} << 48;
  return bits;
}

std::shared_ptr<const TranslationBundle> bundle_or_die(Lang lang, std::optional<Region> region) {
  BundleResult read = read_translation_file(lang, region);
  // A parse error in a built-in file cannot be recovered from here, so the message names the
  // file's id along with the reason.
  if (!read.is_ok())
    fatal(std::string("internal error: built-in translation file ") +
          std::string(translation_file_id(lang, region).view()) + ": " + std::string(read.error()));
  return read.value();
}

// The term of the first bundle that holds the key: the region's, the language's, then English.
// A term views the built-in file's text, so it outlives the bundle.
std::string_view find_term(Lang lang, std::optional<Region> region, std::string_view key) {
  if (region) {
    if (std::optional<std::string_view> term = bundle_or_die(lang, region)->get(key)) return *term;
  }
  if (std::optional<std::string_view> term = bundle_or_die(lang, std::nullopt)->get(key)) return *term;
  if (std::optional<std::string_view> term = bundle_or_die(Lang::english(), std::nullopt)->get(key)) return *term;
  fatal("internal error: no English term for the translation key \"" + std::string(key) + "\"");
}

}  // namespace

// A linear scan in insertion order. Since insert refuses duplicates, at most one entry can match.
const TranslationBundle::Entry* TranslationBundle::find(std::string_view key) const {
  for (const Entry& entry : m_entries) {
    if (entry.first == key) return &entry;
  }
  return nullptr;
}

std::optional<std::string_view> TranslationBundle::get(std::string_view key) const {
  if (const Entry* entry = find(key)) return entry->second;
  return std::nullopt;
}

// Returns false and keeps the existing term if the key is already there; the parser turns that
// into its duplicate key error.
bool TranslationBundle::insert(std::string_view key, std::string_view term) {
  if (find(key)) return false;
  m_entries.emplace_back(key, term);
  return true;
}

// Reads one "key = term" entry per line and stops at the first error. Lines starting with "#" are
// skipped. Blank lines at either end of the text are trimmed off beforehand, but one between
// entries has no "=" and is reported as malformed.
Result<TranslationBundle, std::string_view> parse_translation_file(std::string_view text) {
  TranslationBundle bundle;
  std::string_view rest = trim_translation(text);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = trim_translation(rest.substr(0, end));
    // The last line has no newline, so end is npos; the explicit empty view ends the loop, where
    // npos + 1 would wrap to 0 and start over.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.front() == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Err(std::string_view("malformed translation file: line without \"=\""));
    // Only the first "=" separates, so a term may contain more: "a = b = c" gives the key "a" and
    // the term "b = c".
    std::string_view key = trim_translation(line.substr(0, eq));
    std::string_view term = trim_translation(line.substr(eq + 1));
    if (term.empty()) return Err(std::string_view("malformed translation file: empty translation value"));
    if (!bundle.insert(key, term)) return Err(std::string_view("malformed translation file: duplicate key"));
  }
  return bundle;
}

SharedString translation_file_id(Lang lang, std::optional<Region> region) { return Locale{lang, region}.rfc_3066(); }

BundleResult read_translation_file(Lang lang, std::optional<Region> region) {
  SharedString id = translation_file_id(lang, region);
  StableHasher key;
  key.write_str(id.view());
  // The id alone forms the cache key, which suffices because the closure depends on nothing else
  // that varies. Parse errors are results too and go through the cache in the same way.
  return translation_file_cache().call(key.finish128(), [&]() -> BundleResult {
    for (const assets::TranslationFile& file : assets::TRANSLATION_FILES) {
      if (file.id != id.view()) continue;
      Result<TranslationBundle, std::string_view> parsed = parse_translation_file(file.text);
      if (!parsed.is_ok()) return Err(parsed.error());
      return std::make_shared<const TranslationBundle>(std::move(parsed.value()));
    }
    // No file for this locale is not an error. One shared empty bundle serves all such locales,
    // and find_term moves on to the next one.
    static const auto* const kEmpty = new std::shared_ptr<const TranslationBundle>(std::make_shared<const TranslationBundle>());
    return *kEmpty;
  });
}

std::string_view localized_str(Lang lang, std::optional<Region> region, std::string_view key) {
  StableHasher h;
  // Everything that find_term depends on has to enter the hash: language, region and key. Leaving
  // one out would return another lookup's term.
  h.write_u64(pack_locale(lang, region));
  h.write_str(key);
  return localized_cache().call(h.finish128(), [&] { return find_term(lang, region, key); });
}

}  // namespace runel
