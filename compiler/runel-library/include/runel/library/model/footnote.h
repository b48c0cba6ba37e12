// FootnoteBody: what a footnote holds, either its note's content or the label of another
// footnote that it points to instead of making a note of its own.
//
// Copying costs at most one atomic increment (the content); share it across threads.
#pragma once

#include <string>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"

namespace runel {

class FootnoteBody {
 public:
  static FootnoteBody content(Content content) { return FootnoteBody(std::move(content)); }
  static FootnoteBody reference(Label label) { return FootnoteBody(label); }

  // The note's content, or null for a reference.
  const Content* as_content() const { return std::get_if<Content>(&m_repr); }
  // The label of the footnote pointed to, or null for content.
  const Label* as_reference() const { return std::get_if<Label>(&m_repr); }

  // The variant's index (content 0, reference 1), then its payload.
  void hash(StableHasher& h) const;
  // "Content(...)" or "Reference(<label>)".
  std::string debug() const;

  friend bool operator==(const FootnoteBody&, const FootnoteBody&) = default;

 private:
  explicit FootnoteBody(Content content) : m_repr(std::move(content)) {}
  explicit FootnoteBody(Label label) : m_repr(label) {}

  std::variant<Content, Label> m_repr;
};

// What a footnote entry shows: the linked number and the note's body.
struct FootnoteEntryParts {
  Content prefix;
  Content body;
};

// A label becomes a reference; content (also none, a string or a symbol) the note itself;
// anything else fails with the mismatch naming content and label.
template <>
struct Reflect<FootnoteBody> {
  static CastInfo input() { return Reflect<Content>::input() + Reflect<Label>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Label || Reflect<Content>::castable(v); }
};
template <>
struct FromValue<FootnoteBody> {
  static HintedResult<FootnoteBody> from_value(Value v);
};
template <>
struct IntoValue<FootnoteBody> {
  static Value into_value(FootnoteBody v);
};

// The generated record (runel/library/gen/model/footnote.gen.h) includes this header, so the
// footnote is only declared here.
struct FootnoteElem;

// An entry's note: a footnote as it is; other content becomes the body of a new footnote;
// anything else fails with the content mismatch.
template <>
struct Reflect<Packed<FootnoteElem>> {
  static CastInfo input() { return Reflect<Content>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Packed<FootnoteElem>> {
  static HintedResult<Packed<FootnoteElem>> from_value(Value v);
};
template <>
struct IntoValue<Packed<FootnoteElem>> {
  static Value into_value(Packed<FootnoteElem> v) { return Value(std::move(v).into_content()); }
};

}  // namespace runel
