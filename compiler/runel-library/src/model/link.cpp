/*
 * Converts values to link targets and back, resolves those targets and builds link content and its
 * alternative text. A target is either a label or a destination, and a destination is a URL, a
 * position on a page or a location. LinkElem::construct parses its argument through
 * LinkTarget::from_value, which leaves all but labels to destination_from_value; a label stays
 * unresolved until resolve_early looks it up. Content::linked then attaches a destination to
 * content as a style property.
 */
#include "runel/library/model/link.h"

#include <string>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_introspection.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/introspection/query.h"
#include "runel/library/model/numbering.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"

namespace runel {

namespace link {

// The limit counts bytes, not characters, and a URL of exactly kMaxUrlLength bytes still passes.
// Nothing else about the syntax is checked.
MessageResult<SharedString> check_url(SharedString url) {
  if (url.view().size() > kMaxUrlLength) return Err(SharedString("URL is too long"));
  if (url.view().empty()) return Err(SharedString("URL must not be empty"));
  return url;
}

// Drops the scheme where the rest reads better alone: "tel:123" gives "123". The match is
// case-sensitive, so "TEL:123" stays whole, and a bare "tel:" gives an empty text. The result is a
// view into the argument's storage, which has to outlive it.
std::string_view display_text(std::string_view url) {
  if (url.size() > 6 && url.starts_with("mailto:")) return url.substr(7);
  if (url.size() >= 4 && url.starts_with("tel:")) return url.substr(4);
  return url;
}

HintedResult<Destination> destination_from_value(Value value) {
  if (Reflect<Str>::castable(value)) {
    SharedString text = RUNEL_TRY(FromValue<Str>::from_value(std::move(value)));
    auto url = check_url(std::move(text));
    // check_url reports a plain message, which is wrapped here because value casts return hinted
    // errors.
    if (url.is_err()) return Err(HintedString(url.release_error()));
    return Destination::url(url.release_value());
  }
  if (value.kind() == ValueKind::Dict) return Destination::position(RUNEL_TRY(PagedPosition::from_value(std::move(value))));
  if (Reflect<Location>::castable(value)) return Destination::location(RUNEL_TRY(FromValue<Location>::from_value(std::move(value))));
  // Lists the accepted types so that the error can name them; labels are absent because
  // LinkTarget::from_value handles those itself.
  CastInfo expected = CastInfo::type(types::str) + CastInfo::type(types::dictionary) + CastInfo::type(types::location);
  return Err(expected.error(value));
}

Value destination_into_value(const Destination& dest) {
  switch (dest.kind()) {
    case Destination::Kind::Url: return Value(Str(std::get<SharedString>(dest.value)));
    case Destination::Kind::Position: return std::get<PagedPosition>(dest.value).into_value();
    case Destination::Kind::Location: return IntoValue<Location>::into_value(std::get<Location>(dest.value));
  }
  return Value();
}

}  // namespace link

namespace {

// The localized term, in the styles' language and region.
std::string term(StyleChain styles, std::string_view key) {
  return std::string(localized_str(TextElem::get_lang(styles), TextElem::get_region(styles), key));
}

// "page" and the page number at the location, in the page numbering in force there.
SourceResult<std::string> page_text(Location location, Engine& engine, StyleChain styles, Span span) {
  // Without a page numbering at the location, the pattern "1" is used, so the third page reads as
  // the localized term followed by "3". The term comes from the given styles, not from those at
  // the location.
  std::optional<Numbering> numbering = record_introspection(engine, PageNumberingIntrospection{{location, span}});
  Content number = RUNEL_TRY(Counter(CounterKey::page())
                                 .display_at(engine, location, styles, numbering.value_or(Numbering::pattern(Str("1"))),
                                             span));
  return term(styles, "page") + " " + std::string(plain_text(number).view());
}

}  // namespace

// URLs and positions are described from their own data. Only a location needs the engine, to find
// the element there and display its counter.
SourceResult<SharedString> Destination::alt_text(Engine& engine, StyleChain styles, Span span) const {
  switch (kind()) {
    case Destination::Kind::Url: {
      std::string_view url = std::get<SharedString>(value).view();
      if (url.size() > 6 && url.starts_with("mailto:"))
        return SharedString(term(styles, "email") + " " + std::string(url.substr(7)));
      if (url.size() >= 4 && url.starts_with("tel:"))
        return SharedString(term(styles, "telephone") + " " + std::string(url.substr(4)));
      return SharedString(url);
    }
    case Destination::Kind::Position:
      // A position states its page itself, so neither the page counter nor the page numbering is
      // consulted.
      return SharedString(term(styles, "page") + " " +
                          std::to_string(std::get<PagedPosition>(value).page.get()));
    case Destination::Kind::Location: break;
  }
  Location location = std::get<Location>(value);
  std::optional<Content> elem =
      record_introspection(engine, QueryFirstIntrospection{{Selector::location(location), span}});
  // Null both when nothing is found at the location and when the element can't be referenced;
  // either way the page is the only description left.
  const RefableImpl* refable = elem ? capability_table<RefableImpl>(*elem) : nullptr;
  if (!refable) return SharedString(RUNEL_TRY(page_text(location, engine, styles, span)));
  std::string supplement(plain_text(refable->supplement(*elem)).view());
  // A numbered element gives supplement and number, such as "Section 2.1". Without a numbering the
  // page takes the number's place after a comma, as in "Section, page 4".
  if (std::optional<Numbering> numbering = refable->numbering(*elem)) {
    Content number =
        RUNEL_TRY(refable->counter(*elem).display_at(engine, location, styles, numbering->trimmed(), span));
    return SharedString(supplement + " " + std::string(plain_text(number).view()));
  }
  return SharedString(supplement + ", " + RUNEL_TRY(page_text(location, engine, styles, span)));
}

Content Content::linked(const Destination& dest, std::optional<SharedString> alt) && {
  // Read the span before the content is moved into the marker, which then takes it over.
  Span span = m_span;
  return pack(LinkMarker{std::move(*this), std::move(alt)})
      .spanned(span)
      .styled_with_property(LinkElem::set_current(dest));
}

HintedResult<LinkTarget> LinkTarget::from_value(Value value) {
  if (value.kind() == ValueKind::Label) return LinkTarget{value.as<Label>()};
  // Tests the same kinds as destination_from_value, so a value of another kind falls through to
  // the error below, which also lists labels.
  if (Reflect<Str>::castable(value) || value.kind() == ValueKind::Dict || Reflect<Location>::castable(value))
    return LinkTarget{RUNEL_TRY(link::destination_from_value(std::move(value)))};
  CastInfo expected = CastInfo::type(types::str) + CastInfo::type(types::dictionary) +
                      CastInfo::type(types::location) + CastInfo::type(types::label);
  return Err(expected.error(value));
}

Value LinkTarget::into_value() const {
  if (const Label* label = std::get_if<Label>(&value)) return Value(*label);
  return link::destination_into_value(std::get<Destination>(value));
}

void LinkTarget::hash(StableHasher& h) const {
  // Writing the index first keeps a label and a destination apart even if their own hashes write
  // the same bytes.
  h.write_u64(value.index());
  if (const Label* label = std::get_if<Label>(&value)) {
    label->hash(h);
    return;
  }
  std::get<Destination>(value).hash(h);
}

std::string LinkTarget::debug() const {
  if (const Label* label = std::get_if<Label>(&value)) return label->debug();
  return std::get<Destination>(value).debug();
}

Value IntoValue<LinkTarget>::into_value(const LinkTarget& target) { return target.into_value(); }

SourceResult<Destination> LinkTarget::resolve_early(Engine& engine, Span span) const {
  // A destination needs no lookup; only a label goes through introspection, and a failed lookup is
  // reported at the given span.
  if (const Destination* dest = std::get_if<Destination>(&value)) return *dest;
  MessageResult<Content> found = record_introspection(engine, QueryLabelIntrospection{std::get<Label>(value), span});
  if (found.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, found.error().view())});
  std::optional<Location> location = found->header().location;
  if (!location) return Err(diag::internal_error("labelled element without location").into_diagnostics(span));
  return Destination::location(*location);
}

SourceResult<Content> LinkElem::construct(Engine&, Args& args) {
  // Both arguments are positional, so the destination has to be taken before the body is searched
  // for.
  Spanned<Value> given = RUNEL_TRY(args.expect_positional<Spanned<Value>>("destination"));
  HintedResult<LinkTarget> target = LinkTarget::from_value(std::move(given.v));
  // Only the value was moved out of given; its span is still there to point the error at the
  // argument.
  if (target.is_err()) return Err(target.error().into_diagnostics(given.span));
  std::optional<Content> body = RUNEL_TRY(args.find_positional<Content>());
  if (!body) {
    // Only a URL can stand for its own text.
    const Destination* dest = std::get_if<Destination>(&target->value);
    if (!dest || dest->kind() != Destination::Kind::Url)
      return Err(Diagnostics{args.missing_argument("body")});
    // Copies the view into a string of its own, which has to happen before the target it points
    // into is released below.
    body = TextElem::packed(SharedString(link::display_text(std::get<SharedString>(dest->value).view())));
  }
  return pack(LinkElem{target.release_value(), std::move(*body)});
}

}  // namespace runel
