// Recipe: a show rule as data, what it matches and what it turns the match into.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/styles.h"

namespace runel {

class Context;
struct Engine;

// What a show rule does with a match: replace it by content, call a function with it, or show it
// with more styles (a show-set rule, which only the evaluator builds).
class Transformation {
 public:
  enum class Kind : uint8_t { Content, Func, Styles };

  Transformation(Content content) : m_v(std::move(content)) {}  // NOLINT: content is a transformation
  Transformation(Func func) : m_v(std::move(func)) {}           // NOLINT: so is a function
  Transformation(Styles styles) : m_v(std::move(styles)) {}     // NOLINT: and a style list

  Kind kind() const { return static_cast<Kind>(m_v.index()); }
  const Content* content() const { return std::get_if<Content>(&m_v); }
  const Func* func() const { return std::get_if<Func>(&m_v); }
  const Styles* styles() const { return std::get_if<Styles>(&m_v); }

  // The variant number, then the content's hash, the function's hash and span, or the entry count
  // and each entry's cached hash.
  void hash(StableHasher& h) const;
  std::string debug() const;

 private:
  std::variant<Content, Func, Styles> m_v;
};

template <>
struct Reflect<Transformation> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Transformation> {
  static HintedResult<Transformation> from_value(Value v);
};

class Recipe {
 public:
  // A recipe without selector applies to everything after it, at once.
  Recipe(std::optional<Selector> selector, Transformation transformation, Span span)
      : m_transformation(std::move(transformation)), m_selector(std::move(selector)), m_span(span) {}

  const Transformation& transformation() const { return m_transformation; }
  const std::optional<Selector>& selector() const { return m_selector; }
  Span span() const { return m_span; }
  bool outside() const { return m_outside; }
  void set_outside(bool outside) { m_outside = outside; }

  // The transformation's result for `content`; detached results get the recipe's span.
  SourceResult<Content> apply(Engine& engine, Context& context, Content content) const;

  void hash(StableHasher& h) const;
  // "Show(" + selector + ", " + transformation + ")".
  std::string debug() const;

 private:
  Transformation m_transformation;
  std::optional<Selector> m_selector;
  Span m_span;
  bool m_outside = false;
};

}  // namespace runel
