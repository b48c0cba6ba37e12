// The rules of bullet lists, numbered lists and term lists, seen through realization of markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realize_fixture.h"

namespace runel {
namespace list_rules_test {

using realize_test::RealizeRun;

constexpr const char* kTightV = "VElem { amount: Rel(0.65em), weak: Some(true), attach: Some(true) }\n";
constexpr const char* kSeparator = "ArtifactElem { kind: Some(Other), body: HElem { amount: Rel(0.6em), weak: Some(true) } }";

// The parts appear in `out` in order, and `absent`, when given, nowhere.
void expect_parts(const std::string& out, const std::vector<const char*>& parts, const char* absent) {
  size_t at = 0;
  for (const char* part : parts) {
    at = out.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << "\nin\n" << out;
  }
  if (absent) {
    EXPECT_EQ(out.find(absent), std::string::npos) << out;
  }
}

TEST(ListRules, ListsAreBlocksAttachedWhenTight) {
  struct Case {
    const char* markup;
    std::vector<const char*> parts;  // in order
    const char* absent;
  };
  const Case cases[] = {
      {"x\n- a", {kTightV, "block of ListElem { tight: Some(true)"}, nullptr},
      {"x\n#set par(leading: 3pt)\n- a", {"VElem { amount: Rel(3.0pt), weak: Some(true), attach: Some(true) }", "block of ListElem"}, nullptr},
      {"x\n#list(tight: false)[a]", {"tag start list\nblock of ListElem { tight: Some(false)"}, "VElem"},
      {"x\n#list(spacing: 2pt)[a]", {"VElem { amount: Rel(2.0pt), weak: Some(true), attach: Some(true) }\nblock of ListElem"}, nullptr},
      {"x\n+ a", {kTightV, "block of EnumElem { tight: Some(true)"}, nullptr},
      {"x\n#enum(tight: false, spacing: 2pt)[a]", {"tag start enum\nblock of EnumElem"}, "VElem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    RealizeRun run("/list_rules/lists.rnl", c.markup);
    expect_parts(run.document(), c.parts, c.absent);
  }
}

TEST(ListRules, TermListsArePaddedStacksOfHangingItems) {
  struct Case {
    const char* markup;
    std::vector<const char*> parts;  // in order
    const char* absent;
  };
  const std::string label = "PdfMarkerTag { body: StrongElem { delta: None, body: TextElem { text: \"T\" } }, kind: TermsItemLabel }";
  const std::string item = "PdfMarkerTag { body: Sequence [HElem { amount: Rel(-2.0em) }, " + label + ", " + kSeparator +
                           ", TextElem { text: \"d\" }], kind: TermsItemBody }";
  const std::string wide = "PdfMarkerTag { body: Sequence [HElem { amount: Rel(-2.0em) }, " + label + ", " + kSeparator +
                           ", TextElem { text: \"d\" }, ParbreakElem], kind: TermsItemBody }";
  const Case cases[] = {
      // The default: a 2 em pad, each item unindented by as much, the separator an artifact.
      {"x\n/ T: d",
       {kTightV, "block of PadElem { left: Some(2.0em), top: Some(0.0pt), right: Some(0.0pt), bottom: Some(0.0pt)",
        "spacing: Some(Some(Rel(0.65em))), children: [", item.c_str(), "| [Set(terms.internal: true)]"},
       nullptr},
      // No hanging indent: no unindent, padded by the indent alone.
      {"x\n#terms(hanging-indent: 0pt, indent: 3pt)[/ T: d]",
       {"PadElem { left: Some(3.0pt)", "children: [PdfMarkerTag { body: Sequence [PdfMarkerTag"}, "HElem { amount: Rel(-"},
      // Wide: paragraph spacing between items, each ending with a paragraph break; no attaching space.
      {"x\n#terms(tight: false)[/ T: d]", {"spacing: Some(Some(Rel(1.2em)))", wide.c_str()}, "VElem"},
      {"#set text(dir: rtl)\nx\n/ T: d", {"PadElem { left: Some(0.0pt), top: Some(0.0pt), right: Some(2.0em)"}, nullptr},
      // Empty: the padded, styled stack without children, still attached.
      {"x\n#terms()", {kTightV, "children: [] } } | [Set(terms.internal: true)]"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    RealizeRun run("/list_rules/terms.rnl", c.markup);
    expect_parts(run.document(), c.parts, c.absent);
  }
}

}  // namespace list_rules_test
}  // namespace runel
