// The descriptors of the document model's lists, outlines, paragraphs, quotes, references, tables,
// term lists and title, and of the PDF accessibility and attachment elements.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/model/title.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/pdf/attach.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace catalogue_model_b_test {

using test_support::construct_with;
using test_support::dict;
using test_support::field_named;
using test_support::set_with;

using test_support::expect_one_error;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

using Fixture = test_support::EngineFixture;

using C = Capability;

// An absent optional prints as "nothing", which keeps it apart from a field that holds the value
// none and prints as "none". The later checks rely on this: an unset field and a field explicitly
// given none must give different strings.
std::string shown(const std::optional<Value>& value) { return value ? value->repr().str() : "nothing"; }

// Wraps a string as packed text content, for arguments where a test wants content to be passed
// directly rather than cast from a string.
Value text(const char* s) { return Value(TextElem::packed(SharedString(s))); }
Value length(Length l) { return Value(l); }
Value align(Alignment a) { return into_value(a); }

// The failed expectation does not stop the test, so an empty Styles is returned instead of calling
// value() on an error. A caller then carries on with defaults, and its later checks may fail as
// well; the first failure reported is the one to read.
Styles set(const ContentVtable& vtable, std::vector<test_support::Item> items) {
  auto styles = set_with(vtable, std::move(items));
  EXPECT_TRUE(styles.is_ok());
  return styles.is_ok() ? styles.value() : Styles();
}

// The message of a set rule's cast of `value` for the field, or "ok".
std::string cast_message(const ContentVtable& vtable, const char* name, Value value) {
  // A fresh engine for each call keeps the cases in a table independent of one another. Just the
  // first error is reported, so a caller that expects a particular message is also checking which
  // problem is detected first.
  Fixture f;
  auto result = Element(vtable).set(f.engine, make_args({named(name, std::move(value))}));
  if (result.is_ok()) return "ok";
  return result.error()[0].message.str();
}

// The repr of limits read back, spacing before tracking.
constexpr const char* kDefaultSpacingInnerTracking = R"((
  spacing: (min: 66.67% + 0pt, max: 150% + 0pt),
  tracking: (min: -0.01em, max: 0.02em),
))";
// Same layout as the constant above, but with the 50% to 200% spacing of an outer rule in place of
// the default. Both are compared as exact strings, so the line breaks, the two-space indent and
// the trailing commas are part of the expectation.
constexpr const char* kOuterSpacingInnerTracking = R"((
  spacing: (min: 50% + 0pt, max: 200% + 0pt),
  tracking: (min: -0.01em, max: 0.02em),
))";

// One row per element type, compared with its descriptor. A field added, dropped, renamed or moved
// in an element has to be mirrored in its row here, and so does a change to its capabilities.
TEST(ModelBCatalogue, DescriptorsListTheirFieldsAndCapabilities) {
  // The row keeps a reference to the descriptor, not a copy, so what is checked is the object the
  // library itself hands out.
  struct Case {
    const ContentVtable& vtable;
    const char* name;
    const char* title;
    const char* type_name;
    std::vector<std::string> fields;
    std::set<Capability> capabilities;
  };
  // The capital letters after a field's name belong to the string that catalogue_fields must
  // produce, so a changed marker fails the row just as a changed name does. Rows may share a name:
  // the bullet list item and the term list item are both "item".
  const Case cases[] = {
      {ListElem::vtable(), "list", "Bullet List", "ListElem",
       {"tight", "marker", "indent", "body-indent", "spacing", "marker-align", "children PVR"},
       {C::Locatable, C::LocationNeeded}},
      {ListItem::vtable(), "item", "Bullet List Item", "ListItem", {"body PR"}, {C::LocationNeeded}},
      {OutlineElem::vtable(), "outline", "Outline", "OutlineElem", {"title", "target", "depth", "indent"},
       {C::Locatable, C::LocationNeeded, C::ShowSet}},
      {OutlineEntry::vtable(), "entry", "Outline Entry", "OutlineEntry", {"level PR", "element PR", "fill"},
       {C::Locatable, C::LocationNeeded}},
      {PrefixInfo::vtable(), "prefix-info", "Prefix Info", "PrefixInfo", {"key PR"},
       {C::Locatable, C::SelectorExcluded}},
      {ParElem::vtable(), "par", "Paragraph", "ParElem",
       {"leading", "spacing", "justify", "justification-limits", "linebreaks", "first-line-indent",
        "hanging-indent", "body PR"},
       {C::Locatable, C::LocationNeeded}},
      {ParLine::vtable(), "line", "Paragraph Line", "ParLine",
       {"numbering", "number-align", "number-margin", "number-clearance", "numbering-scope"},
       {C::Locatable}},
      {ParLineMarker::vtable(), "par-line-marker", "Par Line Marker", "ParLineMarker", {},
       {C::Locatable, C::SelectorExcluded, C::Count}},
      {ParbreakElem::vtable(), "parbreak", "Paragraph Break", "ParbreakElem", {}, {C::LabelSkipped}},
      {QuoteElem::vtable(), "quote", "Quote", "QuoteElem", {"block", "quotes", "attribution", "body PR"},
       {C::Locatable, C::LocationNeeded, C::ShowSet}},
      {RefElem::vtable(), "ref", "Reference", "RefElem",
       {"target PR", "supplement", "form", "citation Y", "element Y"},
       {C::Locatable, C::LocationNeeded, C::Synthesize}},
      {TableCell::vtable(), "cell", "Table Cell", "TableCell",
       {"body PR", "x", "y", "colspan", "rowspan", "inset", "align", "fill", "stroke", "breakable"},
       {}},
      {TableElem::vtable(), "table", "Table", "TableElem",
       {"columns", "rows", "gutter X", "column-gutter", "row-gutter", "inset", "align", "fill", "stroke",
        "children PVR"},
       {C::Locatable, C::LocationNeeded, C::FigureBody, C::Synthesize}},
      {TableFooter::vtable(), "footer", "Table Footer", "TableFooter", {"repeat", "children PVR"}, {}},
      {TableHLine::vtable(), "hline", "Table Horizontal Line", "TableHLine",
       {"y", "start", "end", "stroke", "position"}, {}},
      {TableHeader::vtable(), "header", "Table Header", "TableHeader", {"repeat", "level", "children PVR"}, {}},
      {TableVLine::vtable(), "vline", "Table Vertical Line", "TableVLine",
       {"x", "start", "end", "stroke", "position"}, {}},
      {TermItem::vtable(), "item", "Term List Item", "TermItem", {"term PR", "description PR"},
       {C::LocationNeeded}},
      {TermsElem::vtable(), "terms", "Term List", "TermsElem",
       {"tight", "separator", "indent", "hanging-indent", "spacing", "children PVR"},
       {C::Locatable, C::LocationNeeded}},
      {TitleElem::vtable(), "title", "Title", "TitleElem", {"body PS"},
       {C::Locatable, C::LocationNeeded, C::ShowSet}},
      {ArtifactElem::vtable(), "artifact", "Artifact", "ArtifactElem", {"kind", "body PR"}, {C::LocationNeeded}},
      {PdfMarkerTag::vtable(), "pdf-marker-tag", "Pdf Marker Tag", "PdfMarkerTag", {"body PR"},
       {C::LocationNeeded}},
      {PdfAttachElem::vtable(), "attach", "Attach", "AttachElem",
       {"path PR", "data PR", "relationship", "mime-type", "description"}, {C::Locatable}},
  };
  for (const Case& c : cases) {
    // The type name labels the failure because the element name is ambiguous here; "item" alone
    // would fit two rows.
    SCOPED_TRACE(c.type_name);
    EXPECT_EQ(c.vtable.name, c.name);
    EXPECT_EQ(c.vtable.title, c.title);
    EXPECT_EQ(c.vtable.type_name, c.type_name);
    // Vectors are compared, so declaration order counts. It also fixes the positions that field_id
    // returns: "first-line-indent" comes sixth in the paragraph's row and has id 5.
    EXPECT_EQ(test_support::catalogue_fields(c.vtable), c.fields);
    // The row's set sorts the capabilities by enum value and drops repeats, so a row may list them
    // in any order. The list from capabilities_of must come back in that sorted order to compare
    // equal.
    EXPECT_EQ(test_support::capabilities_of(c.vtable),
              std::vector<Capability>(c.capabilities.begin(), c.capabilities.end()));
  }
}

TEST(ModelBCatalogue, KeywordsAndLocalNames) {
  // The size is asserted before indexing, since reading past the end of a shorter list would be
  // undefined rather than a plain test failure. The same guard precedes the other keyword checks.
  ASSERT_EQ(OutlineElem::vtable().keywords.size(), 2u);
  EXPECT_EQ(OutlineElem::vtable().keywords[0], "Table of Contents");
  EXPECT_EQ(OutlineElem::vtable().keywords[1], "toc");
  ASSERT_EQ(ParLine::vtable().keywords.size(), 1u);
  EXPECT_EQ(ParLine::vtable().keywords[0], "line numbering");
  ASSERT_EQ(PdfAttachElem::vtable().keywords.size(), 1u);
  EXPECT_EQ(PdfAttachElem::vtable().keywords[0], "embed");
  // What matters here is whether a local name is present at all: outlines and tables have one,
  // paragraphs and lists have none. The names themselves are not compared.
  EXPECT_NE(OutlineElem::vtable().local_name, nullptr);
  EXPECT_NE(TableElem::vtable().local_name, nullptr);
  EXPECT_EQ(ParElem::vtable().local_name, nullptr);
  EXPECT_EQ(ListElem::vtable().local_name, nullptr);
}

TEST(ModelBCatalogue, LibraryMadeElementsCannotBeConstructed) {
  // Pointers are listed because an initializer list cannot hold references. These four are created
  // by the library, so their constructors must refuse even a call with no arguments.
  for (const ContentVtable* vtable :
       {&ParLine::vtable(), &ParLineMarker::vtable(), &PrefixInfo::vtable(), &PdfMarkerTag::vtable()}) {
    SCOPED_TRACE(std::string(vtable->type_name));
    Fixture f;
    Args none;
    // The argument list is empty but still carries the call's span, which is where the error is
    // expected to point.
    none.set_span(kCall);
    expect_one_error(vtable->construct(f.engine, none), "cannot be constructed manually", kCall);
  }
}

TEST(ModelBCatalogue, ScopesBindTheElementParts) {
  struct Case {
    const ContentVtable& owner;
    std::vector<std::pair<const char*, const ContentVtable*>> parts;
  };
  // Parts are listed in the order in which the scope yields them, since the names are compared as
  // a sequence at the end of each round.
  const Case cases[] = {
      {ListElem::vtable(), {{"item", &ListItem::vtable()}}},
      {TermsElem::vtable(), {{"item", &TermItem::vtable()}}},
      {OutlineElem::vtable(), {{"entry", &OutlineEntry::vtable()}}},
      {ParElem::vtable(), {{"line", &ParLine::vtable()}}},
      {TableElem::vtable(),
       {{"cell", &TableCell::vtable()},
        {"hline", &TableHLine::vtable()},
        {"vline", &TableVLine::vtable()},
        {"header", &TableHeader::vtable()},
        {"footer", &TableFooter::vtable()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner.type_name));
    const Scope& scope = Element(c.owner).scope();
    std::vector<std::string> names;
    // Names are gathered from the scope itself, independently of the expected parts. Looking up
    // the expected names alone would not notice an extra binding or a changed order.
    for (const auto& [name, binding] : scope) names.push_back(name.str());
    std::vector<std::string> expected;
    for (const auto& [name, part] : c.parts) {
      expected.push_back(name);
      // These two checks are fatal because the following lines dereference the binding and read
      // its value as a function. Going on after a failure would crash the test instead of
      // reporting it.
      const Binding* binding = scope.get(name);
      ASSERT_NE(binding, nullptr) << name;
      ASSERT_EQ(binding->value().kind(), ValueKind::Func) << name;
      // The bound function must wrap the very element of the part, not merely exist under the
      // right name. This is what tells the "item" of a list from the "item" of a term list.
      EXPECT_EQ(binding->value().as<Func>().element(), std::optional<Element>(Element(*part))) << name;
    }
    // Catches what the loop above cannot: a binding in the scope that no row mentions, or the
    // right bindings in another order.
    EXPECT_EQ(names, expected);
  }
  // A part has no parts of its own: the table's scope binds the cell, while the cell's scope stays
  // empty.
  EXPECT_EQ(Element(TableCell::vtable()).scope().entries().size(), 0u);
}

TEST(ModelBCatalogue, DefaultsReadThroughTheStyles) {
  struct Case {
    const ContentVtable& vtable;
    const char* field;
    const char* value;
  };
  // The values are written as their repr, after any cast. The table inset therefore reads "0% +
  // 5pt", a relative length with both of its parts, and the outline's entry fill reads as a whole
  // element.
  const Case cases[] = {
      {ListElem::vtable(), "tight", "true"},
      {ListElem::vtable(), "marker", "([•], [‣], [–])"},
      {ListElem::vtable(), "body-indent", "0.5em"},
      {ListElem::vtable(), "spacing", "auto"},
      {ListElem::vtable(), "marker-align", "end"},
      {TermsElem::vtable(), "hanging-indent", "2em"},
      {OutlineElem::vtable(), "title", "auto"},
      {OutlineElem::vtable(), "depth", "none"},
      {OutlineElem::vtable(), "indent", "auto"},
      {ParElem::vtable(), "leading", "0.65em"},
      {ParElem::vtable(), "spacing", "1.2em"},
      {ParElem::vtable(), "linebreaks", "auto"},
      {ParElem::vtable(), "first-line-indent", "(amount: 0pt, all: false)"},
      {ParLine::vtable(), "numbering", "none"},
      {ParLine::vtable(), "number-margin", "start"},
      {ParLine::vtable(), "numbering-scope", "\"document\""},
      {QuoteElem::vtable(), "block", "false"},
      {QuoteElem::vtable(), "quotes", "auto"},
      {QuoteElem::vtable(), "attribution", "none"},
      {RefElem::vtable(), "form", "\"normal\""},
      {RefElem::vtable(), "supplement", "auto"},
      {TableCell::vtable(), "colspan", "1"},
      {TableCell::vtable(), "fill", "auto"},
      {TableElem::vtable(), "columns", "()"},
      {TableElem::vtable(), "inset", "0% + 5pt"},
      {TableElem::vtable(), "fill", "none"},
      {TableElem::vtable(), "align", "auto"},
      {TableHLine::vtable(), "position", "top"},
      {TableVLine::vtable(), "position", "start"},
      {TableHeader::vtable(), "level", "1"},
      {TitleElem::vtable(), "body", "auto"},
      {TermsElem::vtable(), "separator", "h(amount: 0.6em, weak: true)"},
      {OutlineEntry::vtable(), "fill", "repeat(body: [.], gap: 0.15em)"},
      {ArtifactElem::vtable(), "kind", "\"other\""},
      {PdfAttachElem::vtable(), "relationship", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vtable.name) + "." + c.field);
    // An empty chain holds no rules, so the value can come from nowhere but the field's default.
    EXPECT_EQ(shown(field_named(c.vtable, c.field).get_from_styles(StyleChain())), c.value);
  }
  // An unset field reads nothing of its own; a synthesized one nothing before synthesis.
  Content ref = construct_with(RefElem::vtable(), {pos(Value(Label::from_name("intro")))}).value();
  // The plain get looks at the element alone. The table above shows "normal" for the same field
  // when it is read through the styles, so the default exists but is not stored in the new
  // element.
  EXPECT_EQ(shown(field_named(RefElem::vtable(), "form").get(ref)), "nothing");
  EXPECT_EQ(shown(field_named(RefElem::vtable(), "citation").get(ref)), "nothing");
  // Passing styles does not help a synthesized field: it has no default to fall back on, so even
  // this read gives nothing until synthesis fills it.
  EXPECT_EQ(shown(field_named(RefElem::vtable(), "element").get_with_styles(ref, StyleChain())), "nothing");
  // Ids count from zero in declaration order: target 0, supplement 1, form 2, citation 3.
  // Synthesized fields take up an id although they are no parameters, which is why five fields
  // give three parameters on the next line.
  EXPECT_EQ(RefElem::vtable().field_id("citation"), 3);
  EXPECT_EQ(Element(RefElem::vtable()).params().size(), 3u);
}

TEST(ModelBCatalogue, AlternativesAreListedInOrder) {
  struct Case {
    const ContentVtable& vtable;
    const char* field;
    Value value;
    const char* message;
  };
  // The wording is pinned down as well as the rejection: the alternatives must appear in this
  // order. Near misses such as "optimize" for "optimized" and "Page" for "page" show that strings
  // have to match exactly, including case. Rows expecting "ok" mark the accepted side of a limit,
  // for example `left` for a vertical line but not for a horizontal one.
  const Case cases[] = {
      {OutlineElem::vtable(), "title", Value(int64_t{1}), "expected content, none, or auto, found integer"},
      {OutlineElem::vtable(), "depth", Value(int64_t{0}), "number must be positive"},
      {OutlineElem::vtable(), "indent", Value(true), "expected relative length, function, or auto, found boolean"},
      {OutlineElem::vtable(), "indent", length(Length(Em(1.0))), "ok"},
      {ParElem::vtable(), "linebreaks", Value::str("optimize"), "expected \"simple\", \"optimized\", or auto"},
      {ParElem::vtable(), "first-line-indent", Value(true), "expected length or dictionary, found boolean"},
      {QuoteElem::vtable(), "attribution", Value(int64_t{1}),
       "expected content, label, or none, found integer"},
      {RefElem::vtable(), "form", Value::str("Page"), "expected \"normal\" or \"page\""},
      {RefElem::vtable(), "supplement", Value(int64_t{1}), "expected content, function, none, or auto, found integer"},
      {TableCell::vtable(), "colspan", Value(int64_t{0}), "number must be positive"},
      {TableHeader::vtable(), "level", Value(int64_t{0}), "number must be positive"},
      {TableHLine::vtable(), "position", align(HAlignment::Left), "expected `top` or `bottom`, found left"},
      {TableVLine::vtable(), "position", align(HAlignment::Left), "ok"},
      {TableVLine::vtable(), "position", align(HAlignment::Center),
       "expected `start`, `left`, `right`, or `end`, found center"},
      {ArtifactElem::vtable(), "kind", Value::str("pagination-other"), "ok"},
      {ArtifactElem::vtable(), "kind", Value::str("Header"),
       "expected \"header\", \"footer\", \"watermark\", \"page-number\", \"line-number\", \"redaction\", "
       "\"bates\", \"page\", \"pagination-other\", \"layout\", \"background\", or \"other\""},
      {PdfAttachElem::vtable(), "relationship", Value::str("alt"),
       "expected \"source\", \"data\", \"alternative\", \"supplement\", or none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vtable.name) + "." + c.field);
    // The row is const, so its value is copied into the helper, which then moves its own copy into
    // the set rule.
    EXPECT_EQ(cast_message(c.vtable, c.field, c.value), c.message);
  }
}

TEST(ModelBCatalogue, RequiredPartsAndStoredValues) {
  // Giving an optional argument does not make up for the required body, and the error points at
  // the call as a whole because there is no argument to blame.
  expect_one_error(construct_with(TableCell::vtable(), {named("colspan", Value(int64_t{2}))}), "missing argument: body",
                   kCall);

  // The position is kept as given: `left` reads back as "left" and is not turned into `start`.
  Content vline = construct_with(TableVLine::vtable(), {named("position", align(HAlignment::Left))}).value();
  EXPECT_EQ(shown(field_named(TableVLine::vtable(), "position").get(vline)), "left");

  Content artifact =
      construct_with(ArtifactElem::vtable(), {named("kind", Value::str("pagination-other")), pos(text("x"))}).value();
  EXPECT_EQ(shown(field_named(ArtifactElem::vtable(), "kind").get(artifact)), "\"pagination-other\"");

  // An explicit none is a stored value. It reads back as "none", where a depth that was never
  // given would read as "nothing".
  Content outline = construct_with(OutlineElem::vtable(), {named("depth", Value::none())}).value();
  EXPECT_EQ(shown(field_named(OutlineElem::vtable(), "depth").get(outline)), "none");

  // A title's body may be left out, in which case the document's title stands in.
  Content untitled = construct_with(TitleElem::vtable(), {}).value();
  // is_set tells whether the element holds a value of its own, while get_with_styles falls back to
  // the default. For a title without a body the first is false and the second still yields auto.
  EXPECT_FALSE(field_named(TitleElem::vtable(), "body").is_set(untitled));
  EXPECT_EQ(shown(field_named(TitleElem::vtable(), "body").get_with_styles(untitled, StyleChain())), "auto");
  Content titled = construct_with(TitleElem::vtable(), {pos(text("On Types"))}).value();
  EXPECT_TRUE(field_named(TitleElem::vtable(), "body").is_set(titled));

  // Both forms of attribution keep what they were given.
  Content by_label =
      construct_with(QuoteElem::vtable(), {named("attribution", Value(Label::from_name("plato"))), pos(text("x"))})
          .value();
  EXPECT_EQ(shown(field_named(QuoteElem::vtable(), "attribution").get(by_label)), "<plato>");
  // A string is accepted as an attribution and cast to content, so it ends up in the content form
  // and not the label form.
  Content by_name = construct_with(QuoteElem::vtable(), {named("attribution", Value::str("Plato")), pos(text("x"))}).value();
  // There are two layers of optional here. The outer one says whether the field was given, the
  // inner one whether it holds something other than none. Both have to be present before the
  // attribution can be dereferenced.
  ASSERT_TRUE(unpack<QuoteElem>(by_name).attribution.has_value());
  ASSERT_TRUE(unpack<QuoteElem>(by_name).attribution->has_value());
  EXPECT_NE((*unpack<QuoteElem>(by_name).attribution)->as_content(), nullptr);
  // The two quotes differ in their attribution alone, so the element hash has to take that field
  // into account.
  EXPECT_NE(by_label.elem_hash(), by_name.elem_hash());

  // The gutter shows up among the table's catalogue entries, but it has no storage of its own and
  // so no id; its value goes to the column and row gutters.
  EXPECT_EQ(TableElem::vtable().field_id("gutter"), std::nullopt);
  // Lookup uses the hyphenated name alone; the spelling with underscores finds nothing.
  EXPECT_EQ(ParElem::vtable().field_id("first_line_indent"), std::nullopt);
  EXPECT_EQ(ParElem::vtable().field_id("first-line-indent"), 5);
}

TEST(ModelBCatalogue, TheGutterStandsInForEitherGutter) {
  Value two = length(Length(Abs::pt(2.0)));
  Value five = length(Length(Abs::pt(5.0)));
  // Both fields are read separately because the shorthand leaves no trace under its own name. The
  // only way to see its effect is through these two.
  const FieldVtable& columns = field_named(TableElem::vtable(), "column-gutter");
  const FieldVtable& rows = field_named(TableElem::vtable(), "row-gutter");

  Content both = construct_with(TableElem::vtable(), {named("gutter", two)}).value();
  // A single length is cast to a list of one track, hence the trailing comma: 2pt becomes "(0% +
  // 2pt,)".
  EXPECT_EQ(shown(columns.get(both)), "(0% + 2pt,)");
  EXPECT_EQ(shown(rows.get(both)), "(0% + 2pt,)");
  // The specific argument wins for its own direction, giving 5pt between columns, while the rows
  // still take 2pt from the shorthand. The shorthand is a fallback and does not overwrite.
  Content one = construct_with(TableElem::vtable(), {named("gutter", two), named("column-gutter", five)}).value();
  EXPECT_EQ(shown(columns.get(one)), "(0% + 5pt,)");
  EXPECT_EQ(shown(rows.get(one)), "(0% + 2pt,)");

  // In a set rule the shorthand is expanded in the same way: one argument leaves two style
  // entries, the column gutter first. The size is asserted because the entries are then indexed.
  Styles styles = set(TableElem::vtable(), {named("gutter", length(Length(Abs::pt(3.0))))});
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles.entries()[0].style().debug(), "Set(table.column-gutter: TrackSizings([Rel(3.0pt)]))");
  EXPECT_EQ(styles.entries()[1].style().debug(), "Set(table.row-gutter: TrackSizings([Rel(3.0pt)]))");
}

TEST(ModelBCatalogue, ParagraphLinesLiveInTheStylesAlone) {
  Styles styles = set(ParLine::vtable(), {named("numbering", Value::str("1")),
                                          named("number-margin", align(HAlignment::Right)),
                                          named("numbering-scope", Value::str("page"))});
  StyleChain chain(styles);
  // The generated getter gives the typed value, while the field's descriptor gives the same
  // setting as a repr. Both routes have to agree.
  EXPECT_EQ(ParLine::get_number_margin(chain), OuterHAlignment::Right);
  EXPECT_EQ(shown(field_named(ParLine::vtable(), "number-margin").get_from_styles(chain)), "right");
  EXPECT_EQ(shown(field_named(ParLine::vtable(), "numbering-scope").get_from_styles(chain)), "\"page\"");
  EXPECT_EQ(shown(field_named(ParLine::vtable(), "numbering").get_from_styles(chain)), "\"1\"");

  // The element is packed directly, because its constructor refuses to make one.
  Content line = pack(ParLine{});
  // Although the fields can be set, the element stores none of them: is_set is false, get gives
  // nothing, and two lines compare equal on each field. A line's settings can therefore be read
  // only with a style chain.
  for (const FieldVtable& f : ParLine::vtable().fields) {
    SCOPED_TRACE(std::string(f.name));
    EXPECT_TRUE(f.settable);
    EXPECT_FALSE(f.is_set(line));
    EXPECT_EQ(shown(f.get(line)), "nothing");
    EXPECT_TRUE(f.eq(line, pack(ParLine{})));
  }
  // No rule above sets the clearance, so reading it with the chain gives its default. A chain with
  // rules for other fields does not disturb this one.
  EXPECT_EQ(shown(field_named(ParLine::vtable(), "number-clearance").get_with_styles(line, chain)), "auto");

  Fixture f;
  // The restriction to outer alignments is applied when the rule is made, so a centered margin is
  // reported there and not when the style is read.
  auto margin = Element(ParLine::vtable()).set(f.engine, make_args({named("number-margin", align(HAlignment::Center))}));
  ASSERT_TRUE(margin.is_err());
  EXPECT_EQ(margin.error()[0].message.str(), "expected `start`, `left`, `right`, or `end`, found center");
}

// Filling in an unset field kept out of line: every element left at the default shares one
// record, which a change through one of them does not reach; a value from a rule gets its own.
TEST(ModelBCatalogue, MaterializedDefaultsShareOneRecord) {
  const FieldVtable& limits = field_named(ParElem::vtable(), "justification-limits");
  // The return type has to stay a reference. The checks below compare addresses, and returning a
  // copy would compare temporaries instead of the records the elements hold.
  auto limits_of = [](const Content& par) -> const auto& { return unpack<ParElem>(par).justification_limits; };
  Content a = construct_with(ParElem::vtable(), {pos(text("a"))}).value();
  Content b = construct_with(ParElem::vtable(), {pos(text("b"))}).value();
  limits.materialize(a, StyleChain());
  limits.materialize(b, StyleChain());
  // Both fields must be filled before they are dereferenced, so this check is fatal.
  ASSERT_TRUE(limits_of(a) && limits_of(b));
  // The addresses are compared, not the values: equal contents in two separate records would fail
  // here.
  EXPECT_EQ(&*limits_of(a), &*limits_of(b));
  EXPECT_EQ(*limits_of(a), JustificationLimits::default_());

  // It reads, compares and hashes as the default given to the element itself.
  Content given = construct_with(ParElem::vtable(), {pos(text("a"))}).value();
  unpack_mut<ParElem>(given).justification_limits = JustificationLimits::default_();
  EXPECT_NE(&*limits_of(given), &*limits_of(a));
  EXPECT_EQ(given, a);
  // Equality and hashing go by content. An element that shares the record and one that owns an
  // equal copy must count as the same, although the check above shows that their addresses differ.
  EXPECT_EQ(hash128(given), hash128(a));
  EXPECT_EQ(shown(limits.get(given)), shown(limits.get(a)));

  // A change through one element gives it a record of its own.
  Content changed = a;
  // Mutable access has to detach the record before writing. Had the write gone to the shared
  // record, the paragraph `b` would lose its limits too, and the comparison with the default below
  // would fail.
  unpack_mut<ParElem>(changed).justification_limits->tracking = std::nullopt;
  unpack_mut<ParElem>(changed).justification_limits->spacing = std::nullopt;
  EXPECT_EQ(*limits_of(b), JustificationLimits::default_());
  EXPECT_NE(*limits_of(changed), JustificationLimits::default_());

  Value tracking = dict({{"tracking", dict({{"min", length(Length(Em(-0.01)))}, {"max", length(Length(Em(0.02)))}})}});
  Styles rule = set(ParElem::vtable(), {named("justification-limits", tracking)});
  Content ruled = construct_with(ParElem::vtable(), {pos(text("c"))}).value();
  // With a rule in force, the value filled in is the rule's tracking folded with the default
  // spacing. It is no longer the default, so it must not be put in the shared record.
  limits.materialize(ruled, StyleChain(rule));
  EXPECT_NE(&*limits_of(ruled), &*limits_of(a));
  EXPECT_EQ(shown(limits.get(ruled)), kDefaultSpacingInnerTracking);
}

TEST(ModelBCatalogue, JustificationLimitsFoldPartByPart) {
  // Each dictionary gives one part only and leaves the other out. That lets the tests below tell a
  // part that was given from one filled in by an outer rule or by the default.
  Value tracking = dict({{"tracking", dict({{"min", length(Length(Em(-0.01)))}, {"max", length(Length(Em(0.02)))}})}});
  Value spacing = dict({{"spacing", dict({{"min", Value(Ratio(0.5))}, {"max", Value(Ratio(2.0))}})}});
  const FieldVtable& limits = field_named(ParElem::vtable(), "justification-limits");

  // A rule that gives tracking alone keeps the default spacing.
  Styles inner = set(ParElem::vtable(), {named("justification-limits", tracking)});
  EXPECT_EQ(shown(limits.get_from_styles(StyleChain(inner))), kDefaultSpacingInnerTracking);

  // Nested rules: the outer spacing with the inner tracking.
  Styles outer = set(ParElem::vtable(), {named("justification-limits", spacing)});
  StyleChain outer_chain(outer);
  // The inner rule is chained onto the outer one and takes precedence. As the two set different
  // parts, nothing is overridden and both show in the result.
  StyleChain both = outer_chain.chain(inner);
  EXPECT_EQ(shown(limits.get_from_styles(both)), kOuterSpacingInnerTracking);

  // An element's own value keeps only what it was given.
  Content par = construct_with(ParElem::vtable(), {named("justification-limits", tracking), pos(text("x"))}).value();
  // The plain get shows the partial value without filling in spacing. Reading the same paragraph
  // with the outer chain on the next line completes it with 50% to 200%.
  EXPECT_EQ(shown(limits.get(par)), "(tracking: (min: -0.01em, max: 0.02em))");
  EXPECT_EQ(shown(limits.get_with_styles(par, outer_chain)), kOuterSpacingInnerTracking);

  struct Case {
    Value value;
    const char* message;
  };
  // Besides the limits themselves, the rows fix which error comes first when several apply.
  // Spacing must be above zero, so a ratio of 0 is refused. Tracking may be zero at either end: in
  // the second row the zero `min` passes and the error is about the `max` of -1pt.
  const Case cases[] = {
      {dict({{"spacing", dict({{"min", Value(Ratio(0.0))}, {"max", Value(Ratio(1.0))}})}}),
       "`min` value of `spacing` is invalid (ratio must be positive)"},
      {dict({{"tracking", dict({{"min", length(Length())}, {"max", length(Length(Abs::pt(-1.0)))}})}}),
       "`max` value of `tracking` is invalid (length must be positive or zero)"},
      {dict({{"tracking", dict({{"min", length(Length(Abs::pt(1.0)))}, {"max", length(Length())}})}}),
       "`min` value of `tracking` is invalid (length must be negative or zero)"},
      {dict({{"spacing", dict({{"min", Value(Ratio(0.5))}})}}), "dictionary does not contain key \"max\""},
      // Spacing is read whole (min, max, its own keys) before tracking, and both before the outer keys.
      {dict({{"spacing", dict({{"min", Value(Ratio(0.5))}, {"max", Value(Ratio(0.0))}})},
             {"tracking", dict({{"min", length(Length(Abs::pt(1.0)))}, {"max", length(Length())}})}}),
       "`max` value of `spacing` is invalid (ratio must be positive)"},
      {dict({{"spacing", dict({{"min", Value(Ratio(0.5))}, {"max", Value(Ratio(1.0))}, {"mid", Value(true)}})},
             {"tracking", dict({{"min", length(Length(Abs::pt(1.0)))}, {"max", length(Length())}})}}),
       "unexpected key \"mid\", valid keys are \"min\" and \"max\""},
      {dict({{"words", Value(true)}, {"spacing", dict({{"min", Value(Ratio(0.0))}, {"max", Value(Ratio(1.0))}})}}),
       "`min` value of `spacing` is invalid (ratio must be positive)"},
      {dict({{"tracking", Value(int64_t{1})}}), "expected dictionary, found integer"},
      {Value(int64_t{1}), "expected dictionary, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(cast_message(ParElem::vtable(), "justification-limits", c.value), c.message);
  }
  // An unknown outer key on its own is still refused. Only the refusal is checked here, not the
  // wording.
  EXPECT_NE(cast_message(ParElem::vtable(), "justification-limits", dict({{"words", dict({})}})), "ok");
}

TEST(ModelBCatalogue, TheSharedParagraphBreakIsOneBox) {
  // Pointer equality shows that repeated calls return the same allocation, not just equal breaks.
  EXPECT_TRUE(ParbreakElem::shared().ptr_eq(ParbreakElem::shared()));
  // The constructor makes a fresh break each time.
  Content made = construct_with(ParbreakElem::vtable(), {}).value();
  EXPECT_FALSE(made.ptr_eq(ParbreakElem::shared()));
  EXPECT_TRUE(made.is<ParbreakElem>());
}

TEST(ModelBCatalogue, FirstLineIndentFoldsItsAmountAndFlag) {
  const FieldVtable& indent = field_named(ParElem::vtable(), "first-line-indent");
  // The outer rule gives both parts in dictionary form, while the inner one gives a bare length,
  // which sets the amount alone. Folded, the amount becomes 1.5em, replacing 1em rather than
  // adding to it, and the flag stays true from the outer rule.
  Styles outer = set(ParElem::vtable(),
                     {named("first-line-indent", dict({{"amount", length(Length(Em(1.0)))}, {"all", Value(true)}}))});
  Styles inner = set(ParElem::vtable(), {named("first-line-indent", length(Length(Em(1.5))))});
  StyleChain outer_chain(outer);
  EXPECT_EQ(shown(indent.get_from_styles(outer_chain.chain(inner))), "(amount: 1.5em, all: true)");

  Content only_all =
      construct_with(ParElem::vtable(), {named("first-line-indent", dict({{"all", Value(true)}})), pos(text("x"))}).value();
  // The element's own value lists just the part it was given; the missing amount is not filled in
  // by a plain get.
  EXPECT_EQ(shown(indent.get(only_all)), "(all: true)");
  EXPECT_NE(cast_message(ParElem::vtable(), "first-line-indent", dict({{"indent", length(Length())}})), "ok");
}

TEST(ModelBCatalogue, LineAndCellStrokesFold) {
  // The two strokes set different properties, one the thickness and the other the cap. After
  // folding, each property shows which stroke it came from.
  Stroke thick;
  thick.thickness = Smart<Length>::custom(Length(Abs::pt(2.0)));
  Stroke round;
  round.cap = Smart<LineCap>::custom(LineCap::Round);

  // A line's own stroke folds setting by setting over the rule's; an own none wins.
  Styles round_lines = set(TableHLine::vtable(), {named("stroke", into_value(round))});
  StyleChain rounded_lines(round_lines);
  TableHLine line;
  line.stroke = std::optional<Stroke>(thick);
  // The line supplies 2pt and the rule supplies the round cap. If the line's stroke replaced the
  // rule's outright, the cap would be missing.
  std::optional<Stroke> read = line.stroke_with(rounded_lines);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->thickness, thick.thickness);
  EXPECT_EQ(read->cap, round.cap);
  // Assigning an empty inner optional sets the field to none; it does not unset it. An unset field
  // would let the rule's stroke through, whereas this one must yield no stroke.
  line.stroke = std::optional<Stroke>();
  EXPECT_FALSE(line.stroke_with(rounded_lines).has_value());
  Styles none_lines = set(TableVLine::vtable(), {named("stroke", Value::none())});
  StyleChain no_lines(none_lines);
  TableVLine vline;
  vline.stroke = std::optional<Stroke>(thick);
  // When the rule says none there is nothing to fold with, so the line's own stroke comes through
  // unchanged.
  EXPECT_EQ(vline.stroke_with(no_lines), std::optional<Stroke>(thick));

  // A cell folds side by side: an unset side shows the rule's through, an own none stays.
  using SideStrokes = Sides<std::optional<std::optional<Stroke>>>;
  Styles round_cells = set(TableCell::vtable(), {named("stroke", into_value(round))});
  StyleChain rounded_cells(round_cells);
  TableCell cell;
  // Left gets a stroke and top an explicit none, while right and bottom remain unset. One cell
  // thus covers the three outcomes of folding against a rule that gives a single stroke for the
  // whole cell.
  SideStrokes own;
  own.left = std::optional<Stroke>(thick);
  own.top = std::optional<Stroke>();
  cell.stroke = own;
  SideStrokes sides = cell.stroke_with(rounded_cells);
  // Both layers are tested before the double dereference below: the side must be given and must
  // not be none.
  ASSERT_TRUE(sides.left && *sides.left);
  EXPECT_EQ((*sides.left)->cap, round.cap);
  EXPECT_EQ((*sides.left)->thickness, thick.thickness);
  ASSERT_TRUE(sides.top.has_value());
  EXPECT_FALSE(sides.top->has_value());
  // The right side was never given, so it shows the rule's stroke exactly, with no thickness taken
  // from the left side.
  EXPECT_EQ(sides.right, std::optional<std::optional<Stroke>>(std::optional<Stroke>(round)));
  // With neither a rule nor an own value, no side is given, and the repr is that of an empty
  // dictionary.
  EXPECT_EQ(shown(field_named(TableCell::vtable(), "stroke").get_from_styles(StyleChain())), "(:)");
}

}  // namespace catalogue_model_b_test
}  // namespace runel

namespace runel {
namespace catalogue_model_b_test {

// The marker's descriptor lists both Locatable and SelectorExcluded, so being locatable is not
// enough for a selector to be accepted. The reference element, which is locatable without the
// exclusion, shows the accepted case.
TEST(ModelBCatalogue, LineMarkersCannotBeLocated) {
  auto marker = LocatableSelector::from_selector(Selector::elem(Element(ParLineMarker::vtable())));
  ASSERT_TRUE(marker.is_err());
  // Only the element's name is looked for in the message, which leaves the rest of the wording
  // free to change.
  EXPECT_NE(marker.error().view().find("par-line-marker"), std::string_view::npos);
  EXPECT_TRUE(LocatableSelector::from_selector(Selector::elem(Element(RefElem::vtable()))).is_ok());
}

}  // namespace catalogue_model_b_test
}  // namespace runel
