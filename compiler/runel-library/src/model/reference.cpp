/*
 * Turns a reference to a label into content: a citation, a link made of supplement and number, a
 * footnote reference, or an error. synthesize stores on the element its citation form and, unless
 * the label is a bibliography key, the element found for it. realize does not read those two
 * fields but looks the label up again and picks the result. Page references go through
 * realize_page, and both they and numbered elements end in display. Label and page lookups are
 * recorded on the engine as introspections.
 */
#include "model/citations.h"

#include <span>
#include <string>
#include <utility>

#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_introspection.h"
#include "runel/library/introspection/query.h"
#include "runel/library/model/numbering.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

Diagnostics error(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

// Content that already has a span keeps it; only detached content takes the span of the reference,
// so that later diagnostics can point into the source.
Content spanned_if_detached(Content content, Span span) {
  if (content.span().is_detached()) return std::move(content).spanned(span);
  return content;
}

// display uses this to leave out the no-break space when there is no supplement.
bool is_empty_sequence(const Content& content) {
  return content.is<SequenceElem>() && unpack<SequenceElem>(content).children.empty();
}

// A citation of the target; its supplement is set in every case so that no set rule on
// citations reaches it.
SourceResult<Content> to_citation(const Content& content, Engine& engine, StyleChain styles) {
  const RefElem& elem = unpack<RefElem>(content);
  CiteElem cite{elem.target, {}, {}, {}};
  // Auto, none and a function all leave given null and so cite without a supplement; only ready
  // content is carried over.
  Smart<std::optional<Supplement>> supplement = elem.supplement_with(styles);
  const Content* given = supplement.is_auto() || !supplement.custom_value() ? nullptr
                                                                           : supplement.custom_value()->as_content();
  cite.supplement = given ? std::optional<Content>(*given) : std::nullopt;
  Content packed = pack(std::move(cite)).spanned(content.span());
  RUNEL_TRY(CiteElem::synthesize(packed, engine, styles));
  return packed;
}

// The supplement, a no-break space and the number, linked to the target.
SourceResult<Content> display(const Content& content, Engine& engine, StyleChain styles, const Counter& counter,
                              const Numbering& numbering, Content fallback, const Content& target) {
  Span span = content.span();
  // The location serves twice: the counter is read there and the link leads there, so an element
  // without one is refused.
  std::optional<Location> location = target.header().location;
  if (!location) return Err(error(span, "cannot reference an element without a location"));
  Content number = RUNEL_TRY(counter.display_at(engine, *location, styles, numbering.trimmed(), span));
  Smart<std::optional<Supplement>> field = unpack<RefElem>(content).supplement_with(styles);
  Content supplement;
  // Auto takes the caller's fallback, a function is called with the target as its one argument,
  // and none leaves the supplement as constructed.
  if (field.is_auto()) {
    supplement = std::move(fallback);
  } else if (const std::optional<Supplement>& given = field.custom_value()) {
    Value arg(target);
    supplement = RUNEL_TRY(given->resolve(engine, styles, std::span<const Value>(&arg, 1)));
  }
  // With supplement "Section" and number "2.1" the alternative text is "Section 2.1" with a plain
  // space, while the body joins the two by U+00A0 so that no line breaks between them.
  std::string alt(plain_text(supplement).view());
  alt += ' ';
  alt += plain_text(number).view();
  Content body = is_empty_sequence(supplement) ? number : supplement + TextElem::packed(Str("\u00a0")) + number;
  Content link = pack(DirectLinkElem{*location, std::move(body), SharedString(alt)});
  return spanned_if_detached(std::move(link), span);
}

SourceResult<Content> realize_page(const Content& content, Engine& engine, StyleChain styles,
                                   const Content& target) {
  Span span = content.span();
  std::optional<Location> location = target.header().location;
  if (!location) return Err(error(span, "cannot reference an element without a location"));
  // The numbering is the one in force at the target's location, not at the reference. Without it
  // there is no pattern to format the page number with, so the reference fails.
  std::optional<Numbering> numbering = record_introspection(engine, PageNumberingIntrospection{{*location, span}});
  if (!numbering) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "cannot reference without page numbering")
                               .and_hint_str("you can enable page numbering with `#set page(numbering: \"1\")`")});
  }
  Content supplement = record_introspection(engine, PageSupplementIntrospection{{*location, span}});
  return display(content, engine, styles, Counter(CounterKey::page()), *numbering, std::move(supplement), target);
}

}  // namespace

SourceResult<void> RefElem::synthesize(Content& content, Engine& engine, StyleChain styles) {
  // Built before the element is opened for writing, since to_citation reads the same content.
  Content citation = RUNEL_TRY(to_citation(content, engine, styles));
  RefElem& elem = unpack_mut<RefElem>(content);
  elem.citation.emplace(std::move(citation));
  // Set but empty, and it stays so for a bibliography key or a label that is not found. The failed
  // lookup raises no error here; realize reports it.
  elem.element.emplace();
  Span span = content.span();
  if (!citations.get().has(engine, elem.target, span)) {
    MessageResult<Content> found = record_introspection(engine, QueryLabelIntrospection{elem.target, span});
    if (found.is_ok()) elem.element.emplace(found.release_value());
  }
  return {};
}

SourceResult<Content> RefElem::realize(const Content& content, Engine& engine, StyleChain styles) {
  const RefElem& elem = unpack<RefElem>(content);
  Span span = content.span();
  // The result is kept with its error: a missing label is fatal for the page form but may still be
  // a citation key further down.
  MessageResult<Content> found = record_introspection(engine, QueryLabelIntrospection{elem.target, span});
  // The page form is settled first, so it never becomes a citation, even if the label is also a
  // bibliography key.
  if (elem.form_with(styles) == RefForm::Page) {
    if (found.is_err()) return Err(error(span, found.error().view()));
    return realize_page(content, engine, styles, *found);
  }
  if (citations.get().has(engine, elem.target, span)) {
    // The label exists in the document as well. Neither meaning is preferred; the reference fails.
    if (found.is_ok()) {
      std::string name(found->elem().name());
      return Err(Diagnostics{
          CompilerDiagnostic::error_at_str(span, "label `" + std::string(elem.target.repr().view()) +
                                                     "` occurs both in the document and a bibliography")
              .and_hint_str("change either the " + name +
                            "'s label or the bibliography key to resolve the ambiguity")});
    }
    Content citation = RUNEL_TRY(to_citation(content, engine, styles));
    return spanned_if_detached(std::move(citation), span);
  }
  // Before the first layout no bibliography is known, so a missing label may be a citation key:
  // citing it now locates its group, and the next iteration generates complete works instead of
  // needing one more. A later iteration gives the label error if it is neither.
  if (found.is_err() && TargetElem::get_target(styles) == Target::Paged && !introspector_of(engine).pages()) {
    Content citation = RUNEL_TRY(to_citation(content, engine, styles));
    return spanned_if_detached(std::move(citation), span);
  }
  if (found.is_err()) return Err(error(span, found.error().view()));
  const Content& target = *found;
  // A footnote goes through into_ref and does not reach display, so the supplement of the
  // reference plays no part.
  if (target.is<FootnoteElem>()) {
    return spanned_if_detached(pack(unpack<FootnoteElem>(target).into_ref(elem.target)), span);
  }
  std::string name(target.elem().name());
  if (const RefableImpl* refable = capability_table<RefableImpl>(target)) {
    std::optional<Numbering> numbering = refable->numbering(target);
    if (!numbering) {
      // The hint must be code that works when pasted: an equation is set as math.equation, while
      // an element named heading gives #set heading(numbering: "1.").
      std::string path = target.is<EquationElem>() ? "math.equation" : name;
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "cannot reference " + name + " without numbering")
                                 .and_hint_str("you can enable " + path + " numbering with `#set " + path +
                                               "(numbering: \"1.\")`")});
    }
    return display(content, engine, styles, refable->counter(target), *numbering, refable->supplement(target), target);
  }
  // The element cannot be referenced itself, but it can be put into a figure, hence the separate
  // message.
  if (target.elem().can(capabilities::kFigurable)) {
    return Err(error(span, "cannot reference " + name + " directly, try putting it into a figure"));
  }
  return Err(error(span, "cannot reference " + name));
}

}  // namespace runel
