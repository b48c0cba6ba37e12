// Letter case: `lower` and `upper`. A string changes at once; content keeps its text and gains a
// style that changes the case when the text is laid out.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"

namespace runel {

enum class Case : uint8_t { Lower = 0, Upper = 1 };

std::string_view debug_name(Case c);

// The full Unicode mapping of the whole text, where one character may become several ("ß" in
// upper case is "SS").
SharedString apply_case(Case c, std::string_view text);

// What `lower` and `upper` take: a string (a symbol gives its text) or content (none gives
// empty content).
struct Caseable {
  std::variant<Str, Content> v;
};

template <>
struct Reflect<Caseable> {
  // str or content, in this order.
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Caseable> {
  static HintedResult<Caseable> from_value(Value v);
};

namespace text_case {

// The internal field of TextElem that holds the case its text is laid out in.
inline constexpr uint8_t kField = 39;

// The style property that sets the case of all text below it.
Style property(Case c);
// The case the styles ask for; none leaves the text as written.
std::optional<Case> get(StyleChain styles);

// A string in the case, or content styled with it, as a str or content value.
Value apply(Case c, Caseable input);

Value lower(Caseable text);
Value upper(Caseable text);

}  // namespace text_case

}  // namespace runel
