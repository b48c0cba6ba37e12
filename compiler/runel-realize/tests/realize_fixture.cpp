/*
 * Realizes evaluated markup and turns the result into compact text that tests can compare exactly.
 * The base class evaluates the markup with the full routine table; realize then passes the content
 * and the root styles to the realizer and prints each resulting pair through describe, which calls
 * itself for nested content. The arenas and the result stay in the run until the next realization
 * replaces them, so a test can inspect the result after reading its text.
 */
#include "realize_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "runel/eval/eval.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/realize/realize.h"
#include "runel/test_support/full_worlds.h"

namespace runel::realize_test {

const NativeRuleMap& rule_map() { return *test_support::full_routines().rules; }

std::string describe(const Content& content) {
  if (is_tag(content)) {
    const Tag& tag = tag_of(content);
    // Only a start tag gives access to its element here, so end tags all print alike and are
    // matched by position.
    if (const Tag::Start* start = tag.as_start()) return "tag start " + std::string(start->elem.elem().name());
    return "tag end";
  }
  if (content.is<TextElem>()) return "text \"" + unpack<TextElem>(content).text.str() + "\"";
  if (content.is<SequenceElem>()) {
    std::string out = "[";
    const auto& children = unpack<SequenceElem>(content).children;
    for (size_t i = 0; i < children.size(); i++) out += (i ? ", " : "") + describe(children[i]);
    return out + "]";
  }
  if (content.is<StyledElem>()) {
    const StyledElem& styled = unpack<StyledElem>(content);
    return "styled(" + styled.styles.debug() + ", " + describe(styled.child) + ")";
  }
  if (content.is<ParElem>()) return "par " + describe(unpack<ParElem>(content).body);
  if (content.is<BlockElem>()) {
    const BlockElem& block = unpack<BlockElem>(content);
    std::string out = "block";
    // A body that is unset or none adds nothing, leaving "block", while an empty body prints as
    // "block []".
    if (block.inset) out += " inset " + block.inset->debug();
    if (block.body && *block.body && (*block.body)->content()) out += " " + describe(*(*block.body)->content());
    // A callback's block: the element it lays out.
    if (block.body && *block.body && !(*block.body)->content()) out += " of " + describe((*block.body)->captured());
    return out;
  }
  if (content.is<BoxElem>()) {
    const BoxElem& box = unpack<BoxElem>(content);
    return "box" + (box.body && *box.body ? " " + describe(**box.body) : std::string());
  }
  std::string name(content.elem().name());
  if (name == "space" || name == "parbreak" || name == "linebreak") return name;
  // The generic text without the fields that are not set.
  std::string out = content.debug();
  // Two patterns are needed because the field may follow another or come first: "amount:
  // Rel(5.0pt), weak: None, attach: Some(true)" becomes "amount: Rel(5.0pt), attach: Some(true)".
  // Each pass shortens the text, so the loop ends.
  for (const char* unset : {", weak: None", "weak: None, "}) {
    for (size_t at; (at = out.find(unset)) != std::string::npos;) out.erase(at, std::string_view(unset).size());
  }
  return out;
}

std::string describe_pairs(const RealizedPairs& pairs, size_t root_depth) {
  std::string out;
  for (const auto& [content, chain] : pairs) {
    out += describe(*content);
    // The default depth of 1 skips the root styles given to realize, so a target set through
    // set_root does not show up in the expected lines.
    Styles own = chain.suffix(root_depth);
    if (!own.empty()) out += " | " + own.debug();
    out += "\n";
  }
  return out;
}

RealizeRun::RealizeRun(std::string_view path, std::string markup)
    : MemoryRun(path, std::move(markup), test_support::full_routines()) {}

std::string RealizeRun::realize(RealizeMode mode) {
  m_arenas = std::make_unique<RealizeArenas>();
  Locator root = Locator::root();
  SplitLocator locator = root.split();
  m_result = std::make_unique<SourceResult<RealizedPairs>>(
      runel::realize(mode, engine(), locator, *m_arenas, m_content, StyleChain(m_root)));
  // Only the first error's message is printed; its hints remain reachable through result().
  if (m_result->is_err()) return "error: " + m_result->error()[0].message.str();
  return describe_pairs(m_result->value());
}

std::string RealizeRun::fragment() {
  // The mode refers to this variable and realization writes to it, so it must be read after
  // realize returns. If an error comes before that, the output still starts with "block:".
  FragmentShape shape = FragmentShape::Block;
  std::string pairs = realize(RealizeMode::fragment(shape));
  return std::string(shape == FragmentShape::Inline ? "inline" : "block") + ":\n" + pairs;
}

}  // namespace runel::realize_test
