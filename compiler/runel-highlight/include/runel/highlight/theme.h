// Colour themes: TextMate scope selectors, theme rules and the resolution of a scope stack into a
// style; the reader of tmTheme files; the built-in theme.
//
// Plain values: a theme is built once and then only read, so any thread may resolve against it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/highlight/error.h"
#include "runel/utils/result.h"

namespace runel::highlighting {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa".
Result<Rgba, Error> parse_color(std::string_view text);

enum FontStyle : uint8_t { kBold = 1, kUnderline = 2, kItalic = 4 };

struct Style {
  Rgba foreground;
  uint8_t font_style = 0;
  friend bool operator==(const Style&, const Style&) = default;
};

// A scope selector: alternatives separated by commas, each a descendant path of scopes separated
// by spaces, with exclusions after " - ". A scope in a path matches a scope of the stack that it
// equals or prefixes at a dot.
class Selector {
 public:
  static Result<Selector, Error> parse(std::string_view text);

  // How well the selector matches the stack (outermost scope first): 0 when it does not; deeper
  // and longer matches score higher.
  double score(std::span<const std::string> stack) const;

 private:
  struct Path {
    std::vector<std::string> scopes;
  };
  struct Alternative {
    Path path;
    std::vector<Path> excluded;
  };
  static double path_score(const Path& path, std::span<const std::string> stack);

  std::vector<Alternative> m_alternatives;
};

struct ThemeRule {
  Selector selector;
  std::optional<Rgba> foreground;
  std::optional<Rgba> background;
  std::optional<uint8_t> font_style;
};

struct Theme {
  std::optional<std::string> name;
  std::optional<std::string> author;
  std::optional<Rgba> foreground;  // the default foreground; opaque black when absent
  std::optional<Rgba> background;
  std::vector<ThemeRule> rules;

  Rgba default_foreground() const { return foreground.value_or(Rgba{}); }
  // The foreground and the font style, each from the best-scoring rule that sets it (the later
  // rule on a tie), else the defaults.
  Style resolve(std::span<const std::string> stack) const;
};

// A theme from a tmTheme file (an XML property list).
Result<Theme, Error> read_tmtheme(std::string_view bytes);

// "Runel Light", built on first use and kept for the process.
const Theme& default_theme();

}  // namespace runel::highlighting
