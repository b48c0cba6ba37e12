// The presentation attributes that CSL rendering elements share: affixes, formatting, display,
// text case. Plain values; an unset optional means "inherit from the enclosing element".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace runel::csl {

enum class FontStyle : uint8_t { Normal, Italic, Oblique };
enum class FontVariant : uint8_t { Normal, SmallCaps };
enum class FontWeight : uint8_t { Normal, Bold, Light };
enum class TextDecoration : uint8_t { None, Underline };
enum class VerticalAlign : uint8_t { Baseline, Sup, Sub };

struct Formatting {
  std::optional<FontStyle> font_style;
  std::optional<FontVariant> font_variant;
  std::optional<FontWeight> font_weight;
  std::optional<TextDecoration> text_decoration;
  std::optional<VerticalAlign> vertical_align;

  friend bool operator==(const Formatting&, const Formatting&) = default;
};

struct Affixes {
  std::string prefix, suffix;
  friend bool operator==(const Affixes&, const Affixes&) = default;
};

enum class Display : uint8_t { None, Block, LeftMargin, RightInline, Indent };

enum class TextCase : uint8_t { None, Lowercase, Uppercase, CapitalizeFirst, CapitalizeAll, Sentence, Title };

// The forms of a term; a missing one falls back (verb-short to verb to long, symbol to short to long).
enum class TermForm : uint8_t { Long, Short, Verb, VerbShort, Symbol };

enum class Gender : uint8_t { Neuter, Masculine, Feminine };

}  // namespace runel::csl
