// The rules that read the document: the endnote section that the footnote container gathers and
// the outline's lists, against an introspector that answers every query with a few elements.
#include <gtest/gtest.h>

#include <vector>

#include "html_library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/foundations/module.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/model/footnote.h"

namespace runel::model_rules_test {
namespace {

using html_test::html_library;

// Stands in for the document: whatever a rule asks, it gets the stored elements in stored order,
// so the selector filters nothing here. A test must therefore hand in just the elements it wants
// found, already in document order. What the rule asked is checked separately, through the
// recorded selector kinds.
class NotesIntrospector : public EmptyIntrospector {
 public:
  NotesIntrospector(std::vector<Content> notes, std::optional<Location> document)
      : m_notes(std::move(notes)), m_document(document) {}

  QueryResult query(const Selector& selector) const override {
    m_kinds.push_back(selector.kind());
    QueryResult found;
    for (const Content& note : m_notes) found.push(note);
    return found;
  }
  // The location asked about is ignored. With a value here the footnote container queries within
  // that document; with `nullopt` it falls back to a plain element query, as the recorded kinds
  // `Within` and `Elem` in the tests show.
  std::optional<Location> document(Location) const override { return m_document; }

  // Mutable because `query` is const. It gains one entry per query that reaches the introspector,
  // so its size counts the queries.
  mutable std::vector<Selector::Kind> m_kinds;

 private:
  std::vector<Content> m_notes;
  std::optional<Location> m_document;
};

// The location is what ties a list item or entry back to its note in the checks, so notes whose
// items are compared need different numbers.
Content footnote(FootnoteBody body, uint64_t location) {
  return pack(FootnoteElem{{}, std::move(body)}).located(Location(u128(location)));
}

Content container() { return pack(FootnoteContainer{}).located(Location(u128(7))); }

// Applies the HTML rule of `shown` once and returns its direct result, so elements inside that
// result, such as outline entries, are still unshown and can be checked by type. The engine gets
// no world and the style chain is empty, so a rule tested this way has to work from the
// introspector and from default styles. What the rule asks is also recorded in `sink`.
SourceResult<Content> show_with(const Introspector& introspector, Sink& sink, const Content& shown) {
  Route route = Route::root();
  Engine engine{sink, route, html_library().routines(), nullptr, &introspector};
  std::optional<NativeShowRule> rule = html_library().routines().rules->get(Target::Html, shown);
  // A missing rule becomes an ordinary error, so the caller's `is_ok` assertion fails instead of
  // an empty optional being dereferenced.
  if (!rule) return Err(Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), "no rule")});
  return rule->apply(shown, engine, StyleChain());
}

SourceResult<Content> show_container(const Introspector& introspector, Sink& sink) {
  return show_with(introspector, sink, container());
}

// `depth` must not be zero, because the result of `make` is dereferenced unchecked. Without
// `numbered` the numbering field stays untouched, and the heading has just its text to show.
Content heading(uint64_t depth, std::string_view body, uint64_t location, bool numbered = false) {
  HeadingElem elem;
  elem.depth = *NonZero<uint64_t>::make(depth);
  elem.body = TextElem::packed(SharedString(body));
  if (numbered) elem.numbering = std::optional<Numbering>(Numbering::pattern(Str("1.")));
  return pack(std::move(elem)).located(Location(u128(location)));
}

// The content must be a sequence. A single child is stored as itself and not as a sequence of one,
// so callers that expect one item unpack it directly.
const std::vector<Content>& children_of(const Content& content) { return unpack<SequenceElem>(content).children; }

// Takes the HTML element either bare or as the body of a block, so the tests hold for both forms.
// The returned reference points into `content`, so the shown result has to stay alive while it is
// read.
const HtmlElem& body_elem(const Content& content) {
  const Content& inner = content.is<BlockElem>() ? *(*unpack<BlockElem>(content).body)->content() : content;
  return unpack<HtmlElem>(inner);
}

TEST(HtmlFootnoteContainer, WithoutFootnotesIsEmpty) {
  NotesIntrospector introspector({}, std::nullopt);
  Sink sink;
  SourceResult<Content> shown = show_container(introspector, sink);
  ASSERT_TRUE(shown.is_ok());
  // Without notes the rule gives empty content, not a section around an empty list.
  EXPECT_EQ(shown.value(), Content::empty());
  // Both questions are recorded, so that the loop notices footnotes that appear later.
  EXPECT_EQ(sink.introspections().size(), 2u);
  // Of the two questions only one is a query; the other asks for the document and leaves no kind
  // behind. As that answer is `nullopt`, the query is a plain element query.
  EXPECT_EQ(introspector.m_kinds, std::vector<Selector::Kind>{Selector::Kind::Elem});
}

// The second note only refers to a label, so it gets no item of its own: notes 1, 2 and 3 go in,
// and items for 1 and 3 come out in that order.
TEST(HtmlFootnoteContainer, ListsTheNotesOfItsDocument) {
  NotesIntrospector introspector({footnote(FootnoteBody::content(TextElem::packed("a")), 1),
                                  footnote(FootnoteBody::reference(Label::from_name("n")), 2),
                                  footnote(FootnoteBody::content(TextElem::packed("b")), 3)},
                                 Location(u128(99)));
  Sink sink;
  SourceResult<Content> shown = show_container(introspector, sink);
  ASSERT_TRUE(shown.is_ok());
  EXPECT_EQ(introspector.m_kinds, std::vector<Selector::Kind>{Selector::Kind::Within});
  const HtmlElem& section = body_elem(shown.value());
  EXPECT_EQ(section.tag, HtmlTag::constant("section"));
  ASSERT_TRUE(section.attrs);
  EXPECT_EQ(section.attrs->get(HtmlAttr::constant("role")), std::optional<SharedString>("doc-endnotes"));
  const HtmlElem& list = unpack<HtmlElem>(**section.body);
  ASSERT_TRUE(list.css);
  const Content& items = **list.body;
  ASSERT_TRUE(items.is<SequenceElem>());
  const std::vector<Content>& children = unpack<SequenceElem>(items).children;
  ASSERT_EQ(children.size(), 2u);
  // The locations of the notes that carry content, in the order their items must appear.
  const uint64_t notes[] = {1, 3};
  for (size_t i = 0; i < 2; i++) {
    Location note(u128(notes[i]));
    const HtmlElem& item = unpack<HtmlElem>(children[i]);
    // The item names its note as parent but has a location of its own, the note's variant 1. If it
    // reused the note's location, the two could not be told apart by location.
    EXPECT_EQ(item.parent, std::optional<Location>(note));
    EXPECT_EQ(children[i].header().location, std::optional<Location>(note.variant(1)));
    const FootnoteEntry& entry = unpack<FootnoteEntry>(**item.body);
    // The entry must hold the located note, since the location is what connects it to the place in
    // the text.
    EXPECT_EQ(entry.note.content().header().location, std::optional<Location>(note));
  }
}

// Ten thousand footnotes take one query and give one item each.
TEST(HtmlFootnoteContainer, ManyNotesTakeOneQuery) {
  std::vector<Content> notes;
  for (uint64_t i = 1; i <= 10000; i++) notes.push_back(footnote(FootnoteBody::content(TextElem::packed("a")), i));
  NotesIntrospector introspector(std::move(notes), std::nullopt);
  Sink sink;
  SourceResult<Content> shown = show_container(introspector, sink);
  ASSERT_TRUE(shown.is_ok());
  // The count must not grow with the notes: a query per note would record 10000 kinds or more
  // here.
  EXPECT_EQ(introspector.m_kinds.size(), 1u);
  const HtmlElem& list = unpack<HtmlElem>(**body_elem(shown.value()).body);
  EXPECT_EQ(children_of(**list.body).size(), 10000u);
}

// The order of the three parts matters: the hole comes before the superscript and the marker after
// it. The introspector holds the note itself, so a lookup for it finds an element.
TEST(HtmlFootnote, GivesAHoleARoleSuperscriptAndAMarker) {
  Content note = footnote(FootnoteBody::content(TextElem::packed("a")), 1);
  NotesIntrospector introspector({note}, std::nullopt);
  Sink sink;
  SourceResult<Content> shown = show_with(introspector, sink, note);
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.str();
  const std::vector<Content>& parts = children_of(shown.value());
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], HElem::hole());
  ASSERT_TRUE(parts[1].is<StyledElem>());
  const StyledElem& styled = unpack<StyledElem>(parts[1]);
  EXPECT_TRUE(styled.child.is<SuperElem>());
  // The role is not a field of the superscript. It is a style set around it for `HtmlElem`, so it
  // is read through a chain built from the wrapper's styles. The lookup gives null when the style
  // is absent, hence the assertion before the value is read.
  const SharedString* role = StyleChain(styled.styles).find_value<SharedString>(HtmlElem::vtable(), HtmlElem::kRoleField);
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->view(), "doc-noteref");
  EXPECT_TRUE(parts[2].is<FootnoteMarker>());
}

// The headings arrive as a flat list with depths 1, 2 and 1. B is deeper than A, so it goes into a
// list inside A's item; C returns to depth 1 and starts the second item of the outer list.
TEST(HtmlOutline, NestsTheEntriesOfChildren) {
  NotesIntrospector introspector({heading(1, "A", 1), heading(2, "B", 2), heading(1, "C", 3)}, std::nullopt);
  Sink sink;
  // The outline keeps its default fields, and with them it still produces a title heading in front
  // of the list.
  SourceResult<Content> shown = show_with(introspector, sink, pack(OutlineElem{}).located(Location(u128(9))));
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.str();
  const HtmlElem& nav = body_elem(shown.value());
  EXPECT_EQ(nav.tag, HtmlTag::constant("nav"));
  EXPECT_EQ(nav.attrs->get(HtmlAttr::constant("role")), std::optional<SharedString>("doc-toc"));
  const std::vector<Content>& parts = children_of(**nav.body);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(parts[0].is<HeadingElem>());
  const HtmlElem& list = unpack<HtmlElem>(parts[1]);
  EXPECT_EQ(list.tag, HtmlTag::constant("ol"));
  const std::vector<Content>& items = children_of(**list.body);
  ASSERT_EQ(items.size(), 2u);
  // The first item groups its entry and holds the nested list; the second holds its entry alone.
  const std::vector<Content>& first = children_of(**unpack<HtmlElem>(items[0]).body);
  // The entry is wrapped in a `div` only where a nested list follows it; C has no children, so its
  // entry is the direct body of its item.
  ASSERT_EQ(first.size(), 2u);
  const HtmlElem& group = unpack<HtmlElem>(first[0]);
  EXPECT_EQ(group.tag, HtmlTag::constant("div"));
  EXPECT_TRUE((**group.body).is<OutlineEntry>());
  const HtmlElem& nested = unpack<HtmlElem>(first[1]);
  EXPECT_EQ(nested.tag, HtmlTag::constant("ol"));
  // One item is no sequence.
  EXPECT_EQ(unpack<HtmlElem>(**nested.body).tag, HtmlTag::constant("li"));
  EXPECT_TRUE((**unpack<HtmlElem>(items[1]).body).is<OutlineEntry>());
}

// The entry itself has no location. The link's target must come from the heading it stands for, at
// location 1.
TEST(HtmlOutline, EntriesLinkToTheirElement) {
  Content numbered = heading(1, "A", 1, true);
  NotesIntrospector introspector({numbered}, std::nullopt);
  OutlineEntry entry{*NonZero<uint64_t>::make(1), numbered, {}};
  Sink sink;
  SourceResult<Content> shown = show_with(introspector, sink, pack(std::move(entry)));
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.str();
  const LinkElem& link = unpack<LinkElem>(shown.value());
  // Compared through their debug texts, which name the location.
  EXPECT_EQ(link.dest.debug(), LinkTarget{Destination::location(Location(u128(1)))}.debug());
  const std::vector<Content>& parts = children_of(link.body);
  // Prefix, separator and body. The prefix comes from the heading's numbering, and for a heading
  // the separator is the plain shared space.
  ASSERT_EQ(parts.size(), 3u);
  const HtmlElem& prefix = unpack<HtmlElem>(parts[0]);
  EXPECT_EQ(prefix.attrs->get(HtmlAttr::constant("class")), std::optional<SharedString>("prefix"));
  EXPECT_EQ(parts[1], SpaceElem::shared());
  EXPECT_EQ(parts[2], TextElem::packed("A"));
}

// A figure's entry puts the caption's separator between the prefix and the body.
TEST(HtmlOutline, FigureEntriesUseTheCaptionSeparator) {
  // The figure is built by evaluating markup, so that its caption is a real caption element made
  // from the content `[Fig]`.
  MemoryWorld world(html_library(), "/figure.rnl", "#let f = figure([x], caption: [Fig])");
  Source main = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  TraceTarget target;
  SourceResult<Module> module = eval(world, html_library(), target, sink, route, main);
  ASSERT_TRUE(module.is_ok());
  Content figure = module.value().scope().get("f")->value().as<Content>();
  // Synthesis gets an engine with the world, unlike the one in `show_with`.
  Engine engine{sink, route, html_library().routines(), &world};
  // Synthesis works on `figure` in place and has to run before the figure goes into the
  // introspector and the entry, so that both hold the completed element. The location is added
  // last, and the entry's link needs it.
  ASSERT_TRUE(FigureElem::synthesize(figure, engine, StyleChain()).is_ok());
  figure = std::move(figure).located(Location(u128(1)));
  NotesIntrospector introspector({figure}, std::nullopt);
  SourceResult<Content> shown =
      show_with(introspector, sink, pack(OutlineEntry{*NonZero<uint64_t>::make(1), figure, {}}));
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.str();
  const std::vector<Content>& parts = children_of(unpack<LinkElem>(shown.value()).body);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(unpack<HtmlElem>(parts[0]).attrs->get(HtmlAttr::constant("class")), std::optional<SharedString>("prefix"));
  EXPECT_EQ(parts[1], unpack<FigureElem>(figure).resolve_separator(StyleChain()));
  // Guards the check above: if the caption separator were the same plain space that headings use,
  // a rule ignoring the caption would pass as well.
  EXPECT_NE(parts[1], SpaceElem::shared());
}

}  // namespace
}  // namespace runel::model_rules_test
