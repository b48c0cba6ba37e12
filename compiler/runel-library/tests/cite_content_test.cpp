// The citation processor's trees as content: formatting order, trimming, left-margin parts moved
// into the prefix, links to entries, URLs that cannot be linked, and math through a stand-in
// evaluator that must see no document.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/cite_content.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/value.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/library.h"
#include "runel/library/text/text_elem.h"
#include "runel/syntax/linked_node.h"
#include "stub_routines.h"

namespace runel::cite_content_test {

using csl::Display;
using csl::OutputFormatting;
using csl::OutputNode;
using csl::OutputNodes;

OutputNode text(std::string s, OutputFormatting f = {}) { return OutputNode{csl::OutputText{std::move(s), f}}; }

OutputNode elem(OutputNodes children, Display display = Display::None, std::optional<csl::Marker> marker = {}) {
  return OutputNode{csl::OutputElement{std::move(children), display, marker}};
}

// Math "x" evaluates to content only against the empty introspector in math mode; anything else
// fails. It warns every time: a warning that reached a caller would show in its sink.
SourceResult<Value> stand_in_eval(const World*, const Library&, Sink& sink, const Introspector* introspector,
                                  const Context&, std::string_view source, const StringSpan&, SyntaxMode mode,
                                  const Scope&) {
  sink.warn(CompilerDiagnostic::warning_at(Span::detached(), SharedString("from math")));
  if (introspector != &EmptyIntrospector::shared() || mode != SyntaxMode::Math || source != "x") {
    return Err(Diagnostics{CompilerDiagnostic::error_at(Span::detached(), SharedString("broken"))});
  }
  return Value(TextElem::packed(SharedString("typeset x")));
}

class CiteContent : public testing::Test {
 protected:
  CiteContent()
      : m_routines(with_eval()),
        m_library(Module::new_("global", Scope::deduplicating()), Module::new_("math", Scope::deduplicating()),
                  m_routines) {
    m_context.routines = &m_routines;
    m_context.library = &m_library;
  }

  static Routines with_eval() {
    Routines routines = test_support::stub_routines();
    routines.eval_string = stand_in_eval;
    return routines;
  }

  std::string convert(const OutputNodes& nodes, std::optional<Content>* prefix = nullptr, bool citation = false) {
    MessageResult<Content> out = cite_content::convert_nodes(m_context, nodes, prefix, citation);
    return out.is_ok() ? out.value().debug() : "error: " + out.error().str();
  }

  Routines m_routines;
  Library m_library;
  cite_content::RenderContext m_context;
};

TEST_F(CiteContent, FormattingWrapsInItsOrder) {
  OutputFormatting all;
  all.font_style = csl::FontStyle::Italic;
  all.font_variant = csl::FontVariant::SmallCaps;
  all.font_weight = csl::FontWeight::Bold;
  all.text_decoration = csl::TextDecoration::Underline;
  all.vertical_align = csl::VerticalAlign::Sup;
  std::string out = convert({text("t", all)});
  // Outermost first: the hole and the superscript, then underline, strong, small capitals, emphasis.
  size_t hole = out.find("HElem"), super = out.find("SuperElem"), under = out.find("UnderlineElem"),
         strong = out.find("StrongElem"), caps = out.find("SmallcapsElem"), emph = out.find("EmphElem");
  ASSERT_NE(emph, std::string::npos) << out;
  EXPECT_LT(hole, super);
  EXPECT_LT(super, under);
  EXPECT_LT(under, strong);
  EXPECT_LT(strong, caps);
  EXPECT_LT(caps, emph);
  OutputFormatting light;
  light.font_weight = csl::FontWeight::Light;
  EXPECT_NE(convert({text("t", light)}).find("CslLightElem"), std::string::npos);
}

TEST_F(CiteContent, CitationsTrimOnlyTheirFirstText) {
  EXPECT_EQ(convert({text("  a"), text("  b")}, nullptr, true),
            "Sequence [TextElem { text: \"a\" }, TextElem { text: \"  b\" }]");
  EXPECT_EQ(convert({text("  a")}), "TextElem { text: \"  a\" }");
}

TEST_F(CiteContent, LeftMarginPartsBecomeThePrefixAndItemsLink) {
  std::optional<Content> prefix;
  m_context.link = [](size_t i) -> std::optional<Location> {
    if (i == 0) return Location(9);
    return std::nullopt;
  };
  std::string out = convert({elem({text("[1]")}, Display::LeftMargin),
                             elem({text("Entry")}, Display::None, csl::Marker{csl::Marker::Kind::CitedItem, 0}),
                             elem({text("Other")}, Display::None, csl::Marker{csl::Marker::Kind::CitedItem, 1})},
                            &prefix);
  ASSERT_TRUE(prefix.has_value());
  EXPECT_EQ(prefix->debug(), "TextElem { text: \"[1]\" }");
  // The entry's item links to its location, the other item has none.
  EXPECT_EQ(out,
            "Sequence [Sequence [], DirectLinkElem { loc: Location(9), body: TextElem { text: \"Entry\" }, alt: "
            "Some(\"Entry\") }, TextElem { text: \"Other\" }]");
  EXPECT_EQ(out.find("[1]"), std::string::npos) << out;
  // Without a prefix to fill, the part stays where it is; block and indent parts are boxed.
  EXPECT_NE(convert({elem({text("[1]")}, Display::LeftMargin)}).find("[1]"), std::string::npos);
  EXPECT_NE(convert({elem({text("b")}, Display::Block)}).find("BlockElem"), std::string::npos);
  EXPECT_NE(convert({elem({text("i")}, Display::Indent)}).find("CslIndentElem"), std::string::npos);
}

TEST_F(CiteContent, LinksNeedAUrlAndSupplementsComeFromTheirCitation) {
  EXPECT_EQ(convert({OutputNode{csl::OutputLink{{"x", {}}, ""}}}), "error: URL must not be empty");
  EXPECT_EQ(convert({OutputNode{csl::OutputLink{{"x", {}}, std::string(9000, 'u')}}}), "error: URL is too long");
  EXPECT_NE(convert({OutputNode{csl::OutputLink{{"site", {}}, "https://example.org"}}}).find("LinkElem"),
            std::string::npos);
  m_context.supplement = [](size_t i) -> std::optional<Content> {
    if (i == 1) return TextElem::packed(SharedString("p. 5"));
    return std::nullopt;
  };
  EXPECT_EQ(convert({OutputNode{csl::OutputPlaceholder{1, {}}}, OutputNode{csl::OutputPlaceholder{0, {}}}}),
            "Sequence [TextElem { text: \"p. 5\" }, Sequence []]");
}

TEST_F(CiteContent, MathIsTypesetOrShownAsWritten) {
  EXPECT_EQ(convert({OutputNode{csl::OutputMath{"x"}}}), "TextElem { text: \"typeset x\" }");
  EXPECT_EQ(convert({OutputNode{csl::OutputMath{"x^"}}}), "TextElem { text: \"x^\" }");
}

// The text read off the tree stands in for the content's plain text (a link's alternative text), so
// it must match it wherever it answers, and refuse where only the content tells.
TEST_F(CiteContent, TreeTextMatchesTheContentsPlainText) {
  OutputFormatting styled;
  styled.font_style = csl::FontStyle::Italic;
  styled.font_variant = csl::FontVariant::SmallCaps;
  styled.font_weight = csl::FontWeight::Bold;
  styled.text_decoration = csl::TextDecoration::Underline;
  OutputFormatting light;
  light.font_weight = csl::FontWeight::Light;
  OutputFormatting sup;
  sup.vertical_align = csl::VerticalAlign::Sup;
  m_context.supplement = [](size_t) -> std::optional<Content> { return TextElem::packed(SharedString("p. 5")); };
  struct Case {
    OutputNode node;
    bool answers;
  };
  std::vector<Case> cases = {
      {text("[12]"), true},
      {text(""), true},
      {elem({text("  a "), text("b", styled), elem({text("c", light)}, Display::RightInline)}), true},
      {elem({text("x"), elem({text("y")}, Display::Block)}), false},
      {elem({text("i")}, Display::Indent), false},
      {elem({text("[1]")}, Display::LeftMargin), false},
      {text("2", sup), false},
      {elem({text("a"), OutputNode{csl::OutputMath{"x"}}}), false},
      {elem({OutputNode{csl::OutputLink{{"site", {}}, "https://example.org"}}}), false},
      {elem({OutputNode{csl::OutputPlaceholder{0, {}}}}), false},
  };
  for (const Case& c : cases) {
    std::string read;
    bool answered = cite_content::plain_text_of(c.node, read);
    EXPECT_EQ(answered, c.answers) << read;
    if (!answered) continue;
    MessageResult<Content> converted = cite_content::convert_node(m_context, c.node, nullptr, false);
    ASSERT_TRUE(converted.is_ok());
    EXPECT_EQ(read, std::string(plain_text(converted.value()).view()));
  }
  // A left-margin part moves into the prefix unless a block or an indent boxes it.
  EXPECT_TRUE(cite_content::has_margin_part({text("a"), elem({elem({text("[1]")}, Display::LeftMargin)})}));
  EXPECT_FALSE(cite_content::has_margin_part({elem({elem({text("[1]")}, Display::LeftMargin)}, Display::Block)}));
  EXPECT_FALSE(cite_content::has_margin_part({text("a"), elem({text("b")})}));
}

}  // namespace runel::cite_content_test
