/*
 * Serves the built-in citation styles and locales, parsed on first request, and orders the locales
 * in which a style's terms are looked up. A style is addressed by its row in the embedded table:
 * find_builtin_style turns a name into a row, and builtin_style parses that row into a slot of one
 * process-wide cache. Locales take the same path by code. locale_chain puts a style's own
 * overrides ahead of the cached files and stores bare pointers to both, so the style must outlive
 * the chain.
 */
#include "runel/csl/archive.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "runel/assets/csl.h"
#include "runel/csl/read.h"
#include "runel/utils/fatal.h"

namespace runel::csl {

namespace {

std::string_view as_text(std::span<const uint8_t> data) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

// Each row and each locale file is read at most once; a reader of a finished slot takes the lock
// only to find it filled.
struct Cache {
  // Guards both vectors and is held while a file is parsed, so first requests for different files
  // wait for one another.
  std::mutex lock;
  std::vector<std::shared_ptr<const Style>> styles;
  std::vector<std::unique_ptr<const Locale>> locales;
};

Cache& cache() {
  // Sized once to the asset tables and not resized afterwards, so a row or file index checked
  // against its table is also a valid slot.
  static Cache c{{},
                 std::vector<std::shared_ptr<const Style>>(assets::csl_styles().size()),
                 std::vector<std::unique_ptr<const Locale>>(assets::csl_locales().size())};
  return c;
}

// Languages with several locale files, and the one that stands for the bare language.
constexpr std::pair<std::string_view, std::string_view> kPrimaryDialects[] = {
    {"de", "de-DE"}, {"en", "en-US"}, {"es", "es-ES"}, {"fr", "fr-FR"}, {"pt", "pt-PT"}, {"zh", "zh-CN"},
};

// "de-AT" gives "de"; without a hyphen `find` returns npos and the whole code comes back.
std::string_view language_of(std::string_view code) { return code.substr(0, code.find('-')); }

// Compares addresses, not contents. A locale already in the chain keeps its earlier, stronger
// place, and null is skipped, so callers may pass a failed lookup straight in.
bool push_unique(LocaleChain& chain, const Locale* locale) {
  if (!locale) return false;
  if (std::find(chain.locales.begin(), chain.locales.end(), locale) == chain.locales.end()) {
    chain.locales.push_back(locale);
  }
  return true;
}

}  // namespace

size_t builtin_style_count() { return assets::csl_styles().size(); }

std::span<const std::string_view> builtin_style_names(size_t row) {
  if (row >= builtin_style_count()) return {};
  return assets::csl_styles()[row].names;
}

std::string_view builtin_style_title(size_t row) {
  if (row >= builtin_style_count()) return {};
  return assets::csl_styles()[row].title;
}

// Matches the exact bytes of a name; if two rows shared one, the lower row would win.
std::optional<size_t> find_builtin_style(std::string_view name) {
  std::span<const assets::CslStyleFile> rows = assets::csl_styles();
  for (size_t row = 0; row < rows.size(); row++) {
    for (std::string_view n : rows[row].names) {
      if (n == name) return row;
    }
  }
  return std::nullopt;
}

std::span<const uint8_t> builtin_style_data(size_t row) {
  if (row >= builtin_style_count()) return {};
  return assets::csl_styles()[row].data;
}

std::shared_ptr<const Style> builtin_style(size_t row) {
  if (row >= builtin_style_count()) return nullptr;
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  if (!c.styles[row]) {
    // The build checked every file; one that fails here is a broken build.
    auto style = read_style(as_text(assets::csl_styles()[row].data));
    if (style.is_err()) fatal("a built-in citation style does not read: " + style.error().message);
    c.styles[row] = std::make_shared<const Style>(style.release_value());
  }
  return c.styles[row];
}

const Locale* builtin_locale(std::string_view code) {
  std::span<const assets::CslLocaleFile> files = assets::csl_locales();
  // The binary search relies on the table being sorted by code. It stops at the first code not
  // below the one asked for, hence the equality test after it.
  auto found = std::lower_bound(files.begin(), files.end(), code,
                                [](const assets::CslLocaleFile& f, std::string_view c) { return f.code < c; });
  if (found == files.end() || found->code != code) return nullptr;
  size_t index = static_cast<size_t>(found - files.begin());
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  if (!c.locales[index]) {
    auto locale = read_locale(as_text(found->data));
    if (locale.is_err()) fatal("a built-in CSL locale does not read: " + locale.error().message);
    c.locales[index] = std::make_unique<const Locale>(locale.release_value());
  }
  return c.locales[index].get();
}

// The table is consulted first so that "en" gives "en-US" whichever English file is listed first.
std::optional<std::string_view> primary_dialect(std::string_view language) {
  for (const auto& [lang, dialect] : kPrimaryDialects) {
    if (lang == language) return dialect;
  }
  // Otherwise the language's only file, with or without a region.
  for (const assets::CslLocaleFile& f : assets::csl_locales()) {
    if (language_of(f.code) == language) return f.code;
  }
  return std::nullopt;
}

// For "de-AT" the order is the style's "de-AT" overrides, its "de" ones, those without a language,
// then the built-in "de-AT" if there is one, "de-DE" and "en-US". A style's "de-DE" override is
// not used for "de-AT".
LocaleChain locale_chain(const Style* style, std::string_view code) {
  LocaleChain chain;
  std::string_view language = language_of(code);
  if (style) {
    for (const Locale& l : style->locales) {
      if (l.lang && *l.lang == code) push_unique(chain, &l);
    }
    for (const Locale& l : style->locales) {
      // For a bare code such as "de" the language equals the code, and the first pass has already
      // taken those overrides.
      if (l.lang && *l.lang != code && *l.lang == language) push_unique(chain, &l);
    }
    for (const Locale& l : style->locales) {
      if (!l.lang) push_unique(chain, &l);
    }
  }
  push_unique(chain, builtin_locale(code));
  if (std::optional<std::string_view> dialect = primary_dialect(language)) push_unique(chain, builtin_locale(*dialect));
  push_unique(chain, builtin_locale("en-US"));
  return chain;
}

}  // namespace runel::csl
