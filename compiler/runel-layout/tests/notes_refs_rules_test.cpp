// What the paged rules of footnote markers and entries are made of, before any layout: the pieces
// around the number, which settings they leave to the style chain, and where the links go; and
// what a reference shows in a first layout, before any label is known.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../src/rules/rules.h"
#include "runel/layout/rules.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/length.h"
#include "runel/library/text/text_item.h"
#include "runel/test_support/document_run.h"

namespace runel::notes_refs_rules_test {

using test_support::DocumentRun;

constexpr Location kNote(u128(0x5eed));

// The footnote of the markup, located as realization would locate it.
Content located_note(DocumentRun& run) {
  Content note = run.content();
  if (note.is<SequenceElem>()) note = unpack<SequenceElem>(note).children.at(0);
  EXPECT_TRUE(note.is<FootnoteElem>()) << note.debug();
  note.set_location(kNote);
  return note;
}

// The element shown by its paged rule, as the sequence's children.
std::vector<Content> shown(DocumentRun& run, const Content& element) {
  NativeRuleMap map = NativeRuleMap::new_();
  rules::register_(map);
  std::optional<NativeShowRule> rule = map.get(Target::Paged, element);
  EXPECT_TRUE(rule) << element.debug();
  if (!rule) return {};
  SourceResult<Content> result = rule->apply(element, run.engine(), StyleChain());
  EXPECT_TRUE(result.is_ok());
  if (!result.is_ok() || !result->is<SequenceElem>()) return {};
  return unpack<SequenceElem>(*result).children;
}

// The superscript inside a label tag, or null.
const SuperElem* labelled_super(const Content& content) {
  if (!content.is<PdfMarkerTag>()) return nullptr;
  const PdfMarkerTag& tag = unpack<PdfMarkerTag>(content);
  if (tag.kind.variant() != PdfMarkerTagKind::Variant::Label || !tag.body.is<SuperElem>()) return nullptr;
  return &unpack<SuperElem>(tag.body);
}

// The superscript takes all its settings from the chain.
void expect_nothing_set(const SuperElem& super) {
  EXPECT_FALSE(super.typographic.has_value());
  EXPECT_FALSE(super.baseline.has_value());
  EXPECT_FALSE(super.size.has_value());
}

TEST(FootnoteRules, AMarkerIsAHoleAndALabelledSuperscriptLinkedToTheEntry) {
  DocumentRun run("/rules/notes/marker.rnl", "#footnote[X]");
  std::vector<Content> children = shown(run, located_note(run));
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], HElem::hole());
  const SuperElem* super = labelled_super(children[1]);
  ASSERT_NE(super, nullptr) << children[1].debug();
  expect_nothing_set(*super);
  ASSERT_TRUE(super->body.is<DirectLinkElem>());
  const DirectLinkElem& link = unpack<DirectLinkElem>(super->body);
  EXPECT_EQ(link.loc, kNote.variant(1));
  ASSERT_TRUE(link.alt);
  EXPECT_EQ(link.alt->view().substr(0, 9), "Footnote ");
}

TEST(FootnoteRules, AnEntryIsAnIndentTheNumberLinkedBackAWeakGapAndTheBody) {
  DocumentRun run("/rules/notes/entry.rnl", "#footnote[X]");
  Content note = located_note(run);
  Content entry = pack(FootnoteEntry{*Packed<FootnoteElem>::from(note), {}, {}, {}, {}});
  std::vector<Content> children = shown(run, entry);
  ASSERT_EQ(children.size(), 4u);
  ASSERT_TRUE(children[0].is<HElem>());
  EXPECT_EQ(unpack<HElem>(children[0]).amount, Spacing(Rel<Length>(Length(Em(1.0)))));
  EXPECT_FALSE(unpack<HElem>(children[0]).weak.has_value());
  const SuperElem* super = labelled_super(children[1]);
  ASSERT_NE(super, nullptr) << children[1].debug();
  expect_nothing_set(*super);
  ASSERT_TRUE(super->body.is<DirectLinkElem>());
  EXPECT_EQ(unpack<DirectLinkElem>(super->body).loc, kNote);
  ASSERT_TRUE(children[2].is<HElem>());
  EXPECT_EQ(unpack<HElem>(children[2]).amount, Spacing(Rel<Length>(Length(Em(0.05)))));
  EXPECT_EQ(unpack<HElem>(children[2]).weak, std::optional<bool>(true));
  EXPECT_EQ(children[3], *unpack<FootnoteElem>(note).body.as_content());
}

void collect_text(std::string& out, const Frame& frame) {
  for (const auto& [pos, item] : frame.items()) {
    if (const GroupItem* group = item.as_group()) collect_text(out, group->frame);
    if (item.kind() == FrameItem::Kind::Text) out += item.as_text()->text.str();
  }
}

// One layout against no earlier document, as a compile's first iteration: no label is known yet,
// so a show rule on references sees no element.
TEST(ReferenceRules, AShowRuleSeesNoElementBeforeTheLabelIsKnown) {
  DocumentRun run("/rules/refs/first.rnl",
                  "#set heading(numbering: \"1.\")\n= Intro <intro>\n"
                  "#show ref: it => if it.element == none [unknown] else [known]\n@intro");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok());
  std::string text;
  for (const Page& page : document->pages) collect_text(text, page.frame);
  // The heading's number is not known either.
  EXPECT_EQ(text, "0.Introunknown");
}

}  // namespace runel::notes_refs_rules_test
