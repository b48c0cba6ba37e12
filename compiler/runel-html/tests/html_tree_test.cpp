// Documents realized for the HTML target, printed as the tree of HTML elements an HTML writer
// would walk: each element's tag, attributes and CSS, then its body realized in turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "html_library.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/html/html.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/html/tag_categories.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/library_builder.h"
#include "runel/test_support/golden.h"

namespace runel::html_tree_test {
namespace {

using html_test::html_library;

// Prints by recursion: print() realizes one piece of content, writes a line for each resulting
// element and calls itself on that element's body one level deeper. Nesting shows through
// indentation of two spaces per level, so there are no closing tags.
class Printer {
 public:
  explicit Printer(Engine& engine) : m_engine(engine) {}

  SourceResult<std::string> print(const Content& content, StyleChain styles, int depth, RealizeMode mode) {
    // Stays alive until the loop over the pairs has ended, because what realization returns may
    // point into these arenas.
    RealizeArenas arenas;
    Locator root = Locator::root();
    SplitLocator locator = root.split();
    // An error at any depth returns at once through all the outer calls, so the caller gets either
    // a whole tree or an error, never part of a tree.
    RealizedPairs pairs = RUNEL_TRY(m_engine.routines.realize(mode, m_engine, locator, arenas, content, styles));
    std::string out;
    for (const auto& [child, chain] : pairs) {
      // Introspection tags mark positions and have no output of their own, so they would only
      // clutter the tree.
      if (is_tag(*child)) continue;
      out += std::string(2 * depth, ' ');
      if (child->is<BlockElem>()) {
        // A rule's block only keeps its HTML out of paragraphs: its body is what a writer shows.
        const BlockElem& block = unpack<BlockElem>(*child);
        out += "block\n";
        // The body may be unset, set to none, or hold something other than content. In each of
        // these cases the "block" line stands alone.
        if (block.body && *block.body && (*block.body)->content()) {
          FragmentShape shape = FragmentShape::Block;
          out += RUNEL_TRY(print(*(*block.body)->content(), chain, depth + 1, RealizeMode::fragment(shape)));
        }
        continue;
      }
      // Whatever did not become HTML is named but not entered, so an element that no rule
      // converted is visible in the golden file.
      if (!child->is<HtmlElem>()) {
        out += describe(*child) + "\n";
        continue;
      }
      const HtmlElem& elem = unpack<HtmlElem>(*child);
      out += "<" + std::string(elem.tag.resolve().as_str());
      // Asks with the chain that realization paired with this element, so values that come from
      // styles can take part as well as those stored on the element.
      for (const auto& [attr, value] : elem.attrs_with(chain)) {
        out += " " + attr.debug() + "=\"" + std::string(value.view()) + "\"";
      }
      // CSS is kept apart from the attributes and printed last, in the form of a style attribute.
      if (elem.css && !elem.css->empty()) {
        out += " style=\"";
        for (const html::Property& p : *elem.css) out += std::string(p.name) + ": " + std::string(p.value.view()) + ";";
        out += "\"";
      }
      out += ">\n";
      // The body is also resolved through the element's chain, and the same chain is handed down
      // when it is printed.
      std::optional<Content> body = elem.body_with(chain);
      // Phrasing elements hold inline content; the others hold blocks and paragraphs of their own.
      bool inline_body = elem.tag == HtmlTag::constant("p") || html::tag::should_group_into_pars(elem.tag);
      FragmentShape shape = FragmentShape::Block;
      if (body) {
        out += RUNEL_TRY(print(*body, chain, depth + 1, inline_body ? RealizeMode::paragraph() : RealizeMode::fragment(shape)));
      }
    }
    return out;
  }

 private:
  // Text is quoted, which makes leading and trailing spaces visible in the tree.
  static std::string describe(const Content& content) {
    if (content.is<TextElem>()) return "\"" + unpack<TextElem>(content).text.str() + "\"";
    return std::string(content.elem().name());
  }

  // A reference only: the engine must outlive the printer, and everything realized reports into
  // that engine's sink.
  Engine& m_engine;
};

// Ends every line with a newline, the last one included, so callers can append several diagnostics
// without separators.
std::string with_hints(const CompilerDiagnostic& diag) {
  std::string out = diag.message.str() + "\n";
  for (const Hint& hint : diag.hints) out += "  hint: " + hint.text.str() + "\n";
  return out;
}

// Evaluates the file, realizes its content for HTML and appends the diagnostics, so a golden file
// pins the tree, the warnings and the delayed errors together.
std::string tree_of(const std::filesystem::path& path) {
  std::string text = test_support::read_file(path.string());
  // The world knows the file by its bare name under the root, so the directory the tests run from
  // does not become part of its path.
  MemoryWorld world(html_library(), "/" + path.filename().string(), text);
  Source main = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  TraceTarget target;
  SourceResult<Module> module = eval(world, html_library(), target, sink, route, main);
  // An evaluation error ends the run here, with its message alone: there is no content to realize,
  // and the hints and warnings are not printed.
  if (module.is_err()) return "error: " + module.error()[0].message.str() + "\n";
  Engine engine{sink, route, html_library().routines(), &world, nullptr, nullptr, &html_library()};
  // Sets the target that realization reads from the styles, so that the content is realized for
  // HTML. It is a named variable because the chain below refers to it and must not outlive it.
  Styles root = Styles::from(TargetElem::set_target(Target::Html));
  SourceResult<std::string> tree = Printer(engine).print(module.value().content(), StyleChain(root), 0,
                                                         RealizeMode::document(nullptr));
  // A failed realization puts its error in place of the tree but still goes on to list the
  // warnings collected up to then.
  std::string out = tree.is_ok() ? tree.value() : "error: " + with_hints(tree.error()[0]);
  for (const CompilerDiagnostic& warning : sink.warnings()) out += "warning: " + with_hints(warning);
  // Without a previous layout, what needs one fails and waits for a later iteration.
  for (const CompilerDiagnostic& error : sink.delayed()) out += "delayed: " + with_hints(error);
  return out;
}

TEST(HtmlTree, DocumentsRealizeIntoTheirGoldenTrees) {
  std::vector<std::filesystem::path> inputs = test_support::golden_inputs(RUNEL_HTML_TEST_DATA);
  // Without this check, a wrong data directory would leave the loop with nothing to do and the
  // test would pass.
  ASSERT_FALSE(inputs.empty());
  for (const std::filesystem::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    // The expected tree lies beside its input, under the same name with the extension replaced.
    std::filesystem::path expected = input;
    expected.replace_extension(".tree");
    test_support::expect_golden(expected.string(), tree_of(input));
  }
}

// Realization has no rule of its own for direct links on this target: they become links to their
// location, which the link rule then resolves.
TEST(HtmlRules, DirectLinksBecomeLinksToTheirLocation) {
  // An arbitrary number: nothing has to exist at this location, because the rule only carries it
  // over into the link.
  Location target = Location(u128(42));
  Content direct = pack(DirectLinkElem{target, TextElem::packed("here"), std::nullopt});
  Sink sink;
  Route route = Route::root();
  // Neither a world nor an introspector is given, so the rule has to build its link without
  // looking the location up.
  Engine engine{sink, route, html_library().routines()};
  std::optional<NativeShowRule> rule = html_library().routines().rules->get(Target::Html, direct);
  ASSERT_TRUE(rule);
  SourceResult<Content> shown = rule->apply(direct, engine, StyleChain());
  ASSERT_TRUE(shown.is_ok());
  ASSERT_TRUE(shown.value().is<LinkElem>());
  const LinkElem& link = unpack<LinkElem>(shown.value());
  // Destinations are compared through their debug text, which has to show the same location.
  EXPECT_EQ(link.dest.debug(), LinkTarget{Destination::location(target)}.debug());
  EXPECT_EQ(link.body, TextElem::packed("here"));
}

// On the second pass the very first registration is already a duplicate, so the message also pins
// the paragraph rule as the first one registered. The second call runs in the death test's child
// process, which leaves the map here as it was.
TEST(HtmlRulesDeathTest, RegisteringTwiceStopsAtTheParagraphRule) {
  NativeRuleMap map = NativeRuleMap::new_();
  html::register_rules(map);
  EXPECT_DEATH(html::register_rules(map), "duplicate native show rule for `par` on Html target");
}

}  // namespace
}  // namespace runel::html_tree_test
