// Supplement: the word that precedes a number in references and captions ("Figure", "Section"),
// given as content or as a function that receives the referenced element and returns it.
//
// Copying costs one atomic increment (the content or the function); share it across threads.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"

namespace runel {

struct Engine;

class Supplement {
 public:
  static Supplement content(Content content) { return Supplement(std::move(content)); }
  static Supplement func(Func func) { return Supplement(std::move(func)); }

  // The content, or null for a function.
  const Content* as_content() const { return std::get_if<Content>(&m_repr); }
  // The function, or null for content.
  const Func* as_func() const { return std::get_if<Func>(&m_repr); }

  // The supplement as content: a copy of the content, or the function called with `args` (in a
  // context with the styles but no location) and its result displayed. A call error is returned
  // unchanged.
  SourceResult<Content> resolve(Engine& engine, StyleChain styles, std::span<const Value> args) const;

  // The variant's index (content 0, function 1), then its payload.
  void hash(StableHasher& h) const;
  // "Content(...)" or "Func(...)".
  std::string debug() const;

  friend bool operator==(const Supplement&, const Supplement&) = default;

 private:
  explicit Supplement(Content content) : m_repr(std::move(content)) {}
  explicit Supplement(Func func) : m_repr(std::move(func)) {}

  std::variant<Content, Func> m_repr;
};

// Content (also none, a string or a symbol, which become content) or a function; anything else
// fails with the mismatch naming content and function.
template <>
struct Reflect<Supplement> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Content>::castable(v) || Reflect<Func>::castable(v); }
};
template <>
struct FromValue<Supplement> {
  static HintedResult<Supplement> from_value(Value v);
};
template <>
struct IntoValue<Supplement> {
  static Value into_value(Supplement v);
};

// A supplement field as synthesis resolves it: `auto` is the translated `term` in the styles'
// language as text, none is empty content, and a given supplement is resolved with `elem` as the
// one argument of a function.
SourceResult<Content> resolve_supplement_field(const Smart<std::optional<Supplement>>& field, std::string_view term,
                                               Engine& engine, StyleChain styles, const Content& elem);
// The content a synthesized supplement field holds; empty content for anything else.
Content stored_supplement(const Smart<std::optional<Supplement>>& field);

}  // namespace runel
