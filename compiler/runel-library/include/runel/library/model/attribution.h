// Attribution: who or what a quote is attributed to, either content or a label pointing to a
// bibliography entry.
//
// Copying shares the content or the label's text (one atomic increment); share it across threads
// freely.
#pragma once

#include <string>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/label.h"
#include "runel/utils/hash.h"

namespace runel {

class Attribution {
 public:
  static Attribution content(Content content) { return Attribution(std::move(content)); }
  static Attribution label(Label label) { return Attribution(std::move(label)); }

  // The content, or null for a label.
  const Content* as_content() const { return std::get_if<Content>(&m_repr); }
  // The label, or null for content.
  const Label* as_label() const { return std::get_if<Label>(&m_repr); }

  // An em dash, a space and the content, or a prose citation of the label carrying `span`.
  Content realize(Span span) const;

  // "Content(..)" or "Label(..)".
  std::string debug() const;
  // The variant's index (content 0, label 1), then its payload.
  void hash(StableHasher& h) const;

  friend bool operator==(const Attribution&, const Attribution&) = default;

 private:
  explicit Attribution(Content content) : m_repr(std::move(content)) {}
  explicit Attribution(Label label) : m_repr(std::move(label)) {}

  std::variant<Content, Label> m_repr;
};

// Anything that casts to content is content, so a string attributes by name; a label refers to a
// bibliography entry. Anything else fails with the mismatch naming content and label.
template <>
struct Reflect<Attribution> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Attribution> {
  static HintedResult<Attribution> from_value(Value v);
};
template <>
struct IntoValue<Attribution> {
  static Value into_value(Attribution v);
};

}  // namespace runel
