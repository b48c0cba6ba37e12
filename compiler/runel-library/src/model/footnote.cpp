/*
 * Casts values to footnotes and footnote bodies, and turns notes and their listing entries into
 * shown content. A body is either content, which makes the note a declaration, or a label, which
 * makes it a reference to another note. FootnoteElem::realize walks references to the declaring
 * note through declaration_location and shows that note's number as a link, while
 * FootnoteEntry::realize builds the numbered prefix and the body of an entry. Both read the same
 * counter and fail with a diagnostic when the note they need has no location.
 */
#include "runel/library/model/footnote.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/query.h"
#include "runel/library/layout/length.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"

namespace runel {

void FootnoteBody::hash(StableHasher& h) const {
  // The index goes in first, so a content body and a reference still differ if their own hashes
  // write the same bytes.
  h.write_usize(m_repr.index());
  if (const Content* content = as_content()) {
    content->hash(h);
    return;
  }
  as_reference()->hash(h);
}

std::string FootnoteBody::debug() const {
  if (const Content* content = as_content()) return "Content(" + content->debug() + ")";
  return "Reference(" + std::string(as_reference()->repr().view()) + ")";
}

HintedResult<FootnoteBody> FromValue<FootnoteBody>::from_value(Value v) {
  // Labels are tested before content, so a label stays a reference whatever the content cast would
  // accept.
  if (v.kind() == ValueKind::Label) return FootnoteBody::reference(std::move(v).take<Label>());
  if (Reflect<Content>::castable(v)) return FootnoteBody::content(RUNEL_TRY(FromValue<Content>::from_value(std::move(v))));
  return Err(Reflect<FootnoteBody>::input().error(v));
}

Value IntoValue<FootnoteBody>::into_value(FootnoteBody v) {
  if (const Content* content = v.as_content()) return Value(*content);
  return Value(*v.as_reference());
}

bool Reflect<Packed<FootnoteElem>>::castable(const Value& v) { return Reflect<Content>::castable(v); }

HintedResult<Packed<FootnoteElem>> FromValue<Packed<FootnoteElem>>::from_value(Value v) {
  Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
  // Content that is already a footnote passes through unchanged; wrapping it would make a note
  // whose body is a note. Other content becomes the body of a new note.
  if (std::optional<Packed<FootnoteElem>> note = Packed<FootnoteElem>::from(content)) return std::move(*note);
  return *Packed<FootnoteElem>::from(pack(FootnoteElem{{}, FootnoteBody::content(std::move(content))}));
}

std::string_view FootnoteElem::local_name_in(StyleChain styles) {
  Locale locale = Locale::get_in(styles);
  return localized_str(locale.lang, locale.region, "footnote");
}

// A footnote that refers to another one repeats that one's number.
std::optional<CounterUpdate> FootnoteElem::count_update(const Content& elem) {
  if (unpack<FootnoteElem>(elem).body.as_content()) return CounterUpdate();
  return std::nullopt;
}

SharedString FootnoteElem::alt_text(StyleChain styles, std::string_view number) {
  std::string text(local_name_in(styles));
  text += ' ';
  text += number;
  return SharedString(text);
}

FootnoteElem FootnoteElem::into_ref(Label label) const {
  // Works on a copy, so the other fields, numbering included, carry over and only the body
  // changes.
  FootnoteElem copy = *this;
  copy.body = FootnoteBody::reference(label);
  return copy;
}

namespace {

// Keyed by the element type, so the marker in the text and the entry in the listing count over the
// same notes.
Counter footnote_counter() { return Counter(CounterKey::selector(Selector::elem(FootnoteElem::vtable()))); }

}  // namespace

// Follows the chain of references; a footnote met twice closes a cycle, which never ends.
MessageResult<Location> FootnoteElem::declaration_location(const Content& elem, Engine& engine) {
  std::vector<Location> visited;
  const Content* current = &elem;
  // Keeps the note reached last alive, because current points at it from the second round on.
  Content found;
  while (true) {
    std::optional<Location> location = current->header().location;
    const Label* label = unpack<FootnoteElem>(*current).body.as_reference();
    // No label means the body is content, so the chain ends here. If A refers to B and B holds
    // text, the first round looks up B and the second returns B's location.
    if (!label) {
      if (location) return *location;
      return Err(SharedString("footnote must have a location"));
    }
    if (location) visited.push_back(*location);
    MessageResult<Content> next = record_introspection(engine, QueryLabelIntrospection{*label, current->span()});
    if (next.is_err()) return Err(next.release_error());
    if (!next->is<FootnoteElem>()) return Err(SharedString("referenced element should be a footnote"));
    std::optional<Location> next_location = next->header().location;
    // Notes are told apart by location. If A refers to B and B to A, visited is [A, B] when A
    // comes up again, and the walk stops. A next note without a location can't be compared, so it
    // counts as seen when the current note has none either.
    bool seen = next_location ? std::find(visited.begin(), visited.end(), *next_location) != visited.end()
                              : !location;
    if (seen) return Err(SharedString("footnote cannot reference itself"));
    found = next.release_value();
    current = &found;
  }
}

SourceResult<Content> FootnoteElem::realize(const Content& elem, Engine& engine, StyleChain styles) {
  Span span = elem.span();
  MessageResult<Location> declared = declaration_location(elem, engine);
  if (declared.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, declared.error().view())});
  Numbering numbering = unpack<FootnoteElem>(elem).numbering_with(styles);
  // The count is read at the declaring note but formatted with this note's own numbering, so a
  // reference can show the same number in a different pattern.
  Content number = RUNEL_TRY(footnote_counter().display_at(engine, *declared, styles, numbering, span));
  // Read the plain text before the next statement moves number away.
  SharedString alt = alt_text(styles, plain_text(number).view());
  // The marker links to variant 1 of the declaring note's location; the link built for an entry
  // uses the plain location instead.
  return pack(DirectLinkElem{declared->variant(1), std::move(number), std::move(alt)}).spanned(span);
}

SourceResult<FootnoteEntryParts> FootnoteEntry::realize(const Content& elem, Engine& engine, StyleChain styles) {
  Span span = elem.span();
  const Content& note = unpack<FootnoteEntry>(elem).note.content();
  const FootnoteElem& footnote = unpack<FootnoteElem>(note);
  // The note's own numbering: set rules around the listing do not reach it.
  Numbering numbering = footnote.numbering_with(StyleChain());
  std::optional<Location> location = note.header().location;
  if (!location) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "footnote entry must have a location")
                               .and_hint_str("try using a query or a show rule to customize the footnote instead")});
  }
  Content number = RUNEL_TRY(footnote_counter().display_at(engine, *location, styles, numbering, span));
  SharedString alt = plain_text(number);
  Content link = pack(DirectLinkElem{*location, std::move(number), std::move(alt)});
  // The entry's span is only a fallback: a span the content already has is kept.
  if (link.span().is_detached()) link = std::move(link).spanned(span);
  SuperElem super;
  super.body = std::move(link);
  Content prefix = pack(std::move(super));
  if (prefix.span().is_detached()) prefix = std::move(prefix).spanned(span);
  // A reference footnote has no body of its own; its entry shows the number alone.
  const Content* body = footnote.body.as_content();
  return FootnoteEntryParts{std::move(prefix), body ? *body : Content()};
}

Styles FootnoteEntry::show_set(const Content&, StyleChain) {
  Styles out;
  out.push(ParElem::set_leading(Length(Em(0.5))));
  // Em sizes scale with the surrounding text: where that is 10pt, an entry is set at 8.5pt.
  out.push(TextElem::set_size(TextSize{Length(Em(0.85))}));
  return out;
}

}  // namespace runel
