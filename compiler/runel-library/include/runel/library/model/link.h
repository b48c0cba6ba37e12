// The URLs that links point to, what a link names before layout (`LinkTarget`), and the text a link
// shows when it is given only a URL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/label.h"
#include "runel/library/layout/destination.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Value;
struct Engine;

namespace link {

// The longest URL a link takes, in bytes.
inline constexpr size_t kMaxUrlLength = 8000;

// A URL as given: not empty ("URL must not be empty") and at most kMaxUrlLength bytes ("URL is too
// long"); its scheme and syntax are not checked.
MessageResult<SharedString> check_url(SharedString url);

// What a link to the URL shows: a mail address or phone number without its scheme, any other URL
// as written.
std::string_view display_text(std::string_view url);

// A string or symbol as a checked URL, a dictionary as a position, a location as itself.
HintedResult<Destination> destination_from_value(Value value);
// The destination as the value it was given as: the URL string, the position dictionary or the
// location.
Value destination_into_value(const Destination& dest);

}  // namespace link

// What a link names before layout: a destination, or the label of the element it leads to. A
// plain value; a copy shares the URL text.
struct LinkTarget {
  std::variant<Destination, Label> value;

  // A destination's values or a label; other values fail naming string, dictionary, location and
  // label.
  static HintedResult<LinkTarget> from_value(Value value);
  // The URL string, the position dictionary, the location or the label.
  Value into_value() const;

  // The destination; a label becomes the location of its one element, and a label that names
  // none or several fails at `span`.
  SourceResult<Destination> resolve_early(Engine& engine, Span span) const;

  // The variant's word, then the destination or the label.
  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const LinkTarget&, const LinkTarget&) = default;
};

template <class T>
struct IntoValue;
template <>
struct IntoValue<LinkTarget> {
  static Value into_value(const LinkTarget& target);
};

}  // namespace runel
