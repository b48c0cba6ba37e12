// Trees far deeper than a recursive walk could survive: left-nested chains such as the parser
// builds for long field accesses, towers of single children, and towers of warnings. Every reading
// and writing operation, and the release of the tree, must handle them and give the results it
// gives on shallow trees.
#include "runel/syntax/syntax_node.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runel/syntax/linked_node.h"
#include "runel/utils/hash.h"

namespace runel {
namespace deep_tree_test {

// Five times the depth at which recursive walks ran out of stack in a debug build.
constexpr size_t kDepth = 50000;

SyntaxNode inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
  return SyntaxNode::inner(kind, std::move(children));
}

SyntaxNode warned(SyntaxNode node, std::string_view message) {
  node.warn(message);
  return node;
}

// An error with a hint on its first byte next to a warned leaf: "?x".
SyntaxNode problem(std::string_view message = "deep error", std::string_view warning = "deep warning",
                   std::string_view text = "x") {
  SyntaxNode error = SyntaxNode::error(message, "?");
  error.spanned_hint({0, 1}, "here");
  std::vector<SyntaxNode> children;
  children.push_back(std::move(error));
  children.push_back(warned(SyntaxNode::leaf(SyntaxKind::Text, text), warning));
  return inner(SyntaxKind::Markup, std::move(children));
}

// `bottom` followed by `depth` links of ".a", each link wrapping everything before it.
SyntaxNode chain(SyntaxNode bottom, size_t depth = kDepth) {
  SyntaxNode node = std::move(bottom);
  for (size_t i = 0; i < depth; i++) {
    std::vector<SyntaxNode> children;
    children.push_back(std::move(node));
    children.push_back(SyntaxNode::leaf(SyntaxKind::Dot, "."));
    children.push_back(SyntaxNode::leaf(SyntaxKind::Ident, "a"));
    node = inner(SyntaxKind::FieldAccess, std::move(children));
  }
  return node;
}

std::string chain_text(std::string_view bottom, size_t depth = kDepth) {
  std::string text(bottom);
  for (size_t i = 0; i < depth; i++) text += ".a";
  return text;
}

// The node `levels` links below the top of a chain.
const SyntaxNode& down(const SyntaxNode& root, size_t levels) {
  const SyntaxNode* node = &root;
  for (size_t i = 0; i < levels; i++) node = &node->children().front();
  return *node;
}

TEST(DeepTree, ReadingWalksReachTheBottom) {
  SyntaxNode root = chain(problem());
  EXPECT_EQ(root.full_text().view(), chain_text("?x"));
  EXPECT_EQ(root.len(), 2 + 2 * kDepth);
  EXPECT_EQ(root.descendants(), 3 + 3 * kDepth);

  SyntaxDiagnostics problems = root.errors_and_warnings();
  ASSERT_EQ(problems.errors.size(), 1u);
  EXPECT_EQ(problems.errors[0].message.view(), "deep error");
  ASSERT_EQ(problems.errors[0].hints.size(), 1u);
  EXPECT_EQ(problems.errors[0].hints[0].text.view(), "here");
  ASSERT_EQ(problems.warnings.size(), 1u);
  EXPECT_EQ(problems.warnings[0].message.view(), "deep warning");
}

TEST(DeepTree, EqualityAndHashSeeTheBottom) {
  struct Case {
    const char* name;
    SyntaxNode bottom;
    bool equal;
  } cases[] = {
      {"same", problem(), true},
      {"other leaf text", problem("deep error", "deep warning", "y"), false},
      {"other warning", problem("deep error", "other warning"), false},
      {"other error", problem("other error"), false},
  };
  SyntaxNode base = chain(problem());
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntaxNode other = chain(std::move(c.bottom));
    EXPECT_EQ(base.spanless_eq(other), c.equal);
    EXPECT_EQ(hash128(base) == hash128(other), c.equal);
  }

  // Spans count for the hash only.
  SyntaxNode numbered = base;
  ASSERT_TRUE(numbered.assign_numbers(FileId::from_raw(1), std::nullopt, Span::kNumberStart, Span::kFullRange).is_ok());
  EXPECT_TRUE(numbered.spanless_eq(base));
  EXPECT_FALSE(hash128(numbered) == hash128(base));
}

TEST(DeepTree, SpansReachTheBottom) {
  SyntaxNode root = chain(problem());
  const FileId file = FileId::from_raw(7);
  ASSERT_TRUE(root.assign_numbers(file, std::nullopt, Span::kNumberStart, Span::kFullRange).is_ok());
  const SyntaxNode& bottom = down(root, kDepth);
  const SyntaxNode& error = bottom.children()[0];
  const SyntaxNode& x = bottom.children()[1];
  EXPECT_LT(root.span().number(), error.span().number());
  EXPECT_LT(error.span().number(), x.span().number());
  EXPECT_LT(x.span().number(), root.children()[1].span().number());

  for (const SyntaxNode* target : {&error, &x, &bottom}) {
    std::optional<LinkedNode> found = LinkedNode(root).find(target->span());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(&found->get(), target);
  }
  std::optional<LinkedNode> at = LinkedNode(root).leaf_at(0, LinkedNode::Side::After);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(&at->get(), &error);
  // Error nodes are never leaves here, so the first leaf is the warned one.
  std::optional<LinkedNode> first = LinkedNode(root).leftmost_leaf();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(&first->get(), &x);
  EXPECT_EQ(first->offset(), 1u);

  // Mapped synthesis gives every node its byte range; the range search then descends all the way.
  const size_t len = root.len();
  ASSERT_TRUE(root.synthesize_mapped(file, OffsetMapper({{0, 0}}, len)).is_ok());
  EXPECT_EQ(error.span(), Span::from_raw_range(file, 0, 1));
  EXPECT_EQ(root.span(), Span::from_raw_range(file, 0, len));
  std::optional<LinkedNode> found = LinkedNode(root).find(Span::from_raw_range(file, 1, 2));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(&found->get(), &x);

  // One span for all: the search stops at the root.
  root.synthesize(Span::from_number(file, 5));
  EXPECT_EQ(error.span(), Span::from_number(file, 5));
  EXPECT_TRUE(error.errors_and_warnings().errors[0].hints[0].span == DiagSpan());
  found = LinkedNode(root).find(Span::from_number(file, 5));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(&found->get(), &root);
}

// Every node of the tower has a single child, so neighbouring leaves and the mode after the
// bottom leaf are only found by climbing or descending the whole tower.
TEST(DeepTree, LinkedNavigationCrossesTowers) {
  SyntaxNode tower = SyntaxNode::leaf(SyntaxKind::Dots, "..");
  for (size_t i = 0; i < kDepth; i++) {
    std::vector<SyntaxNode> children;
    children.push_back(std::move(tower));
    tower = inner(SyntaxKind::Spread, std::move(children));
  }
  std::vector<SyntaxNode> children;
  children.push_back(std::move(tower));
  children.push_back(SyntaxNode::leaf(SyntaxKind::Ident, "y"));
  SyntaxNode root = inner(SyntaxKind::Code, std::move(children));
  const SyntaxNode& dots = down(root, kDepth + 1);
  const SyntaxNode& y = root.children()[1];

  std::optional<LinkedNode> bottom = LinkedNode(root).leftmost_leaf();
  ASSERT_TRUE(bottom.has_value());
  EXPECT_EQ(&bottom->get(), &dots);
  std::optional<LinkedNode> at = LinkedNode(root).leaf_at(1, LinkedNode::Side::Before);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(&at->get(), &dots);

  std::optional<LinkedNode> next = bottom->next_leaf();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(&next->get(), &y);
  std::optional<LinkedNode> prev = next->prev_leaf();
  ASSERT_TRUE(prev.has_value());
  EXPECT_EQ(&prev->get(), &dots);
  EXPECT_FALSE(bottom->prev_leaf().has_value());
  // Dots and spreads defer to their parent, up to the code root.
  EXPECT_EQ(bottom->mode_after(), SyntaxMode::Code);
}

TEST(DeepTree, TowersOfWarnings) {
  auto tower = [](std::string_view text) {
    SyntaxNode node = SyntaxNode::leaf(SyntaxKind::Text, text);
    for (size_t i = 0; i < kDepth; i++) node.warn("layer");
    return node;
  };
  SyntaxNode a = tower("t");
  EXPECT_EQ(a.full_text().view(), "t");
  EXPECT_EQ(a.errors_and_warnings().warnings.size(), kDepth);
  EXPECT_TRUE(a.spanless_eq(tower("t")));
  EXPECT_FALSE(a.spanless_eq(tower("u")));
  EXPECT_TRUE(hash128(a) == hash128(tower("t")));
  a.synthesize(Span::from_number(FileId::from_raw(1), 9));
  a.convert_to_kind(SyntaxKind::Ident);
  EXPECT_EQ(a.kind(), SyntaxKind::Ident);
}

TEST(DeepTree, ReleasingSharedParts) {
  SyntaxNode root = chain(problem());
  // A copy of the middle shares its records with the tree; dropping the tree must leave it whole.
  SyntaxNode middle = down(root, kDepth / 2);
  root = SyntaxNode();
  EXPECT_EQ(middle.full_text().view(), chain_text("?x", kDepth / 2));
  EXPECT_EQ(middle.errors_and_warnings().errors.size(), 1u);

  // Assigning a node from the node's own subtree.
  SyntaxNode copy = middle;
  middle = middle.children()[0];
  EXPECT_EQ(middle.len(), copy.len() - 2);
  middle = SyntaxNode();
  EXPECT_EQ(copy.full_text().view(), chain_text("?x", kDepth / 2));

  // Converting a deep node into an error drops the whole subtree but keeps its text.
  copy.convert_to_error("gone");
  EXPECT_EQ(copy.full_text().view(), chain_text("?x", kDepth / 2));
  EXPECT_EQ(copy.errors_and_warnings().errors.size(), 1u);
}

}  // namespace deep_tree_test
}  // namespace runel
