#include "runel/library/text/translations.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "runel/assets/translations.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

constexpr std::string_view kTranslationSpace = " \t\n\v\f\r";

std::string_view trim_translation(std::string_view text) {
  size_t start = text.find_first_not_of(kTranslationSpace);
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(kTranslationSpace);
  return text.substr(start, end - start + 1);
}

// One slot per built-in file, filled on first read and never freed.
struct ParsedTranslationFile {
  std::once_flag once;
  std::optional<Result<TranslationBundle, std::string_view>> parsed;
};

// The language's three bytes and length, the region's two bytes and whether it is present, in
// one word.
uint64_t pack_locale(Lang lang, std::optional<Region> region) {
  auto byte = [](char c) { return uint64_t{static_cast<unsigned char>(c)}; };
  uint64_t bits = byte(lang.bytes[0]) | byte(lang.bytes[1]) << 8 | byte(lang.bytes[2]) << 16 | uint64_t{lang.len} << 24;
  if (region) bits |= byte(region->bytes[0]) << 32 | byte(region->bytes[1]) << 40 | uint64_t{1} << 48;
  return bits;
}

struct TermKey {
  uint64_t locale;
  std::string_view key;  // a view into a built-in file once stored
  friend bool operator==(const TermKey&, const TermKey&) = default;
};

struct TermKeyHash {
  size_t operator()(const TermKey& k) const {
    // FNV-1a over the key's few bytes, seeded with the locale.
    uint64_t h = 0xcbf29ce484222325ULL ^ (k.locale * 0x9e3779b97f4a7c15ULL);
    for (char c : k.key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

const TranslationBundle& bundle_or_die(Lang lang, std::optional<Region> region) {
  Result<const TranslationBundle*, std::string_view> read = read_translation_file(lang, region);
  if (!read.is_ok())
    fatal(std::string("internal error: built-in translation file ") +
          std::string(translation_file_id(lang, region).view()) + ": " + std::string(read.error()));
  return *read.value();
}

// The entry of the first bundle that holds the key: the region's, the language's, then English.
const TranslationBundle::Entry& find_term(Lang lang, std::optional<Region> region, std::string_view key) {
  if (region) {
    if (const auto* entry = bundle_or_die(lang, region).find(key)) return *entry;
  }
  if (const auto* entry = bundle_or_die(lang, std::nullopt).find(key)) return *entry;
  if (const auto* entry = bundle_or_die(Lang::english(), std::nullopt).find(key)) return *entry;
  fatal("internal error: no English term for the translation key \"" + std::string(key) + "\"");
}

}  // namespace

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

bool TranslationBundle::insert(std::string_view key, std::string_view term) {
  if (find(key)) return false;
  m_entries.emplace_back(key, term);
  return true;
}

Result<TranslationBundle, std::string_view> parse_translation_file(std::string_view text) {
  TranslationBundle bundle;
  std::string_view rest = trim_translation(text);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = trim_translation(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.front() == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Err(std::string_view("malformed translation file: line without \"=\""));
    std::string_view key = trim_translation(line.substr(0, eq));
    std::string_view term = trim_translation(line.substr(eq + 1));
    if (term.empty()) return Err(std::string_view("malformed translation file: empty translation value"));
    if (!bundle.insert(key, term)) return Err(std::string_view("malformed translation file: duplicate key"));
  }
  return bundle;
}

SharedString translation_file_id(Lang lang, std::optional<Region> region) { return Locale{lang, region}.rfc_3066(); }

Result<const TranslationBundle*, std::string_view> read_translation_file(Lang lang, std::optional<Region> region) {
  static const TranslationBundle kEmpty;
  static std::array<ParsedTranslationFile, 100> slots;
  static_assert(slots.size() == 100);
  SharedString id = translation_file_id(lang, region);
  const std::span<const assets::TranslationFile> files = assets::TRANSLATION_FILES;
  for (size_t i = 0; i < files.size() && i < slots.size(); i++) {
    if (files[i].id != id.view()) continue;
    ParsedTranslationFile& slot = slots[i];
    std::call_once(slot.once, [&] { slot.parsed.emplace(parse_translation_file(files[i].text)); });
    if (!slot.parsed->is_ok()) return Err(slot.parsed->error());
    return &slot.parsed->value();
  }
  return &kEmpty;
}

std::string_view localized_str(Lang lang, std::optional<Region> region, std::string_view key) {
  static std::shared_mutex lock;
  static std::unordered_map<TermKey, std::string_view, TermKeyHash> cache;
  TermKey probe{pack_locale(lang, region), key};
  {
    std::shared_lock read(lock);
    auto it = cache.find(probe);
    if (it != cache.end()) return it->second;
  }
  const TranslationBundle::Entry& entry = find_term(lang, region, key);
  // The stored key must outlive the caller's: it is the built-in file's own view of it.
  std::unique_lock write(lock);
  cache.emplace(TermKey{probe.locale, entry.first}, entry.second);
  return entry.second;
}

}  // namespace runel
