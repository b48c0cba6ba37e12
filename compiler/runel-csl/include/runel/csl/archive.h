// The built-in citation styles and CSL locales, parsed on first use and then kept for the life of
// the process; any thread may call these.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "runel/csl/locale.h"
#include "runel/csl/style.h"

namespace runel::csl {

// The number of rows of the built-in table (80).
size_t builtin_style_count();
// A row's names, its primary name first; empty past the table.
std::span<const std::string_view> builtin_style_names(size_t row);
// A row's display title.
std::string_view builtin_style_title(size_t row);
// The row that has `name` among its names; exact and case-sensitive.
std::optional<size_t> find_builtin_style(std::string_view name);
// A row's style, read once per process; every row holds an independent style.
std::shared_ptr<const Style> builtin_style(size_t row);
// The XML a row's style was read from.
std::span<const uint8_t> builtin_style_data(size_t row);

// The built-in locale file of exactly this code ("de-AT", "la"), read once; none without one.
const Locale* builtin_locale(std::string_view code);
// The locale file that stands for a bare language ("de" gives de-DE, "pt" pt-PT); none without one.
std::optional<std::string_view> primary_dialect(std::string_view language);
// Where terms and formats for `code` are looked up: the style's overrides for the code, for its
// language and for every language; then the built-in files of the code, of the language's primary
// dialect and of en-US. `style` may be null.
LocaleChain locale_chain(const Style* style, std::string_view code);

}  // namespace runel::csl
