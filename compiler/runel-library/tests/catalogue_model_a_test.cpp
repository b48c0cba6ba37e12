// The document model's elements (bibliography, citations, lists, figures, footnotes, headings,
// links, documents): their descriptors, scopes and the casts and defaults of their fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/layout/align.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/divider.gen.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/model/bibliography.h"
#include "runel/library/model/enum.h"
#include "runel/library/text/text_elem.h"

#include "native_call.h"

namespace runel {
namespace catalogue_model_a_test {

using test_support::field_named;

using test_support::item_span;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;
using test_support::s;


// The field's default, as the language writes it.
std::string default_of(const ContentVtable& element, std::string_view name) {
  // The text is source syntax, so a string default comes back with its quotes: the bibliography's
  // style reads "\"ieee\"", not "ieee". Expected values in the tables have to be written the same
  // way.
  return field_named(element, name).default_().repr().str();
}

// The message of a failed cast, the description in the mismatch included.
template <class T>
std::string cast_message(Value v) {
  // The value is moved into the cast, so the caller's copy is spent. A cast that succeeds yields
  // "(ok)" instead of an empty string, which makes an unexpected success readable in the failed
  // comparison.
  auto cast = from_value<T>(std::move(v));
  return cast.is_err() ? cast.error().message().str() : "(ok)";
}

// Adds two shortcuts to the engine fixture: one runs an element's constructor with a list of
// arguments, the other reads a field back as source text. Tests create it as a local variable, so
// they stay plain TEST cases.
struct Fixture : test_support::EngineFixture {
  // Goes through the vtable's own constructor, so argument parsing and casts run as they do for a
  // call in the language. Errors come back in the result with a span: item_span(i) for the
  // argument at index i, kCall for the call as a whole. Tests that expect success call value() on
  // the result directly.
  SourceResult<Content> construct(const ContentVtable& element, std::vector<test_support::Item> items) {
    Args args = make_args(std::move(items));
    return element.construct(engine, args);
  }
  // The field as the instance has it, "(unset)" where it has none.
  static std::string own(const Content& content, std::string_view name) {
    // This read stops at the instance and does not fall back to styles or defaults. That separates
    // a field explicitly set to none, which reads "none", from one left out, which reads
    // "(unset)". Use get_with_styles where the fallback is wanted.
    std::optional<Value> v = field_named(content.vtable(), name).get(content);
    return v ? v->repr().str() : "(unset)";
  }
};

// Pins the public shape of each element in the table. A change to a field, its position, its flags
// or a capability has to be made in the matching row as well.
TEST(ModelACatalogue, DescriptorsListTheFieldsAndCapabilities) {
  using C = Capability;
  // The letters after a field name are the notation that catalogue_fields produces, so they are
  // part of the string being compared. Fields without letters are listed by their bare name.
  struct Row {
    // Rows refer to the vtable in place and do not copy it. Elements are told apart by the address
    // of their vtable, as the scope test below relies on.
    const ContentVtable& element;
    const char* name;
    const char* title;
    std::vector<std::string> fields;
    std::vector<Capability> capabilities;
    bool local_name;
  };
  const Row rows[] = {
      {BibliographyElem::vtable(), "bibliography", "Bibliography",
       {"sources PR", "title", "full", "style", "target", "group"},
       {C::Locatable, C::ShowSet, C::Synthesize}, true},
      {CslIndentElem::vtable(), "csl-indent", "Csl Indent", {"body PR"}, {}, false},
      {CslLightElem::vtable(), "csl-light", "Csl Light", {"body PR"}, {}, false},
      {CiteElem::vtable(), "cite", "Cite", {"key PR", "supplement", "form", "style"},
       {C::Locatable, C::Synthesize}, false},
      {CiteGroup::vtable(), "cite-group", "Cite Group", {"children PR"}, {C::Locatable}, false},
      {DividerElem::vtable(), "divider", "Divider", {}, {C::ShowSet}, false},
      {DocumentElem::vtable(), "document", "Document",
       {"path PR", "format", "title", "author", "description", "keywords", "date", "body PR"},
       {C::Locatable, C::ShowSet}, false},
      {EnumElem::vtable(), "enum", "Numbered List",
       {"tight", "numbering", "start", "full", "reversed", "indent", "body-indent", "spacing", "number-align",
        "children PVR"},
       {C::Locatable, C::LocationNeeded}, false},
      {EnumItem::vtable(), "item", "Numbered List Item", {"number PS", "body PR"}, {C::LocationNeeded}, false},
      {FigureCaption::vtable(), "caption", "Caption",
       {"position", "separator", "body PR", "kind Y", "supplement Y", "numbering Y", "counter Y"},
       {C::Locatable, C::LocationNeeded, C::Synthesize}, false},
      {FigureElem::vtable(), "figure", "Figure",
       {"body PR", "alt", "placement", "scope", "caption", "kind", "supplement", "numbering", "gap", "outlined",
        "counter Y"},
       {C::Locatable, C::LocationNeeded, C::ShowSet, C::Synthesize, C::Count, C::Refable, C::Outlinable}, false},
      {FootnoteContainer::vtable(), "footnote-container", "Footnote Container", {}, {C::Locatable}, false},
      {FootnoteElem::vtable(), "footnote", "Footnote", {"numbering", "body PR"},
       {C::Locatable, C::LocationNeeded, C::Count}, false},
      {FootnoteEntry::vtable(), "entry", "Footnote Entry", {"note PR", "separator", "clearance", "gap", "indent"},
       {C::Locatable, C::LocationNeeded, C::ShowSet}, false},
      {FootnoteMarker::vtable(), "footnote-marker", "Footnote Marker", {}, {C::Locatable}, false},
      {HeadingElem::vtable(), "heading", "Heading",
       {"level", "depth", "offset", "numbering", "supplement", "outlined", "bookmarked", "hanging-indent", "body PR"},
       {C::Locatable, C::LocationNeeded, C::ShowSet, C::Synthesize, C::Count, C::Refable, C::Outlinable}, true},
      {DirectLinkElem::vtable(), "direct-link", "Direct Link", {}, {}, false},
      {LinkElem::vtable(), "link", "Link", {"dest PR", "body PR"}, {C::Locatable}, false},
      {LinkMarker::vtable(), "link-marker", "Link Marker", {}, {C::LocationNeeded}, false},
  };
  for (const Row& row : rows) {
    // The expectations sit on the same lines for every row, so the trace is what tells a reader
    // which element failed.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.element.name, row.name);
    EXPECT_EQ(row.element.title, row.title);
    // Vectors compare element by element, so the order of the fields matters as much as their
    // names. The capabilities on the next line are held to the same rule.
    EXPECT_EQ(test_support::catalogue_fields(row.element), row.fields);
    EXPECT_EQ(test_support::capabilities_of(row.element), row.capabilities);
    // Only the presence of the hook is checked, not the text it gives. In this table the
    // bibliography and the heading have one; the figure does not.
    EXPECT_EQ(row.element.local_name != nullptr, row.local_name);
  }
}

TEST(ModelACatalogue, LibraryOnlyElementsCannotBeConstructed) {
  Fixture f;
  // Both elements are called without arguments, so the error cannot stem from a bad argument. It
  // is reported on the call itself.
  for (const ContentVtable* element : {&DirectLinkElem::vtable(), &LinkMarker::vtable()}) {
    SCOPED_TRACE(std::string(element->name));
    test_support::expect_one_error(f.construct(*element, {}), "cannot be constructed manually", kCall);
  }
  // The footnote's helpers for the HTML target take no arguments but can be made.
  EXPECT_TRUE(f.construct(FootnoteContainer::vtable(), {}).is_ok());
  EXPECT_TRUE(f.construct(FootnoteMarker::vtable(), {}).is_ok());
}

// An element's parts are reached through its scope, as in enum.item. Each row names the owner, the
// binding and the element that the binding must lead to.
TEST(ModelACatalogue, ScopesBindTheElementParts) {
  struct Row {
    const ContentVtable& owner;
    const char* name;
    const ContentVtable& part;
  };
  const Row rows[] = {
      {EnumElem::vtable(), "item", EnumItem::vtable()},
      {FigureElem::vtable(), "caption", FigureCaption::vtable()},
      {FootnoteElem::vtable(), "entry", FootnoteEntry::vtable()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The lookup gives a null pointer for a name that is not bound. The assertion has to come
    // before the dereference, and since it returns from the whole test, later rows are skipped
    // once one binding is missing.
    const Binding* binding = Element(row.owner).scope().get(row.name);
    ASSERT_NE(binding, nullptr);
    // The binding holds an ordinary value, so it takes two steps to reach the element: cast the
    // value to a function, then ask the function for its element, which is optional because native
    // functions also exist.
    auto func = from_value<Func>(binding->value());
    ASSERT_TRUE(func.is_ok());
    ASSERT_TRUE(func.value().element().has_value());
    // Comparing addresses proves that it is the very same element, not merely one with an equal
    // name. Short names such as "item" or "entry" would be weak evidence on their own.
    EXPECT_EQ(&func.value().element()->vtable(), &row.part);
  }
  // The counterpart to the rows above: "entry" belongs to the footnote's scope, and asking the
  // heading for it must give null.
  EXPECT_EQ(Element(HeadingElem::vtable()).scope().get("entry"), nullptr);
}

// ---- Defaults and accepted values -----------------------------------------------------------------

TEST(ModelACatalogue, DefaultsReadAsTheLanguageWritesThem) {
  // The expected text is source syntax as produced by default_of, so quotes, units and parentheses
  // count.
  struct Row {
    const ContentVtable& element;
    const char* field;
    const char* expected;
  };
  // Some defaults print differently from how a user might type them. The footnote separator's
  // length is a relative one and shows both parts, "30% + 0pt", and an empty author list is "()",
  // not none.
  const Row rows[] = {
      {BibliographyElem::vtable(), "title", "auto"},
      {BibliographyElem::vtable(), "full", "false"},
      {BibliographyElem::vtable(), "style", "\"ieee\""},
      {BibliographyElem::vtable(), "target", "auto"},
      {BibliographyElem::vtable(), "group", "auto"},
      {CiteElem::vtable(), "supplement", "none"},
      {CiteElem::vtable(), "form", "\"normal\""},
      {CiteElem::vtable(), "style", "auto"},
      {DocumentElem::vtable(), "format", "auto"},
      {DocumentElem::vtable(), "title", "none"},
      {DocumentElem::vtable(), "author", "()"},
      {DocumentElem::vtable(), "date", "auto"},
      {EnumElem::vtable(), "tight", "true"},
      {EnumElem::vtable(), "numbering", "\"1.\""},
      {EnumElem::vtable(), "start", "auto"},
      {EnumElem::vtable(), "indent", "0pt"},
      {EnumElem::vtable(), "body-indent", "0.5em"},
      {EnumElem::vtable(), "spacing", "auto"},
      {EnumElem::vtable(), "number-align", "end"},
      {EnumItem::vtable(), "number", "auto"},
      {FigureCaption::vtable(), "position", "bottom"},
      {FigureCaption::vtable(), "separator", "auto"},
      {FigureElem::vtable(), "alt", "none"},
      {FigureElem::vtable(), "placement", "none"},
      {FigureElem::vtable(), "scope", "\"column\""},
      {FigureElem::vtable(), "caption", "none"},
      {FootnoteEntry::vtable(), "separator", "line(length: 30% + 0pt, stroke: 0.05em)"},
      {FigureElem::vtable(), "kind", "auto"},
      {FigureElem::vtable(), "supplement", "auto"},
      {FigureElem::vtable(), "numbering", "\"1\""},
      {FigureElem::vtable(), "gap", "0.65em"},
      {FigureElem::vtable(), "outlined", "true"},
      {FootnoteElem::vtable(), "numbering", "\"1\""},
      {FootnoteEntry::vtable(), "clearance", "1em"},
      {FootnoteEntry::vtable(), "gap", "0.5em"},
      {FootnoteEntry::vtable(), "indent", "1em"},
      {HeadingElem::vtable(), "level", "auto"},
      {HeadingElem::vtable(), "depth", "1"},
      {HeadingElem::vtable(), "offset", "0"},
      {HeadingElem::vtable(), "numbering", "none"},
      {HeadingElem::vtable(), "supplement", "auto"},
      {HeadingElem::vtable(), "outlined", "true"},
      {HeadingElem::vtable(), "bookmarked", "auto"},
      {HeadingElem::vtable(), "hanging-indent", "auto"},
  };
  for (const Row& row : rows) {
    // Field names such as "numbering" and "supplement" occur under several elements, so the trace
    // joins element and field, for example "figure.numbering".
    SCOPED_TRACE(std::string(row.element.name) + "." + row.field);
    EXPECT_EQ(default_of(row.element, row.field), row.expected);
  }
}

// The order of the alternatives in a message follows the order in the field's cast description.
// Reordering that description changes what users read, even when the accepted values stay the
// same.
TEST(ModelACatalogue, MismatchesListTheAlternativesInOrder) {
  struct Row {
    const ContentVtable& element;
    const char* field;
    const char* expected;
  };
  const Row rows[] = {
      {BibliographyElem::vtable(), "group", "expected string, auto, or none, found integer"},
      {BibliographyElem::vtable(), "title", "expected content, none, or auto, found integer"},
      {BibliographyElem::vtable(), "target", "expected label, function, location, selector, or auto, found integer"},
      {CiteElem::vtable(), "supplement", "expected content or none, found integer"},
      {DocumentElem::vtable(), "format", "expected \"html\", \"pdf\", \"png\", \"svg\", or auto, found integer"},
      {DocumentElem::vtable(), "date", "expected datetime, none, or auto, found integer"},
      {EnumElem::vtable(), "start", "expected integer or auto, found string"},
      {EnumItem::vtable(), "number", "expected integer or auto, found string"},
      {EnumElem::vtable(), "children", "expected array or content, found integer"},
      {FigureElem::vtable(), "placement", "expected alignment, auto, or none, found integer"},
      {FigureElem::vtable(), "kind", "expected function, string, or auto, found integer"},
      {FigureElem::vtable(), "supplement", "expected content, function, none, or auto, found integer"},
      {FigureElem::vtable(), "numbering", "expected string, function, or none, found integer"},
      {FootnoteElem::vtable(), "body", "expected content or label, found integer"},
      {HeadingElem::vtable(), "level", "expected integer or auto, found string"},
      {HeadingElem::vtable(), "hanging-indent", "expected length or auto, found integer"},
      {LinkElem::vtable(), "dest", "expected string, dictionary, location, or label, found integer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.element.name) + "." + row.field);
    // The offending value is derived from the expected message. Fields that accept integers need a
    // string to fail, so "expected integer or auto, found string" gets "x"; the other rows get the
    // integer 3.
    Value found = std::string_view(row.expected).ends_with("found string") ? s("x") : Value(int64_t{3});
    // The message is built from the field's description alone; no cast is run and no element is
    // constructed. What the casts really accept is covered by the construction tests further down.
    EXPECT_EQ(field_named(row.element, row.field).input().error(found).message().str(), row.expected);
  }
  // A bibliography always has a style; a citation may leave it to the bibliography.
  auto last_of = [](const CastInfo& info) { return info.members().back(); };
  // The bibliography's alternatives end with the last archived style name, so auto is not offered
  // after it. The citation's list ends with the auto type instead.
  EXPECT_EQ(last_of(field_named(BibliographyElem::vtable(), "style").input()).value(), s("turabian-fullnote-8"));
  EXPECT_EQ(last_of(field_named(CiteElem::vtable(), "style").input()), CastInfo::type(types::auto_));
}

// Covers the difference between a value that was given, one that was left out, and the default
// that a left-out field resolves to.
TEST(ModelACatalogue, ConstructedFieldsReadBackAsGiven) {
  Fixture f;
  // Passing none is a setting in its own right. The supplement must therefore read "none" from the
  // instance, although its default is auto.
  Content heading = f.construct(HeadingElem::vtable(), {named("supplement", Value::none()), pos(s("Intro"))}).value();
  EXPECT_EQ(Fixture::own(heading, "supplement"), "none");
  EXPECT_EQ(Fixture::own(heading, "numbering"), "(unset)");
  // With an empty style chain nothing overrides the field, so the result is the default: none
  // here, while the instance itself still has nothing set.
  EXPECT_EQ(field_named(HeadingElem::vtable(), "numbering").get_with_styles(heading, StyleChain())->repr().str(), "none");

  // A footnote's body may be a label in place of content. It is kept as a label and reads back in
  // angle brackets, not turned into text.
  Content note = f.construct(FootnoteElem::vtable(), {pos(Value(Label::from_name("fn")))}).value();
  EXPECT_EQ(Fixture::own(note, "body"), "<fn>");

  // The two positional arguments are taken in field order, so "a.pdf" becomes the path and "body"
  // the content. The named arguments between them do not affect that.
  Content document =
      f.construct(DocumentElem::vtable(),
                  {pos(s("a.pdf")), named("author", s("Ada")), named("date", Value::none()), pos(s("body"))})
          .value();
  // A single author is folded into an array of one. The trailing comma is how the language writes
  // such an array, since plain parentheses would only group the string.
  EXPECT_EQ(Fixture::own(document, "author"), "(\"Ada\",)");
  // The date's default is auto, so an explicit none has to survive as a separate value.
  EXPECT_EQ(Fixture::own(document, "date"), "none");
  EXPECT_EQ(Fixture::own(document, "keywords"), "(unset)");
  EXPECT_EQ(field_named(DocumentElem::vtable(), "keywords").get_with_styles(document, StyleChain())->repr().str(), "()");

  Content figure = f.construct(FigureElem::vtable(), {pos(s("x")), named("placement", Value::auto_())}).value();
  EXPECT_EQ(Fixture::own(figure, "placement"), "auto");
  // Construction leaves the counter unset, even though the element declares the field. Code that
  // reads it from a freshly made figure must handle its absence.
  EXPECT_EQ(Fixture::own(figure, "counter"), "(unset)");
}

// Checks that a figure stores its caption as a caption element whatever was passed: plain content
// is wrapped, and an existing caption element is taken over.
TEST(ModelACatalogue, FigureCaptionsAreCaptionElements) {
  Fixture f;
  Content figure = f.construct(FigureElem::vtable(), {pos(s("x")), named("caption", s("A cat"))}).value();
  const auto& caption = unpack<FigureElem>(figure).caption;
  // Two levels have to be tested before use. The outer one tells whether the field was set at all,
  // the inner one whether it was set to something other than none. The accesses below go through
  // both.
  ASSERT_TRUE(caption && *caption);
  const Content& wrapped = (*caption)->content();
  EXPECT_EQ(&wrapped.vtable(), &FigureCaption::vtable());
  // The string "A cat" became text content and then the body of the new caption, so one argument
  // passes through two conversions.
  EXPECT_EQ(unpack<FigureCaption>(wrapped).body, TextElem::packed("A cat"));
  // Wrapping sets only the body. The position stays open on the instance, so it resolves through
  // the styles and, with none, falls back to bottom.
  EXPECT_EQ(Fixture::own(wrapped, "position"), "(unset)");
  EXPECT_EQ(field_named(FigureCaption::vtable(), "position").get_with_styles(wrapped, StyleChain())->repr().str(), "bottom");

  // A caption element is kept as it is, settings included.
  Content given = f.construct(FigureCaption::vtable(), {named("position", into_value(Alignment(VAlignment::Top))), pos(s("c"))})
                      .value();
  Content other = f.construct(FigureElem::vtable(), {pos(s("x")), named("caption", Value(given))}).value();
  // The figure must hold the same node, not an equal copy or a caption nested in another caption.
  // Otherwise the position set on it could be lost.
  EXPECT_TRUE((*unpack<FigureElem>(other).caption)->content().ptr_eq(given));
  EXPECT_EQ(Fixture::own(given, "position"), "top");
  // Horizon is a valid vertical alignment but no place for a caption, so the field narrows the
  // type. The error points at index 0, the position argument, not at the call.
  test_support::expect_one_error(
      f.construct(FigureCaption::vtable(), {named("position", into_value(Alignment(VAlignment::Horizon))), pos(s("c"))}),
      "expected `top` or `bottom`, found horizon", item_span(0));
}

// The lower bounds differ per field: level and depth start at one, while offset may be zero, which
// is also its default.
TEST(ModelACatalogue, IntegerFieldsCheckTheirRange) {
  struct Row {
    const char* name;
    std::vector<test_support::Item> items;
    const char* message;
    // Index of the argument the error must point at, counted over named and positional items
    // together in the order given.
    size_t item;
  };
  const Row rows[] = {
      {"level 0", {named("level", Value(int64_t{0})), pos(s("x"))}, "number must be positive", 0},
      {"depth 0", {named("depth", Value(int64_t{0})), pos(s("x"))}, "number must be positive", 0},
      {"offset -1", {named("offset", Value(int64_t{-1})), pos(s("x"))}, "number must be at least zero", 0},
  };
  Fixture f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row is const, so its items are copied into the by-value parameter and the table stays
    // intact.
    test_support::expect_one_error(f.construct(HeadingElem::vtable(), row.items), row.message, item_span(row.item));
  }
  // A value in range is stored as given and reads back as a plain integer.
  Content heading = f.construct(HeadingElem::vtable(), {named("level", Value(int64_t{2})), pos(s("x"))}).value();
  EXPECT_EQ(Fixture::own(heading, "level"), "2");
}

// A kind is either an element function or a free name. Although the description says "function", a
// function that stands for no element is refused.
TEST(ModelACatalogue, FigureKindsAreElementsOrNames) {
  Fixture f;
  // Any element function will do as a kind here, so the figure's own stands in and no further
  // element has to be included.
  Value table = Value(Func::from(Element(FigureElem::vtable())));
  Content by_element = f.construct(FigureElem::vtable(), {pos(s("x")), named("kind", table)}).value();
  // Compared as values, not as text, which shows that the same function comes back and not just
  // one that prints alike.
  EXPECT_EQ(field_named(FigureElem::vtable(), "kind").get(by_element), table);
  Content by_name = f.construct(FigureElem::vtable(), {pos(s("x")), named("kind", s("diagram"))}).value();
  EXPECT_EQ(Fixture::own(by_name, "kind"), "\"diagram\"");

  // A native function has the right type but no element behind it, so it passes the type check and
  // fails on the later one. Kind is the second argument, hence index 1.
  NativeFuncData record = test_support::bare_native("helper");
  test_support::expect_one_error(
      f.construct(FigureElem::vtable(), {pos(s("x")), named("kind", Value(Func::native(record)))}),
      "expected element", item_span(1));
}

TEST(ModelACatalogue, SupplementsAreContentFunctionsOrNone) {
  Fixture f;
  NativeFuncData record = test_support::bare_native("word");
  struct Row {
    const char* name;
    Value given;
    const char* expected;
  };
  // The string is cast to content and therefore prints in brackets, "[Fig.]". The function is not
  // called on construction; it is stored and prints as its name. None and auto stay distinct.
  const Row rows[] = {
      {"content", s("Fig."), "[Fig.]"},
      {"function", Value(Func::native(record)), "word"},
      {"none", Value::none(), "none"},
      {"auto", Value::auto_(), "auto"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Content heading = f.construct(HeadingElem::vtable(), {named("supplement", row.given), pos(s("x"))}).value();
    EXPECT_EQ(Fixture::own(heading, "supplement"), row.expected);
  }
}

// ---- Numbered list items --------------------------------------------------------------------------

TEST(ModelAEnumItem, ContentAndPairsBecomeItems) {
  Content body = TextElem::packed("x");
  // Built directly with pack, without the constructor, so the cast receives an item that already
  // has a number.
  Content numbered = pack(EnumItem{Smart<uint64_t>::custom(7), body});
  struct Row {
    const char* name;
    Value input;
    // Three states are needed: nullopt when no number was given, auto when it was given as auto,
    // and a custom number. Merging the first two would hide whether the user set the field.
    std::optional<Smart<uint64_t>> number;
  };
  // Each input must end with the same body "x", so a single comparison serves the whole table.
  // Only the number varies: the pair (3, x) gives 3, the existing item keeps its 7, and bare
  // content has none.
  const Row rows[] = {
      {"content", Value(body), std::nullopt},
      {"string", s("x"), std::nullopt},
      {"an item stays itself", Value(numbered), Smart<uint64_t>::custom(7)},
      {"number and body", test_support::arr({Value(int64_t{3}), Value(body)}), Smart<uint64_t>::custom(3)},
      {"auto and body", test_support::arr({Value::auto_(), Value(body)}), Smart<uint64_t>::auto_()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto item = from_value<EnumItem>(row.input);
    ASSERT_TRUE(item.is_ok());
    EXPECT_EQ(item.value().number, row.number);
    EXPECT_EQ(item.value().body, body);
  }
}

TEST(ModelAEnumItem, NumbersBeyondTheIntegersReadAsFloats) {
  // Both fields take the same kind of number, so their descriptions must be equal; otherwise the
  // same mistake would be reported in two ways.
  EXPECT_EQ(field_named(EnumElem::vtable(), "start").input(), field_named(EnumItem::vtable(), "number").input());
  // Numbers are stored as unsigned 64-bit, while the language's integers are signed. UINT64_MAX is
  // 18446744073709551615, above the signed maximum of 9223372036854775807, so it must turn into a
  // float and not wrap around to -1.
  Content item = pack(EnumItem{Smart<uint64_t>::custom(UINT64_MAX), Content::empty()});
  EXPECT_EQ(field_named(EnumItem::vtable(), "number").get(item)->kind(), ValueKind::Float);
}

TEST(ModelAEnumItem, MalformedItemsFail) {
  struct Row {
    const char* name;
    Value input;
    const char* message;
  };
  // Apart from the field at fault, the pairs are valid, so each message has one cause. In the case
  // of three entries the second one is no content either, which shows that the length is checked
  // before the body is cast.
  const Row rows[] = {
      {"three entries", test_support::ints({1, 2, 3}), "array must contain exactly two entries"},
      {"one entry", test_support::ints({1}), "array must contain exactly two entries"},
      {"negative number", test_support::arr({Value(int64_t{-1}), s("x")}), "number must be at least zero"},
      {"bad number", test_support::arr({s("a"), s("x")}), "expected integer or auto, found string"},
      {"bad body", test_support::arr({Value(int64_t{1}), Value(int64_t{2})}), "expected content, found integer"},
      {"other value", Value(int64_t{1}), "expected array or content, found integer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A cast outside a call has no argument to point at, so the plain message is compared and no
    // span.
    EXPECT_EQ(cast_message<EnumItem>(row.input), row.message);
  }
}

TEST(ModelAEnumItem, ListChildrenAreCastToItems) {
  Fixture f;
  // An item given as an item is kept as it is, label included.
  Content labelled = pack(EnumItem{Smart<uint64_t>::custom(7), TextElem::packed("c")}).labelled(Label::from_name("c"));
  // Three forms are mixed in one call: bare content, a number with a body, and a finished item.
  // The variadic children each go through the item cast and keep their order.
  Content list = f.construct(EnumElem::vtable(), {pos(s("a")), pos(test_support::arr({Value(int64_t{5}), s("b")})),
                                                  pos(Value(labelled))})
                     .value();
  const EnumElem& elem = unpack<EnumElem>(list);
  // Must hold before the indexed reads below, which would otherwise run past the end.
  ASSERT_EQ(elem.children.size(), 3u);
  // A bare child has no number of its own; it is not filled in with a counted value at this stage.
  EXPECT_FALSE(elem.children[0]->number.has_value());
  EXPECT_EQ(elem.children[1]->number, Smart<uint64_t>::custom(5));
  // The same box means that the node is shared and not rebuilt. The label lives in the node's
  // header, so unpacking the item into a new one would drop it.
  EXPECT_EQ(elem.children[2].content().raw_box(), labelled.raw_box());
  EXPECT_EQ(elem.children[2].content().header().label, Label::from_name("c"));
}

// ---- Citation styles ------------------------------------------------------------------------------

TEST(ModelACslSource, NamesListEveryArchivedStyleInOrder) {
  std::span<const CslStyleName> names = csl_style_names();
  // Asserted first because front() and back() need a list that is not empty. A changed style
  // archive shows up here and in the member count below.
  ASSERT_EQ(names.size(), 93u);
  EXPECT_EQ(names.front().name, "alphanumeric");
  EXPECT_EQ(names.back().name, "turabian-fullnote-8");
  // Looks up the alias by name so that its index need not be fixed. Reading the entry before it is
  // in range because the first name is "alphanumeric", which leaves "ieee" at index 1 or later.
  for (size_t i = 0; i < names.size(); i++) {
    if (names[i].name != "ieee") continue;
    EXPECT_EQ(names[i].docs, "A short alias of `institute-of-electrical-and-electronics-engineers`");
    // An alias directly follows the full name it abbreviates, and its docs refer to that name,
    // while the full name carries the style's own description.
    EXPECT_EQ(names[i - 1].name, "institute-of-electrical-and-electronics-engineers");
    EXPECT_EQ(names[i - 1].docs, "IEEE Reference Guide version 11.29.2023");
  }
  // The description: the data source types, then every name.
  CastInfo input = Reflect<CslSource>::input();
  // A reference into the description, so the description is held in a named variable that outlives
  // it.
  const std::vector<CastInfo>& members = input.members();
  // 96 is made up of 3 data source types and the 93 style names. The names therefore start at
  // index 3, which the checks below use.
  ASSERT_EQ(members.size(), 96u);
  EXPECT_EQ(members[0], CastInfo::type(types::path));
  EXPECT_EQ(members[3].value(), s("alphanumeric"));
  EXPECT_EQ(members[3].docs(), names[0].docs);
}

// Resolving a name picks a style and may attach a notice. The name that was typed is not kept:
// reading the source back gives the style's preferred short name.
TEST(ModelACslSource, StyleNamesResolveWithDeprecations) {
  struct Row {
    const char* given;
    const char* value;  // what the source reads back as
    const char* notice;
  };
  // The notice depends on the spelling, not on the style. "modern-language-association" reads back
  // as "mla-8" without a notice, whereas typing "mla-8" itself gives one, even though both read
  // back the same.
  const Row rows[] = {
      {"ieee", "\"ieee\"", ""},
      {"institute-of-electrical-and-electronics-engineers", "\"ieee\"", ""},
      {"american-psychological-association", "\"apa\"", ""},
      {"modern-language-association", "\"mla-8\"", ""},
      {"alphanumeric", "\"alphanumeric\"", ""},
      {"chicago-fullnotes", "\"chicago-fullnotes\"",
       "style `\"chicago-fullnotes\"` has been deprecated in favor of `\"chicago-notes\"`"},
      {"mla-8", "\"mla-8\"", "style `\"mla-8\"` has been deprecated in favor of `\"modern-language-association\"`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    auto source = from_value<CslSource>(s(row.given));
    ASSERT_TRUE(source.is_ok());
    // Null when the source holds data instead of a named style, so it is asserted before the
    // fields are read.
    const CslSource::Named* named = source.value().as_named();
    ASSERT_NE(named, nullptr);
    // An absent notice is mapped to the empty string, which lets the table use "" for names that
    // are not deprecated.
    EXPECT_EQ(named->deprecation ? named->deprecation->str() : "", row.notice);
    EXPECT_EQ(into_value(source.value()).repr().str(), row.value);
  }
  // The deprecated name and its replacement must lead to an equal style, so following the advice
  // in the notice does not change the output.
  EXPECT_EQ(from_value<CslSource>(s("chicago-fullnotes")).value().as_named()->style,
            from_value<CslSource>(s("chicago-notes")).value().as_named()->style);
}

TEST(ModelACslSource, PathsAndDataAreSourcesAndUnknownNamesFail) {
  // An extension is what makes a string a path. "a." counts too, although nothing follows its dot,
  // and in "styles/my.style.csl" the additional dot does no harm.
  for (const char* path : {"apa.csl", "styles/my.style.csl", "a."}) {
    SCOPED_TRACE(path);
    auto source = from_value<CslSource>(s(path));
    ASSERT_TRUE(source.is_ok());
    ASSERT_NE(source.value().as_data(), nullptr);
    // The path is kept as written and the cast succeeds without the file being present, so a wrong
    // path is not reported here.
    EXPECT_EQ(into_value<DataSource>(*source.value().as_data()), s(path));
  }
  // Even empty bytes are accepted as data, so the cast looks at the type of the value and not at
  // whether it contains a usable style.
  EXPECT_NE(from_value<CslSource>(Value(Bytes())).value().as_data(), nullptr);
  EXPECT_EQ(cast_message<CslSource>(s("unknown-style")), "unknown style: unknown-style");
  // A leading dot is no extension: ".csl" names a style.
  EXPECT_EQ(cast_message<CslSource>(s(".csl")), "unknown style: .csl");
  // Names are matched with their case, so the capital form of a known style is unknown.
  EXPECT_EQ(cast_message<CslSource>(s("IEEE")), "unknown style: IEEE");
  // Other values are left to the data source, whose message names only its own types.
  EXPECT_EQ(cast_message<CslSource>(Value(int64_t{1})), "expected path, string, or bytes, found integer");
}

// ---- Links ----------------------------------------------------------------------------------------

TEST(ModelALink, AUrlAloneShowsItsText) {
  struct Row {
    const char* url;
    const char* body;
  };
  const Row rows[] = {
      {"https://example.com", "https://example.com"},
      {"mailto:ada@example.com", "ada@example.com"},
      {"tel:+123", "+123"},
      {"mailto:", ""},
      {"tel:", ""},
      // Quotes, parentheses, backslashes, control and right-to-left characters pass untouched.
      {"https://a.org/\"q\"(p)\\b\x07\u202Eend", "https://a.org/\"q\"(p)\\b\x07\u202Eend"},
  };
  Fixture f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    Content link = f.construct(LinkElem::vtable(), {pos(s(row.url))}).value();
    EXPECT_EQ(unpack<LinkElem>(link).body, TextElem::packed(row.body));
    EXPECT_EQ(unpack<LinkElem>(link).dest.into_value(), s(row.url));
  }
  // An explicit body takes precedence over the derived text.
  Content given = f.construct(LinkElem::vtable(), {pos(s("https://a.org")), pos(s("A"))}).value();
  EXPECT_EQ(unpack<LinkElem>(given).body, TextElem::packed("A"));
}

TEST(ModelALink, BadDestinationsFail) {
  struct Row {
    const char* name;
    std::vector<test_support::Item> items;
    const char* message;
    // Missing arguments are reported on the call, as there is no argument to point at. A bad value
    // is reported on the argument itself.
    Span span;
  };
  // A label has no text that could be shown, so the body that is optional for a URL becomes
  // required. For the two length cases the argument has the right type and is refused for its
  // content.
  const Row rows[] = {
      {"no destination", {}, "missing argument: destination", kCall},
      {"label without body", {pos(Value(Label::from_name("intro")))}, "missing argument: body", kCall},
      {"empty URL", {pos(s(""))}, "URL must not be empty", item_span(0)},
      {"long URL", {pos(s(std::string(8001, 'a')))}, "URL is too long", item_span(0)},
      {"integer", {pos(Value(int64_t{1}))}, "expected string, dictionary, location, or label, found integer",
       item_span(0)},
  };
  Fixture f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::expect_one_error(f.construct(LinkElem::vtable(), row.items), row.message, row.span);
  }
  // The limit is inclusive: 8000 characters pass and 8001 fail.
  EXPECT_TRUE(f.construct(LinkElem::vtable(), {pos(s(std::string(8000, 'a')))}).is_ok());
  // The same label as in the failing row, now with a body, which shows that the missing body was
  // the only cause.
  EXPECT_TRUE(f.construct(LinkElem::vtable(), {pos(Value(Label::from_name("intro"))), pos(s("see"))}).is_ok());
}

}  // namespace catalogue_model_a_test
}  // namespace runel
