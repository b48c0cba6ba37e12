/*
 * Tests the linked view of a syntax tree, in which a node also knows its parent, its index and its
 * offset in the text. Most trees are built by hand so that each offset can be counted from the
 * leaf texts; others come from the parser or from an edited source. The tests reach nodes through
 * children, siblings, leaves, a cursor or a span, then compare node addresses, offsets and indexes
 * with what the tree was built to hold. Finding by number needs a tree whose nodes are numbered
 * first, while finding by raw range works from offsets alone. The last test ties the ways of
 * reaching a node together on one parsed document.
 */
#include "runel/syntax/linked_node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linked_test_util.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/source.h"

namespace runel {
namespace linked_node_test {

using namespace tree_test;

// Builds the file id for a raw number; the tests use 1 throughout, and 9 once as a differing id.
FileId file(uint16_t raw) { return FileId::from_raw(raw); }

// Numbers the whole tree in place, which must happen before any find by number, because a tree
// fresh from the builders or from parse has no numbers to match. An ASSERT that fails here ends
// only this helper, not the test that called it.
void number(SyntaxNode& root) {
  ASSERT_TRUE(root.assign_numbers(file(1), std::nullopt, Span::kNumberStart, Span::kFullRange).is_ok());
}

// «ab*xyz*cd»: a text, strong text, an empty markup node and another text.
SyntaxNode nested_tree() {
  // Offsets follow from the text lengths: ab is 0..2, the strong node 2..7 with its body at 3..6,
  // the empty markup 7..7 and cd 7..9. The empty node shares offset 7 with cd, so an offset alone
  // does not identify a child.
  return inner(K::Markup,
               {leaf(K::Text, "ab"),
                inner(K::Strong, {leaf(K::Star, "*"), inner(K::Markup, {leaf(K::Text, "xyz")}), leaf(K::Star, "*")}),
                inner(K::Markup, {}), leaf(K::Text, "cd")});
}

// ---- Root and children ----------------------------------------------------------------------------

TEST(LinkedNode, RootHasNoPlaceAndNoNeighbours) {
  SyntaxNode root = inner(K::Markup, {leaf(K::Text, "a"), leaf(K::Text, "b")});
  LinkedNode linked(root);
  // The address is compared, not the content: the linked node refers to the caller's tree instead
  // of holding a copy of it.
  EXPECT_EQ(&linked.get(), &root);
  EXPECT_EQ(linked.parent(), nullptr);
  EXPECT_EQ(linked.index(), 0u);
  EXPECT_EQ(linked.offset(), 0u);
  // The range is offset to offset plus length: two texts of one byte each give 0..2.
  EXPECT_EQ(linked.range(), (IndexRange{0, 2}));
  // A node without a parent has no siblings to look among, and the leaf steps do not descend into
  // the root's own children either, so they are empty although the root holds two leaves.
  EXPECT_FALSE(linked.next_sibling());
  EXPECT_FALSE(linked.prev_sibling());
  EXPECT_FALSE(linked.prev_sibling_with_trivia());
  EXPECT_FALSE(linked.next_sibling_kind());
  EXPECT_FALSE(linked.next_leaf());
  EXPECT_FALSE(linked.prev_leaf());
  // Past the last leaf and before the first one.
  EXPECT_FALSE(pick(root, K::Text, 1).next_leaf());
  EXPECT_FALSE(pick(root, K::Text, 0).prev_leaf());
  SyntaxNode lone = leaf(K::Text, "x");
  EXPECT_TRUE(LinkedNode(lone).children().empty());
}

TEST(LinkedNode, ChildrenFromBothEnds) {
  SyntaxNode root = nested_tree();
  // The temporary LinkedNode is gone after this statement, so the iterator has to stand on its own
  // copy of the parent record.
  LinkedChildren children = LinkedNode(root).children();
  ASSERT_EQ(children.len(), 4u);

  std::optional<LinkedNode> first = children.next();
  // Taking from the back must still give positions counted from the front: the last of four
  // children has index 3, and its offset is the total length 9 less its own 2, which is 7.
  std::optional<LinkedNode> last = children.next_back();
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->index(), 0u);
  EXPECT_EQ(first->offset(), 0u);
  EXPECT_EQ(last->index(), 3u);
  EXPECT_EQ(last->offset(), 7u);
  // One child was taken from each end, so the remaining length drops from 4 to 2.
  EXPECT_EQ(children.len(), 2u);

  // The ends are now taken in the opposite order, back before front, to show that neither end
  // disturbs the index or offset kept for the other.
  std::optional<LinkedNode> third = children.next_back();
  std::optional<LinkedNode> second = children.next();
  ASSERT_TRUE(second && third);
  EXPECT_EQ(second->kind(), K::Strong);
  EXPECT_EQ(second->index(), 1u);
  EXPECT_EQ(second->range(), (IndexRange{2, 7}));
  EXPECT_EQ(third->kind(), K::Markup);
  EXPECT_EQ(third->index(), 2u);
  // An empty node still has a place: its range starts and ends at 7, right after the strong node.
  EXPECT_EQ(third->range(), (IndexRange{7, 7}));
  // Once the two ends have met, both directions report the end, and no child is given out twice.
  EXPECT_FALSE(children.next());
  EXPECT_FALSE(children.next_back());

  // Siblings share one parent record, which is a copy of the iterated node.
  EXPECT_EQ(first->parent(), last->parent());
  EXPECT_EQ(&first->parent()->get(), &root);

  std::vector<size_t> offsets;
  // A forward walk adds up the lengths: 0, then 0+2, then 2+5, then 7+0 after the empty node.
  for (const LinkedNode& child : LinkedNode(root).children()) offsets.push_back(child.offset());
  EXPECT_EQ(offsets, (std::vector<size_t>{0, 2, 7, 7}));
}

TEST(LinkedNode, ParentChainOutlivesTheNodesItWasMadeFrom) {
  SyntaxNode root = nested_tree();
  // Cursor 4 lies strictly inside xyz (3..6), so the side makes no difference here. The LinkedNode
  // for the root is a temporary; only the chain of parent records held by the result keeps the
  // ancestors reachable below.
  std::optional<LinkedNode> xyz = LinkedNode(root).leaf_at(4, LinkedNode::Side::Before);
  ASSERT_TRUE(xyz);
  EXPECT_EQ(xyz->get().leaf_text(), "xyz");
  EXPECT_EQ(xyz->offset(), 3u);
  // This pointer refers to a record held through xyz, so it is valid only while something still
  // holds that chain.
  const LinkedNode* body = xyz->parent();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->kind(), K::Markup);
  // The body starts where its only child starts, so both have offset 3.
  EXPECT_EQ(body->offset(), 3u);
  const LinkedNode* strong = body->parent();
  ASSERT_NE(strong, nullptr);
  EXPECT_EQ(strong->kind(), K::Strong);
  EXPECT_EQ(strong->index(), 1u);
  ASSERT_NE(strong->parent(), nullptr);
  EXPECT_EQ(&strong->parent()->get(), &root);
  EXPECT_EQ(strong->parent()->parent(), nullptr);

  // Reassigning a node from its own ancestor must not free the record it reads.
  LinkedNode walker = *xyz;
  // Two steps up from xyz: first to the markup body, then to the strong node.
  walker = *walker.parent();
  walker = *walker.parent();
  EXPECT_EQ(walker.kind(), K::Strong);
}

// ---- Siblings and leaves --------------------------------------------------------------------------

TEST(LinkedNode, SiblingsSkipTrivia) {
  // «a /*c*/ b // x»
  SyntaxNode root =
      inner(K::Code, {leaf(K::Ident, "a"), leaf(K::Space, " "), leaf(K::BlockComment, "/*c*/"), leaf(K::Space, " "),
                      leaf(K::Ident, "b"), leaf(K::Space, " "), leaf(K::LineComment, "// x")});
  // By text length a is 0..1, the comment 2..7 between two single spaces, and b 8..9, with a at
  // index 0 and b at index 4.
  LinkedNode a = pick(root, K::Ident, 0);
  LinkedNode b = pick(root, K::Ident, 1);

  std::optional<LinkedNode> next = a.next_sibling();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->index(), 4u);
  // The skipped nodes still count towards the position: 1 for a, 1 for a space, 5 for the comment
  // and 1 for a space make 8.
  EXPECT_EQ(next->offset(), 8u);
  EXPECT_EQ(a.next_sibling_kind(), K::Ident);

  std::optional<LinkedNode> prev = b.prev_sibling();
  ASSERT_TRUE(prev);
  EXPECT_EQ(prev->index(), 0u);
  EXPECT_EQ(prev->offset(), 0u);
  EXPECT_EQ(b.prev_sibling_kind(), K::Ident);

  // This variant does not skip trivia, so it stops at the direct neighbour, the space at index 3,
  // where prev_sibling went on to a.
  std::optional<LinkedNode> before = b.prev_sibling_with_trivia();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->kind(), K::Space);
  EXPECT_EQ(before->index(), 3u);
  EXPECT_EQ(before->offset(), 7u);

  // Only spaces and comments follow b; nothing precedes a.
  EXPECT_FALSE(b.next_sibling());
  EXPECT_FALSE(b.next_sibling_kind());
  EXPECT_FALSE(a.prev_sibling());
  EXPECT_FALSE(a.prev_sibling_kind());
  EXPECT_FALSE(a.prev_sibling_with_trivia());
}

TEST(LinkedNode, LeavesSkipTriviaErrorsAndEmptyNodes) {
  SyntaxNode warned = leaf(K::Text, "y");
  // The warning is set before the tree is built, because the braces below copy this node into its
  // parent and a later change would not reach the copy.
  warned.warn("w");
  // « ?*x* !_y_//z»: trivia, an error node and empty markup around strong and emphasized text.
  SyntaxNode root = inner(
      K::Markup, {leaf(K::Space, " "), SyntaxNode::error("e", "?"), inner(K::Markup, {}),
                  inner(K::Strong, {leaf(K::Star, "*"), inner(K::Markup, {leaf(K::Text, "x")}), leaf(K::Star, "*")}),
                  leaf(K::Space, " "), inner(K::Markup, {}), SyntaxNode::error("e", "!"),
                  inner(K::Emph, {leaf(K::Underscore, "_"), inner(K::Markup, {warned}), leaf(K::Underscore, "_")}),
                  leaf(K::LineComment, "//z")});
  // Pins the text that the expected offsets are counted in: the strong node is 2..5, the second
  // error 6..7, the emphasized text 7..10 and the comment 10..13.
  ASSERT_EQ(root.full_text(), " ?*x* !_y_//z");
  LinkedNode linked(root);

  struct Case {
    const char* what;
    std::optional<LinkedNode> got;
    std::optional<size_t> offset;  // of the expected leaf
  };
  // The number given to pick counts nodes of that kind in pre-order, the root included. For
  // Markup, 0 is the root, 1 the first empty node, 2 the strong body, 3 the second empty node and
  // 4 the body around the warned y at offset 8.
  const Case cases[] = {
      {"leftmost of the root", linked.leftmost_leaf(), 2},
      {"rightmost of the root", linked.rightmost_leaf(), 9},
      {"leftmost of an error node", pick(root, K::Error).leftmost_leaf(), std::nullopt},
      {"rightmost of an error node", pick(root, K::Error).rightmost_leaf(), std::nullopt},
      {"leftmost of empty markup", pick(root, K::Markup, 1).leftmost_leaf(), std::nullopt},
      {"a warned leaf is a leaf", pick(root, K::Markup, 4).leftmost_leaf(), 8},
      {"next of the strong body", pick(root, K::Text).next_leaf(), 4},
      {"next past empty markup and an error", pick(root, K::Star, 1).next_leaf(), 7},
      {"prev past empty markup and an error", pick(root, K::Underscore, 0).prev_leaf(), 4},
      {"next of the last leaf before a comment", pick(root, K::Underscore, 1).next_leaf(), std::nullopt},
      {"prev of the first leaf after an error", pick(root, K::Star, 0).prev_leaf(), std::nullopt},
      {"next leaf of an inner node", pick(root, K::Strong).next_leaf(), 7},
      {"prev leaf of an inner node", pick(root, K::Emph).prev_leaf(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Presence is compared first and ends the test on a mismatch, so that neither optional is read
    // while empty further down.
    ASSERT_EQ(c.got.has_value(), c.offset.has_value());
    if (!c.got) continue;
    EXPECT_TRUE(c.got->get().is_leaf());
    EXPECT_EQ(c.got->offset(), *c.offset);
  }
}

// ---- Leaf at a cursor -----------------------------------------------------------------------------

TEST(LinkedNode, LeafAtCursor) {
  SyntaxNode two = inner(K::Markup, {leaf(K::Text, "A"), leaf(K::Text, "B")});
  SyntaxNode one = inner(K::Markup, {leaf(K::Text, "A")});
  SyntaxNode nested = nested_tree();  // ab 0..2, * 2, xyz 3..6, * 6, empty markup 7..7, cd 7..9
  SyntaxNode lone = leaf(K::Text, "abc");
  // The root and its only child both have empty text at offset 0, so the two can be told apart
  // only by whether they have children.
  SyntaxNode only_empty = inner(K::Markup, {inner(K::Markup, {})});

  struct Case {
    const char* what;
    // A reference, so the trees above must stay alive and unchanged for as long as the table is
    // used.
    const SyntaxNode& tree;
    size_t cursor;
    LinkedNode::Side side;
    const char* text;  // of the expected leaf; null for none
    size_t offset;
  };
  // At a boundary, Before takes the leaf that ends at the cursor and After the one that starts
  // there: at cursor 7 that is the star at 6..7 or cd at 7..9, stepping over the empty markup
  // between them. At cursor 0 Before finds nothing when there are two children, yet finds A when A
  // is the only child.
  const Case cases[] = {
      {"boundary, before", two, 1, LinkedNode::Side::Before, "A", 0},
      {"boundary, after", two, 1, LinkedNode::Side::After, "B", 1},
      {"end of text, before", two, 2, LinkedNode::Side::Before, "B", 1},
      {"end of text, after", two, 2, LinkedNode::Side::After, nullptr, 0},
      {"start of text, after", two, 0, LinkedNode::Side::After, "A", 0},
      {"start of text, before", two, 0, LinkedNode::Side::Before, nullptr, 0},
      {"start of an only child, before", one, 0, LinkedNode::Side::Before, "A", 0},
      {"inside a leaf, before", nested, 1, LinkedNode::Side::Before, "ab", 0},
      {"inside a leaf, after", nested, 1, LinkedNode::Side::After, "ab", 0},
      {"inside a nested leaf", nested, 4, LinkedNode::Side::After, "xyz", 3},
      {"after the opening star, before", nested, 3, LinkedNode::Side::Before, "*", 2},
      {"after the opening star, after", nested, 3, LinkedNode::Side::After, "xyz", 3},
      {"after the strong text, before", nested, 7, LinkedNode::Side::Before, "*", 6},
      {"after the strong text, after", nested, 7, LinkedNode::Side::After, "cd", 7},
      {"end of nested text, before", nested, 9, LinkedNode::Side::Before, "cd", 7},
      {"end of nested text, after", nested, 9, LinkedNode::Side::After, nullptr, 0},
      {"beyond the text", nested, 10, LinkedNode::Side::Before, nullptr, 0},
      {"a leaf root at its end", lone, 3, LinkedNode::Side::Before, "abc", 0},
      {"a leaf root inside", lone, 2, LinkedNode::Side::After, "abc", 0},
      {"a leaf root at its end, after", lone, 3, LinkedNode::Side::After, nullptr, 0},
      {"an empty inner node counts as a leaf", only_empty, 0, LinkedNode::Side::Before, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<LinkedNode> got = LinkedNode(c.tree).leaf_at(c.cursor, c.side);
    // A null text means that no leaf is expected; an empty string means a leaf without text, so
    // the two must not be mixed up.
    ASSERT_EQ(got.has_value(), c.text != nullptr);
    if (!got) continue;
    EXPECT_EQ(got->get().full_text(), c.text);
    EXPECT_EQ(got->offset(), c.offset);
    // Rules out an inner node whose text and offset happen to equal those of the leaf below it, as
    // with the nested empty markup.
    EXPECT_TRUE(got->children().empty());
  }
}

// ---- Finding a span -------------------------------------------------------------------------------

// «#f(x, *y*)» with a warned argument list, as the parser would shape it after a hash.
SyntaxNode call_tree() {
  // The leaves read «#f(x, [*y*]) z» in full, with nodes up to seven levels deep, so a search has
  // to go down through several inner nodes.
  SyntaxNode args = inner(
      K::Args, {leaf(K::LeftParen, "("), leaf(K::Ident, "x"), leaf(K::Comma, ","), leaf(K::Space, " "),
                inner(K::ContentBlock,
                      {leaf(K::LeftBracket, "["),
                       inner(K::Markup, {inner(K::Strong, {leaf(K::Star, "*"), inner(K::Markup, {leaf(K::Text, "y")}),
                                                           leaf(K::Star, "*")})}),
                       leaf(K::RightBracket, "]")}),
                leaf(K::RightParen, ")")});
  // Set before args is moved into the tree. Every search for x, y or the brackets then passes
  // through a node that carries a warning.
  args.warn("w");
  return inner(K::Markup,
               {leaf(K::Hash, "#"), inner(K::FuncCall, {leaf(K::Ident, "f"), std::move(args)}), leaf(K::Text, " z")});
}

// Looks up each node by its own span and expects that very node back. The tree must be numbered
// already. Offset and index are compared as well, since the search works them out on its way down
// and could reach the right node with a wrong position.
void expect_every_node_found(const SyntaxNode& root) {
  LinkedNode linked(root);
  for (const LinkedNode& node : preorder(root)) {
    SCOPED_TRACE(node.kind().debug_name());
    std::optional<LinkedNode> found = linked.find(node.span());
    ASSERT_TRUE(found);
    EXPECT_EQ(&found->get(), &node.get());
    EXPECT_EQ(found->offset(), node.offset());
    EXPECT_EQ(found->index(), node.index());
  }
}

TEST(LinkedNode, FindsEveryNodeByNumber) {
  SyntaxNode root = call_tree();
  number(root);
  expect_every_node_found(root);

  // After a splice the new nodes sit in the gaps left by the first numbering.
  size_t count = root.children().size();
  std::vector<SyntaxNode> replacement{leaf(K::Text, " z"),
                                      inner(K::Emph, {leaf(K::Underscore, "_"), leaf(K::Underscore, "_")})};
  // Replaces only the last of three children with two nodes, giving four. The tree is not numbered
  // again, so the splice itself must give the new nodes numbers that the search can reach.
  ASSERT_TRUE(root.splice_children({count - 1, count}, std::move(replacement)).is_ok());
  ASSERT_EQ(root.children().size(), count + 1);
  expect_every_node_found(root);
}

TEST(LinkedNode, FindByNumberMisses) {
  SyntaxNode root = call_tree();
  number(root);
  LinkedNode linked(root);
  SyntaxNode text = leaf(K::Text, "t");

  EXPECT_FALSE(linked.find(Span::detached()));
  // The upper half of the interval stays free for later edits.
  EXPECT_FALSE(linked.find(Span::from_number(file(1), root.upper() - 1)));
  // Below the root's own number.
  EXPECT_FALSE(linked.find(Span::from_number(file(1), Span::kNumberStart)));
  // The file id is not compared: the caller does that.
  LinkedNode x = pick(root, K::Ident, 1);
  // Ident 1 is the x in the arguments, as f comes first in pre-order. The span names file 9 while
  // the tree was numbered for file 1, and x is found all the same.
  std::optional<LinkedNode> found = linked.find(Span::from_number(file(9), x.span().number()));
  ASSERT_TRUE(found);
  EXPECT_EQ(&found->get(), &x.get());
  // An unnumbered tree carries detached spans only.
  EXPECT_FALSE(LinkedNode(text).find(Span::from_number(file(1), 5)));
}

// The search by number against a walk over every node, on trees from the builders, a splice, the
// parser and a source edited in place; the probes are each node's number and its neighbours, so
// the gaps between numbers and the ends of the range are asked too.
TEST(LinkedNode, FindByNumberMatchesAWalkOverEveryNode) {
  // Compares find with a plain scan that needs no order among the numbers, so a mistake in how the
  // search picks a branch shows up as a difference.
  auto expect_same = [](const SyntaxNode& root) {
    std::vector<LinkedNode> nodes = preorder(root);
    std::vector<uint64_t> probes;
    for (const LinkedNode& node : nodes) {
      uint64_t n = node.span().number();
      // A probe need not belong to a node. The scan below decides whether a hit or a miss is
      // expected, so n + 1 may fall into a gap or on another node.
      probes.insert(probes.end(), {n - 1, n, n + 1, n + 1000});
    }
    LinkedNode linked(root);
    for (uint64_t probe : probes) {
      SCOPED_TRACE(probe);
      // Points into nodes, which must therefore not change while it is in use; null means that no
      // node has this number.
      const LinkedNode* expected = nullptr;
      for (const LinkedNode& node : nodes) {
        if (node.span().number() == probe) {
          expected = &node;
          break;
        }
      }
      std::optional<LinkedNode> found = linked.find(Span::from_number(file(1), probe));
      // Misses have to agree as well as hits: a node returned for an unused number fails here.
      ASSERT_EQ(found.has_value(), expected != nullptr);
      if (!found) continue;
      EXPECT_EQ(&found->get(), &expected->get());
      EXPECT_EQ(found->offset(), expected->offset());
      EXPECT_EQ(found->index(), expected->index());
    }
  };
  SyntaxNode built = nested_tree();
  number(built);
  SyntaxNode spliced = call_tree();
  number(spliced);
  size_t count = spliced.children().size();
  std::vector<SyntaxNode> replacement{leaf(K::Text, " z"), leaf(K::Space, " "), inner(K::Markup, {})};
  // With three children the range is 0..2, so the hash and the call are replaced and the numbered
  // text after them stays. The new nodes thus come before a sibling that keeps its number, the
  // opposite of a splice at the end.
  ASSERT_TRUE(spliced.splice_children({0, count - 1}, std::move(replacement)).is_ok());
  std::string text;
  // Forty similar paragraphs give the root many children, so that the search has to choose among
  // many siblings and not just a few.
  for (int i = 0; i < 40; i++) text += "Para " + std::to_string(i) + " with *bold* and $x^" + std::to_string(i) + "$.\n\n";
  SyntaxNode parsed = parse(text + "#let f(a, b) = { a + b }\n#f(1, [two])\n");
  number(parsed);
  Source source = Source::new_(file(1), text);
  // An empty range makes this a pure insertion. It adds 13 bytes inside the first paragraph, so
  // the next edit's range counts in the longer text.
  source.edit({10, 10}, "more *words* ");
  // Replaces 60 bytes, more than one paragraph of about 31, so the edit crosses a paragraph
  // boundary. No call to number follows: the source's own tree must still be searchable after both
  // edits.
  source.edit({200, 260}, "#box[x] _y_");
  for (const SyntaxNode* root : std::vector<const SyntaxNode*>{&built, &spliced, &parsed, &source.root()}) {
    expect_same(*root);
  }
}

TEST(LinkedNode, FindByRawRange) {
  // ab 0..2, strong 2..7 (its body 3..6 holds only xyz), markup 7..9 holding only markup holding cd.
  SyntaxNode root = inner(
      K::Markup, {leaf(K::Text, "ab"),
                  inner(K::Strong, {leaf(K::Star, "*"), inner(K::Markup, {leaf(K::Text, "xyz")}), leaf(K::Star, "*")}),
                  inner(K::Markup, {inner(K::Markup, {leaf(K::Text, "cd")})})});
  // The tree is left unnumbered on purpose of the lookup: a raw range is matched against the
  // places of the nodes, not against stored numbers.
  LinkedNode linked(root);
  struct Case {
    uint64_t start;
    uint64_t end;
    const SyntaxNode* expected;  // null for none
  };
  // Expected nodes are addresses inside root, so root must not be changed while the table is in
  // use.
  const SyntaxNode& strong = root.children()[1];
  // A range must match a node exactly. Several nodes can share one: 3..6 is both the strong body
  // and xyz, and 7..9 is two markup nodes and cd, where the first one met from the root is the
  // answer. Nothing covers 0..0, as no empty node sits there.
  const Case cases[] = {
      {0, 9, &root},
      {2, 7, &strong},
      {3, 6, &strong.children()[1]},  // the outermost node with exactly that range
      {7, 9, &root.children()[2]},
      {0, 2, &root.children()[0]},
      {1, 3, nullptr},  // straddles two children
      {3, 5, nullptr},  // inside a leaf without matching it
      {0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    std::optional<LinkedNode> found = linked.find(Span::from_raw_range(file(1), c.start, c.end));
    ASSERT_EQ(found.has_value(), c.expected != nullptr);
    if (!found) continue;
    EXPECT_EQ(&found->get(), c.expected);
    EXPECT_EQ(found->offset(), c.start);
  }
}

// ---- Mode after a node ----------------------------------------------------------------------------

TEST(LinkedNode, ModeAfterEachClass) {
  SyntaxNode root = inner(
      K::Markup,
      {leaf(K::Text, "a"),
       leaf(K::Hash, "#"),
       leaf(K::Ident, "x"),
       leaf(K::Space, " "),
       inner(K::Raw, {leaf(K::RawDelim, "`"), leaf(K::Text, "r"), leaf(K::RawDelim, "`")}),
       leaf(K::Hash, "#"),
       inner(K::Raw, {leaf(K::RawDelim, "`"), leaf(K::Text, "s"), leaf(K::RawDelim, "`")}),
       inner(K::Equation, {leaf(K::Dollar, "$"), leaf(K::Space, " "),
                           inner(K::Math, {inner(K::MathAttach, {leaf(K::MathIdent, "pi"), leaf(K::Hat, "^"),
                                                                 leaf(K::MathText, "2")})}),
                           leaf(K::Space, " "), leaf(K::Dollar, "$")}),
       leaf(K::Hash, "#"),
       inner(K::FuncCall, {leaf(K::Ident, "f"),
                           inner(K::Args, {leaf(K::LeftParen, "("), leaf(K::Int, "1"), leaf(K::Comma, ","),
                                           leaf(K::Space, " "), leaf(K::Str, "\"s\""), leaf(K::RightParen, ")")})}),
       leaf(K::Linebreak, "\\"),
       leaf(K::Space, " "),
       leaf(K::Label, "<l>"),
       leaf(K::Parbreak, "\n\n"),
       leaf(K::LineComment, "//c"),
       leaf(K::Hash, "#"),
       inner(K::ContentBlock,
             {leaf(K::LeftBracket, "["), inner(K::Markup, {leaf(K::Text, "t")}), leaf(K::RightBracket, "]")}),
       leaf(K::Hash, "#"),
       leaf(K::Space, " "),
       leaf(K::Str, "\"q\"")});
  // Guards the long builder above. The table picks nodes by kind and count, so a node added or
  // removed there can shift which one a row means.
  ASSERT_EQ(root.full_text(), "a#x `r`#`s`$ pi^2 $#f(1, \"s\")\\ <l>\n\n//c#[t]# \"q\"");

  struct Case {
    const char* what;
    SyntaxKind kind;
    size_t nth;
    // Empty means that the node has no mode after it, as for a comment or text inside a raw block.
    std::optional<SyntaxMode> expected;
  };
  // Some kinds settle the mode alone, such as a hash or a hat; others depend on their place. A
  // closing raw delimiter passes the question to its block: number 1 gives markup, but number 3
  // gives code because its block follows a hash. The hash must come directly before: in «# "q"»
  // the space between them makes the string give markup.
  const Case cases[] = {
      {"markup", K::Markup, 0, SyntaxMode::Markup},
      {"a paragraph break", K::Parbreak, 0, SyntaxMode::Markup},
      {"an opening bracket", K::LeftBracket, 0, SyntaxMode::Markup},
      {"a math identifier", K::MathIdent, 0, SyntaxMode::Math},
      {"a hat", K::Hat, 0, SyntaxMode::Math},
      {"a hash", K::Hash, 0, SyntaxMode::Code},
      {"an integer", K::Int, 0, SyntaxMode::Code},
      {"a comma asks the arguments", K::Comma, 0, SyntaxMode::Code},
      {"a line break asks the markup", K::Linebreak, 0, SyntaxMode::Markup},
      {"a closing bracket asks its block after a hash", K::RightBracket, 0, SyntaxMode::Code},
      {"a comment", K::LineComment, 0, std::nullopt},
      {"text in markup", K::Text, 0, SyntaxMode::Markup},
      {"text in a raw block", K::Text, 1, std::nullopt},
      {"the opening raw delimiter", K::RawDelim, 0, std::nullopt},
      {"the closing raw delimiter of a plain raw block", K::RawDelim, 1, SyntaxMode::Markup},
      {"the closing raw delimiter after a hash", K::RawDelim, 3, SyntaxMode::Code},
      {"the opening dollar sign", K::Dollar, 0, SyntaxMode::Math},
      {"the closing dollar sign asks the equation", K::Dollar, 1, SyntaxMode::Markup},
      {"a space in markup", K::Space, 0, SyntaxMode::Markup},
      {"a space directly in an equation", K::Space, 1, SyntaxMode::Math},
      {"a space in arguments", K::Space, 3, SyntaxMode::Code},
      {"an identifier after a hash", K::Ident, 0, SyntaxMode::Code},
      {"a callee asks its call", K::Ident, 1, SyntaxMode::Code},
      {"a string in arguments", K::Str, 0, SyntaxMode::Code},
      {"a label in markup", K::Label, 0, SyntaxMode::Markup},
      {"a content block after a hash", K::ContentBlock, 0, SyntaxMode::Code},
      {"a string with a space after the hash", K::Str, 1, SyntaxMode::Markup},
      {"a raw block after a hash", K::Raw, 1, SyntaxMode::Code},
      {"an equation not after a hash", K::Equation, 0, SyntaxMode::Markup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pick(root, c.kind, c.nth).mode_after(), c.expected);
  }
}

TEST(LinkedNode, ModeAfterAtTheRoot) {
  struct Case {
    SyntaxKind kind;
    std::optional<SyntaxMode> expected;
  };
  // The rows show what remains when there is nothing around the node: kinds that settle the mode
  // alone still answer, while those that would ask a parent give none.
  const Case cases[] = {
      {K::Text, SyntaxMode::Markup},  // no raw parent
      {K::RawDelim, std::nullopt},    // index 0
      {K::Dollar, SyntaxMode::Math},  // index 0
      {K::Space, std::nullopt},       // no equation, no parent to ask
      {K::Ident, std::nullopt},       // no hash, no parent to ask
      {K::Comma, std::nullopt},      {K::Code, SyntaxMode::Code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.debug_name());
    // Each node is its own root with index 0 and the same text, so only the kind can change the
    // result.
    SyntaxNode node = leaf(c.kind, "x");
    EXPECT_EQ(LinkedNode(node).mode_after(), c.expected);
  }
}

// Invariants that tie the operations together, on a parsed document: every node is found by its
// span, every non-empty leaf is found by a cursor at either of its ends, and the leaves reached by
// next_leaf from the first are exactly the non-trivia leaves in order.
TEST(LinkedNode, ParsedDocumentInvariants) {
  SyntaxNode root = parse(
      "= Intro <intro>\n"
      "Some *strong* and _emph_ text // comment\n"
      "- item #f(x, y: [body])\n"
      "/ Term: $a_1 + sqrt(b)$ here\n\n"
      "#let g(a, b) = { a /* note */ + b }\n"
      "#show heading: it => it.body\n"
      "`raw` @intro\n");
  // Without this the lookups by span in the loop would find nothing.
  number(root);
  LinkedNode linked(root);
  // Filled in pre-order, which for leaves is the order of the text, so both walks below can be
  // compared with it directly.
  std::vector<const SyntaxNode*> leaves;
  for (const LinkedNode& node : preorder(root)) {
    SCOPED_TRACE(std::string(node.kind().debug_name()) + " at " + std::to_string(node.offset()));
    std::optional<LinkedNode> found = linked.find(node.span());
    ASSERT_TRUE(found);
    EXPECT_EQ(&found->get(), &node.get());
    EXPECT_EQ(found->offset(), node.offset());
    // Inner nodes are left out because a cursor leads to a leaf below them, and empty nodes
    // because no cursor can lie within them or tell their start from their end.
    if (!node.children().empty() || node.len() == 0) continue;
    // Each leaf is asked for from both ends: one at 5..6 must be found by cursor 5 with After and
    // by cursor 6 with Before, never its neighbour.
    std::optional<LinkedNode> after = linked.leaf_at(node.offset(), LinkedNode::Side::After);
    std::optional<LinkedNode> before = linked.leaf_at(node.offset() + node.len(), LinkedNode::Side::Before);
    ASSERT_TRUE(after && before);
    EXPECT_EQ(&after->get(), &node.get());
    EXPECT_EQ(&before->get(), &node.get());
    // Trivia was checked with the cursor above but is not collected, since next_leaf and prev_leaf
    // step over it.
    if (node->is_leaf() && !node.kind().is_trivia()) leaves.push_back(&node.get());
  }
  std::vector<const SyntaxNode*> walked;
  // Starts from the leftmost leaf and not from the root, whose own next_leaf is empty. The walk
  // ends when no further leaf is found.
  for (std::optional<LinkedNode> leaf = linked.leftmost_leaf(); leaf; leaf = leaf->next_leaf())
    walked.push_back(&leaf->get());
  // Compares addresses in order, so a leaf that is skipped, repeated or swapped makes the lists
  // differ.
  EXPECT_EQ(walked, leaves);
  std::vector<const SyntaxNode*> backwards;
  // The walk goes from right to left, so each leaf is put at the front to bring the list back into
  // text order.
  for (std::optional<LinkedNode> leaf = linked.rightmost_leaf(); leaf; leaf = leaf->prev_leaf())
    backwards.insert(backwards.begin(), &leaf->get());
  EXPECT_EQ(backwards, leaves);
}

}  // namespace linked_node_test
}  // namespace runel
