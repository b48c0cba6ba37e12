// The built-in citation styles and CSL locales, as the files they came in (csl/README.md), linked
// in as read-only data: static storage for the life of the process; any thread may read it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace runel::assets {

struct CslStyleFile {
  std::span<const std::string_view> names;  // the primary name, then the aliases
  std::string_view title;                   // the display title
  std::span<const uint8_t> data;            // the style's XML
};

// The 80 styles, in table order.
std::span<const CslStyleFile> csl_styles();

struct CslLocaleFile {
  std::string_view code;  // "de-AT", "la"
  std::span<const uint8_t> data;
};

// The locales, sorted by code.
std::span<const CslLocaleFile> csl_locales();

}  // namespace runel::assets
