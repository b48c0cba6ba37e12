// The MathML operator dictionary in its compact form: spacing and properties of an operator by its
// text and form, and the character classes MathML renderers apply by themselves. Constant data;
// every lookup is a binary search or a few comparisons, without allocation.
#pragma once

#include <cstdint>
#include <string_view>

namespace runel {

struct OperatorInfo {
  enum Property : uint8_t { Stretchy = 1, Symmetric = 2, Largeop = 4, Movablelimits = 8 };
  enum class Form : uint8_t { Infix = 0, Prefix = 1, Postfix = 2, None = 3 };

  double lspace = 0;  // em
  double rspace = 0;  // em
  uint8_t properties = 0;
  Form form = Form::None;

  bool has(Property property) const { return (properties & property) != 0; }

  // The entry of `text` in `form`; without `strict`, a text the form does not list is looked up
  // as infix, postfix and prefix in turn. The default entry when nothing is found.
  static OperatorInfo of(std::string_view text, Form form, bool strict);
  // The property row `of` answers with, 0 for the default; for tests.
  static uint8_t row_of(std::string_view text, Form form, bool strict);
};

namespace mathml {

// Texts are UTF-8; a text of other than one character (or one two-character operator) is none of
// these.
bool is_fence(std::string_view text);
bool is_separator(std::string_view text);
bool is_stretch_axis_inline(char32_t c);
// Whether a renderer shows the identifier in italics by itself: a single Latin or Greek letter.
bool will_auto_transform(std::string_view text);

}  // namespace mathml

}  // namespace runel
