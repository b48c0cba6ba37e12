// Citation groups and bibliographies shown for HTML, over the elements of a compiled document: a
// numeric style labels its entries with linked prefixes, an author-date one gives bare entries
// with a hanging indent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "html_library.h"
#include "runel/compiler/compile.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/test_support/worlds.h"

namespace runel::bibliography_rules_test {
namespace {

using html_test::html_library;

// Both tests that count entries expect two items, and they rely on these two records with the keys
// `a` and `b`. A document that cites `a` alone still reaches two when it asks for the full list.
constexpr std::string_view kRefs =
    "@article{a, author = {Doe, Jane}, title = {Alpha Rays}, journal = {Journal of Tests}, year = {2020}}\n"
    "@book{b, author = {Roe, Rick}, title = {Beta Waves}, publisher = {Test Press}, year = {2019}}\n";

// A document laid out for paged output, whose introspector then answers the HTML rules.
struct Laid {
  // Declared first and so destroyed last: the compile result goes away while the world it was
  // compiled from still exists.
  std::unique_ptr<MemoryWorld> world;
  std::unique_ptr<CompileResult> result;
  // One sink serves every show() call on this document, so diagnostics from several calls would
  // pile up in it.
  Sink sink;

  // Reads the compiled output without checking it, so a test must first assert that
  // `result->output` is ok.
  const Introspector& introspector() const { return *result->output.value().introspector; }

  // Takes the first match without looking for an empty result, so the document has to contain at
  // least one element the selector finds. The element is returned by value and does not depend on
  // the query's own storage.
  Content first(const Selector& selector) const { return *introspector().query(selector).begin(); }

  // Applies the show rule registered for the HTML target directly, with an empty style chain and
  // without realizing anything around it. The result is therefore just what the rule itself
  // produces.
  SourceResult<Content> show(const Content& shown) {
    Route route = Route::root();
    // The introspector comes from the finished paged layout, so the rule can look up locations and
    // bibliography data that only exist after a compile. It is the fifth value in a positional
    // list, where the order matters.
    Engine engine{sink, route, html_library().routines(), world.get(), &introspector(), nullptr, &html_library()};
    std::optional<NativeShowRule> rule = html_library().routines().rules->get(Target::Html, shown);
    // A missing rule turns into an ordinary error, so the test reports "no rule" and does not
    // dereference an empty optional.
    if (!rule) return Err(Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), "no rule")});
    return rule->apply(shown, engine, StyleChain());
  }
};

// Compiles `text` as the main file at `path`, with the shared references beside it. A failed
// compile is not reported here; it stays in `result` for the caller to assert on.
std::unique_ptr<Laid> laid(std::string_view path, std::string text) {
  auto out = std::make_unique<Laid>();
  out->world = test_support::font_world(path, std::move(text), html_library());
  // Keeps everything up to and including the last slash: "/htmlbib/ieee.rnl" gives "/htmlbib/", so
  // the references land at "/htmlbib/refs.bib", where the relative name in the document finds
  // them. With no slash, npos + 1 wraps to 0 and the folder is empty.
  std::string folder(path.substr(0, path.rfind('/') + 1));
  // Has to happen before the compile below, because the document reads the file while it is being
  // evaluated.
  out->world->add_bytes(folder + "refs.bib", Bytes::from_string(std::string(kRefs)));
  out->result = std::make_unique<CompileResult>(compile(*out->world));
  return out;
}

// Unwraps the block that a rule puts around its HTML. The body is dereferenced layer by layer
// without checks, and EXPECT does not stop a wrong kind of content from reaching that point. The
// reference points into `content`, which must outlive it.
const HtmlElem& section_of(const Content& content) {
  EXPECT_TRUE(content.is<BlockElem>());
  return unpack<HtmlElem>(*(*unpack<BlockElem>(content).body)->content());
}

// Returns a reference into `content`, so callers keep the sequence alive while they walk it.
const std::vector<Content>& children_of(const Content& content) { return unpack<SequenceElem>(content).children; }

// Writes each attribute as name=value in stored order, so comparing the vectors checks the order
// as well as the values. An element whose attributes were never set gives an empty list.
std::vector<std::string> attrs_of(const HtmlElem& elem) {
  std::vector<std::string> out;
  if (!elem.attrs) return out;
  for (const auto& [attr, value] : *elem.attrs) out.push_back(attr.debug() + "=" + std::string(value.view()));
  return out;
}

// Looks for the role among the styles wrapped around the content, not among an element's
// attributes. Plain unstyled content gives null, so callers assert on the pointer before reading
// it.
const SharedString* role_of(const Content& content) {
  if (!content.is<StyledElem>()) return nullptr;
  return StyleChain(unpack<StyledElem>(content).styles).find_value<SharedString>(HtmlElem::vtable(), HtmlElem::kRoleField);
}

// The items of the section's reference list, after its title.
const std::vector<Content>& items_of(const HtmlElem& section) {
  // A section body holds exactly the title and the list, in that order, which is why the list is
  // taken from the back.
  const std::vector<Content>& parts = children_of(**section.body);
  EXPECT_EQ(parts.size(), 2u);
  const HtmlElem& list = unpack<HtmlElem>(parts.back());
  EXPECT_EQ(list.tag, HtmlTag::constant("ul"));
  // Checks only that the list has CSS of its own; which properties it holds is left open.
  EXPECT_TRUE(list.css && !list.css->empty());
  return children_of(**list.body);
}

// No style is passed to the bibliography, so the numeric form is the default one. Both entries are
// cited, which gives each label a citation to link back to.
TEST(HtmlBibliography, NumericEntriesHoldTheirLinkedPrefix) {
  std::unique_ptr<Laid> doc = laid("/htmlbib/ieee.rnl", "See @a and @b.\n\n#bibliography(\"refs.bib\")");
  ASSERT_TRUE(doc->result->output.is_ok());
  Content bib = doc->first(Selector::elem(BibliographyElem::vtable()));
  SourceResult<Content> shown = doc->show(bib);
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.str();
  const HtmlElem& section = section_of(shown.value());
  EXPECT_EQ(section.tag, HtmlTag::constant("section"));
  EXPECT_EQ(attrs_of(section), std::vector<std::string>{"role=doc-bibliography"});
  const std::vector<Content>& items = items_of(section);
  ASSERT_EQ(items.size(), 2u);
  for (const Content& item : items) {
    // A link needs a location as its target, so an item without one could not be reached from its
    // citations.
    ASSERT_TRUE(item.header().location.has_value());
    const HtmlElem& li = unpack<HtmlElem>(item);
    EXPECT_EQ(li.tag, HtmlTag::constant("li"));
    const std::vector<Content>& parts = children_of(**li.body);
    // The parts are the prefix element, a space and the reference itself; the reference's content
    // is not examined.
    ASSERT_EQ(parts.size(), 3u);
    const HtmlElem& prefix = unpack<HtmlElem>(parts[0]);
    EXPECT_EQ(attrs_of(prefix), std::vector<std::string>{"class=prefix"});
    // The label links back to the first citation of its entry.
    const SharedString* role = role_of(**prefix.body);
    // Stops here on a missing role, since the next line dereferences the pointer.
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->view(), "doc-backlink");
    // The link sits inside the styled wrapper: the role is a style around it and not a property of
    // the link.
    EXPECT_TRUE(unpack<StyledElem>(**prefix.body).child.is<DirectLinkElem>());
    EXPECT_EQ(parts[1], SpaceElem::shared());
  }
}

// Only `a` is cited; `full: true` is what brings `b` in and makes the count two.
TEST(HtmlBibliography, HangingStyleGivesBareEntriesAndItsClass) {
  std::unique_ptr<Laid> doc =
      laid("/htmlbib/apa.rnl", "See @a.\n\n#bibliography(\"refs.bib\", style: \"apa\", full: true)");
  ASSERT_TRUE(doc->result->output.is_ok());
  SourceResult<Content> shown = doc->show(doc->first(Selector::elem(BibliographyElem::vtable())));
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.str();
  const HtmlElem& section = section_of(shown.value());
  // The role comes before the class. The extra parentheses keep the macro from splitting its
  // arguments at the comma inside the braces.
  EXPECT_EQ(attrs_of(section), (std::vector<std::string>{"role=doc-bibliography", "class=hanging-indent"}));
  const std::vector<Content>& items = items_of(section);
  ASSERT_EQ(items.size(), 2u);
  for (const Content& item : items) {
    ASSERT_TRUE(item.header().location.has_value());
    // Only the reference: no prefix element, no space.
    const Content& body = **unpack<HtmlElem>(item).body;
    EXPECT_FALSE(body.is<HtmlElem>());
    // A reference may be one piece of content or a sequence of them, so in the second case each
    // direct part is checked too.
    if (body.is<SequenceElem>()) {
      for (const Content& part : children_of(body)) EXPECT_FALSE(part.is<HtmlElem>());
    }
  }
}

// Covers the citation side: a group from the layout resolves and carries its role as a style,
// while one that is not from the layout returns an error through the same call.
TEST(HtmlBibliography, CitationGroupsCarryTheirRoleAndFailuresPassOn) {
  std::unique_ptr<Laid> doc = laid("/htmlbib/cite.rnl", "See @a.\n\n#bibliography(\"refs.bib\")");
  ASSERT_TRUE(doc->result->output.is_ok());
  SourceResult<Content> shown = doc->show(doc->first(Selector::elem(CiteGroup::vtable())));
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.str();
  const SharedString* role = role_of(shown.value());
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->view(), "doc-biblioref");

  // A group the generation never saw fails as it does on paged output.
  Content stray = pack(CiteGroup{{pack(CiteElem{Label::from_name("a"), {}, {}, {}})}}).located(Location(u128(5)));
  // The key `a` is a real entry of the references; what the layout has no record of is the made-up
  // location 5.
  SourceResult<Content> missing = doc->show(stray);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error()[0].message.str(), "citation could not be located");
}

}  // namespace
}  // namespace runel::bibliography_rules_test
