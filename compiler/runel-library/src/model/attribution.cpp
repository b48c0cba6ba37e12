/*
 * Converts an attribution between user values and its two forms, content or a label, and turns it
 * into displayable content. Each operation checks for content first and treats the rest as a
 * label.
 */
#include "runel/library/model/attribution.h"

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {

// Content follows the em dash and space as it is; a label becomes a citation in prose form, and
// that citation alone receives `span`.
Content Attribution::realize(Span span) const {
  Content dash = TextElem::packed(Str("\u2014")) + SpaceElem::shared();
  if (const Content* content = as_content()) return dash + *content;
  CiteElem cite{*as_label(), {}, {}, {}};
  cite.form = std::optional<CitationForm>(CitationForm::Prose);
  return dash + pack(std::move(cite)).spanned(span);
}

std::string Attribution::debug() const {
  if (const Content* content = as_content()) return "Content(" + content->debug() + ")";
  return "Label(" + std::get<Label>(m_repr).debug() + ")";
}

void Attribution::hash(StableHasher& h) const {
  // The index of the form goes in first, so that content and a label feeding the same bytes still
  // hash differently.
  h.write_usize(m_repr.index());
  if (const Content* content = as_content()) {
    stable_hash(h, *content);
  } else {
    stable_hash(h, std::get<Label>(m_repr));
  }
}

CastInfo Reflect<Attribution>::input() { return Reflect<Content>::input() + Reflect<Label>::input(); }

bool Reflect<Attribution>::castable(const Value& v) { return Reflect<Content>::castable(v) || Reflect<Label>::castable(v); }

HintedResult<Attribution> FromValue<Attribution>::from_value(Value v) {
  // Content wins for a value castable to both. The value is moved only inside a branch that
  // returns, so the error at the end still sees it whole.
  if (Reflect<Content>::castable(v)) {
    Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
    return Attribution::content(std::move(content));
  }
  if (Reflect<Label>::castable(v)) return Attribution::label(std::move(v).take<Label>());
  return Err(Reflect<Attribution>::input().error(v));
}

Value IntoValue<Attribution>::into_value(Attribution v) {
  if (const Content* content = v.as_content()) return Value(*content);
  return Value(*v.as_label());
}

}  // namespace runel
