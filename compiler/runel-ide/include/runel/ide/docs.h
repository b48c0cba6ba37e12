// Documentation of what the editor offers: the built-in text of a function, type or parameter, or
// the comments a user wrote above a definition, reduced to a one-sentence plain-text summary.
//
// A `Docs` is a small value: the fixed form borrows a static text, the collected form shares its
// string. Nothing here reports an error; what cannot be found is no documentation.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "runel/utils/shared_string.h"

namespace runel {

class IdeWorld;
class LinkedNode;
class ParamInfo;
class Value;

class Docs {
 public:
  struct Fixed {
    std::string_view text;  // static: the library's own documentation
  };
  struct Collected {
    SharedString text;
  };

  static Docs fixed(std::string_view text) { return Docs(Fixed{text}); }
  static Docs collected(SharedString text) { return Docs(Collected{std::move(text)}); }

  // The comments directly above `node`, line and block comments alike, in document order. Spaces
  // (blank lines too) and a "#" between them and the node are passed over; anything else ends
  // the search.
  static std::optional<Docs> collect_doc_comment(const LinkedNode& node);

  bool is_fixed() const { return std::holds_alternative<Fixed>(m_repr); }
  std::string_view text() const;
  // The first sentence of the first paragraph, emphasis, links and references removed.
  SharedString summary() const;

 private:
  explicit Docs(std::variant<Fixed, Collected> repr) : m_repr(std::move(repr)) {}

  std::variant<Fixed, Collected> m_repr;
};

// The summary rules on a bare text.
SharedString summarize_docs(std::string_view text);

// A function's or type's built-in documentation, else the comments above the `let` that defines a
// user's function.
std::optional<Docs> value_docs(const IdeWorld& world, const Value& value);
// A native parameter's documentation, else the comments above a user's parameter.
std::optional<Docs> param_docs(const IdeWorld& world, const ParamInfo& param);

}  // namespace runel
