/*
 * Answers questions about one location, such as its page, position or enclosing document, and
 * explains answers that did not settle. Each question type has an introspect method, which reads
 * the introspector and mostly substitutes a fallback for a missing answer, and a diagnose method,
 * which passes its wording and value formatter to diagnose_location. The language functions at the
 * end bundle a location and a span into such a question and hand it to record_introspection,
 * except for here and locate, which only find a location.
 */
#include "runel/library/introspection/location_introspection.h"

#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "runel/library/foundations/context.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/value.h"
#include "runel/library/gen/introspection/location.gen.h"

namespace runel {

namespace {

// Builds the warning's message from the name of the element at the location.
using LocationPhrase = std::string (*)(std::string_view name);

// The warning of an unsettled location question: the phrase about the element of the final
// document that holds the location ("element" when it has none), where that element was made
// unless the system made it, and what each run observed.
CompilerDiagnostic location_warning(Location location, Span span, const Introspector& final_doc, LocationPhrase phrase,
                                    SharedString observed) {
  // The element is looked up to name it in the message and to point at its source. With none at
  // the location, the warning speaks of an element and leaves out the creation hint.
  std::optional<Content> elem = final_doc.query_first(Selector::location(location));
  std::string_view name = elem ? elem->elem().name() : std::string_view("element");
  CompilerDiagnostic warning = CompilerDiagnostic::warning_at(span, SharedString(phrase(name) + " did not stabilize"));
  // A detached span points to no source, so the hint about where the element was created would
  // have nowhere to go.
  if (elem && !elem->span().is_detached())
    warning.push_hint_at(SharedString(fmt::format("{} was created here", name)), elem->span());
  return std::move(warning).and_hint(std::move(observed));
}

// Joins what the question types have in common. Each one passes itself as the location and span, a
// phrase that turns the element's name into a subject, a noun for the list of observations and a
// function that prints one value.
template <class T, class F>
CompilerDiagnostic diagnose_location(const location_detail::LocationQuestion& question,
                                     const Observations<T>& observations, LocationPhrase phrase, std::string_view noun,
                                     F value_text) {
  // The introspector stored with the entry at index 5 serves as the final document, so the
  // observations must reach at least that far and the pointer there must be set.
  return location_warning(question.location, question.span, *observations[5].first, phrase,
                          format_observations(noun, observations, value_text));
}

// A value's representation between backticks, as the observation lists quote values.
std::string observed_repr(const Value& value) { return fmt::format("`{}`", value.repr().view()); }

}  // namespace

PageIntrospection::Output PageIntrospection::introspect(Engine&, const Introspector& introspector) const {
  // A location without a known page counts as being on page 1, so callers always get a valid page
  // number.
  return introspector.page(location).value_or(*NonZero<uint64_t>::make(1));
}

CompilerDiagnostic PageIntrospection::diagnose(const Observations<Output>& observations) const {
  return diagnose_location(
      *this, observations, [](std::string_view name) { return fmt::format("page number of the {}", name); },
      "page numbers", [](NonZero<uint64_t> page) { return fmt::format("page {}", page.get()); });
}

PositionIntrospection::Output PositionIntrospection::introspect(Engine&, const Introspector& introspector) const {
  std::optional<DocumentPosition> found = introspector.position(location);
  // A position may be missing or be of a kind that is not paged. Both cases give page 1 at the
  // zero point, so the result alone does not tell them from a real position there.
  if (found) {
    if (const PagedPosition* paged = std::get_if<PagedPosition>(&*found)) return *paged;
  }
  return PagedPosition{*NonZero<uint64_t>::make(1), Point::zero()};
}

CompilerDiagnostic PositionIntrospection::diagnose(const Observations<Output>& observations) const {
  return diagnose_location(
      *this, observations, [](std::string_view name) { return fmt::format("{} position", name); }, "positions",
      [](const PagedPosition& at) {
        // Whole points only: two listed positions may read alike and still differ.
        return fmt::format("page {} at ({}, {})", at.page.get(),
                           repr::format_float(at.point.x.to_pt(), 0, false, "pt").view(),
                           repr::format_float(at.point.y.to_pt(), 0, false, "pt").view());
      });
}

PageNumberingIntrospection::Output PageNumberingIntrospection::introspect(Engine&,
                                                                          const Introspector& introspector) const {
  // The introspector returns a pointer that may be null. The numbering is copied into the answer,
  // which therefore does not depend on the introspector's storage.
  if (const Numbering* numbering = introspector.page_numbering(location)) return *numbering;
  return std::nullopt;
}

CompilerDiagnostic PageNumberingIntrospection::diagnose(const Observations<Output>& observations) const {
  return diagnose_location(
      *this, observations,
      [](std::string_view name) { return fmt::format("numbering of the page on which the {} is located", name); },
      "numberings",
      [](const Output& numbering) {
        // A page without numbering is printed as the default value's representation, so a change
        // between some numbering and none still shows in the list.
        return observed_repr(numbering ? IntoValue<Numbering>::into_value(*numbering) : Value());
      });
}

PageSupplementIntrospection::Output PageSupplementIntrospection::introspect(Engine&,
                                                                            const Introspector& introspector) const {
  // A missing supplement becomes empty content, which callers can place without a test of their
  // own.
  if (const Content* supplement = introspector.page_supplement(location)) return *supplement;
  return Content::empty();
}

CompilerDiagnostic PageSupplementIntrospection::diagnose(const Observations<Output>& observations) const {
  return diagnose_location(
      *this, observations,
      [](std::string_view name) { return fmt::format("supplement of the page on which the {} is located", name); },
      "supplements", [](const Content& supplement) { return observed_repr(Value(supplement)); });
}

PathIntrospection::Output PathIntrospection::introspect(Engine&, const Introspector& introspector) const {
  // No fallback path is invented: a location whose document has no path gives an empty optional.
  if (const VirtualPath* path = introspector.path(location)) return *path;
  return std::nullopt;
}

CompilerDiagnostic PathIntrospection::diagnose(const Observations<Output>& observations) const {
  return diagnose_location(
      *this, observations,
      [](std::string_view name) { return fmt::format("path of the document in which the {} is located", name); },
      "path",
      [](const Output& path) {
        // The path is listed with its leading slash and quoted as a string value, and a missing
        // path as the default value.
        return observed_repr(path ? Value(Str(SharedString(path->get_with_slash()))) : Value());
      });
}

DocumentIntrospection::Output DocumentIntrospection::introspect(Engine&, const Introspector& introspector) const {
  return introspector.document(location);
}

CompilerDiagnostic DocumentIntrospection::diagnose(const Observations<Output>& observations) const {
  return diagnose_location(
      *this, observations,
      [](std::string_view name) { return fmt::format("document in which the {} is located", name); }, "path",
      [](const Output& document) {
        // The enclosing document is itself known by a location, so the list prints that location's
        // debug form instead of a path.
        return document ? fmt::format("the document at {}", document->debug()) : std::string("no document");
      });
}

namespace location {

// The inner braces fill the location and span shared by the question types. The span is where a
// warning about the answer will be reported.
NonZero<uint64_t> page(Engine& engine, Span span, Location self) {
  return record_introspection(engine, PageIntrospection{{self, span}});
}

Value position(Engine& engine, Span span, Location self) {
  // The position is recorded in its typed form and made into a dictionary with page, x and y only
  // afterwards, so observations compare positions and not dictionaries.
  return record_introspection(engine, PositionIntrospection{{self, span}}).into_value();
}

std::optional<Numbering> page_numbering(Engine& engine, Span span, Location self) {
  return record_introspection(engine, PageNumberingIntrospection{{self, span}});
}

}  // namespace location

namespace introspection {

// Asks no introspector, as the location comes straight from the context. The error carries no span
// yet, because the function is not given one.
HintedResult<Location> here(Context& context) { return context.location(); }

SourceResult<Location> locate(Engine& engine, Context& context, Span span, LocatableSelector selector) {
  // Fails unless the selector resolves to one location, and reports the failure at the span of the
  // call.
  return selector.resolve_unique(engine, context, span);
}

}  // namespace introspection

}  // namespace runel
