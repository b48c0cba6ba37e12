#include "runel/syntax/syntax_node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runel {
namespace numbering_test {

constexpr uint64_t kStart = Span::kNumberStart;
constexpr uint64_t kEnd = Span::kFullRange;

FileId file(uint16_t raw) { return FileId::from_raw(raw); }

SyntaxNode leaf(std::string_view text) { return SyntaxNode::leaf(SyntaxKind::Text, text); }

SyntaxNode inner(std::vector<SyntaxNode> children) { return SyntaxNode::inner(SyntaxKind::Markup, std::move(children)); }

// Checks everything a numbered tree promises: the file id on every span, numbers increasing in
// pre-order, each subtree inside its parent's interval, each sibling's subtree below the next
// sibling's number, and summaries that agree with the children.
void check_numbered(const SyntaxNode& node, FileId id, uint64_t& last) {
  ASSERT_EQ(node.span().id(), id);
  uint64_t number = node.span().number();
  ASSERT_GT(number, last);
  last = number;
  ASSERT_GT(node.upper(), number);
  std::span<const SyntaxNode> children = node.children();
  size_t len = 0;
  size_t descendants = 1;
  bool erroneous = false;
  bool warned = false;
  for (size_t i = 0; i < children.size(); i++) {
    const SyntaxNode& child = children[i];
    check_numbered(child, id, last);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_GT(child.span().number(), number);
    ASSERT_LE(child.upper(), node.upper());
    if (i + 1 < children.size()) {
      ASSERT_LE(child.upper(), children[i + 1].span().number());
    }
    ASSERT_LT(last, node.upper());
    len += child.len();
    descendants += child.descendants();
    erroneous |= child.erroneous();
    warned |= child.warned();
  }
  if (!node.is_inner()) return;
  ASSERT_EQ(node.len(), len);
  ASSERT_EQ(node.descendants(), descendants);
  ASSERT_EQ(node.erroneous(), erroneous);
  // A warned node answers for its warning; its stored flag is not visible.
  if (!node.is_warned()) {
    ASSERT_EQ(node.warned(), warned);
  }
}

void check_numbered(const SyntaxNode& root, FileId id) {
  uint64_t last = 0;
  check_numbered(root, id, last);
}

std::vector<Span> child_spans(const SyntaxNode& node) {
  std::vector<Span> spans;
  for (const SyntaxNode& child : node.children()) spans.push_back(child.span());
  return spans;
}

// ---- Numbering ---------------------------------------------------------------------------------------

TEST(Numbering, WholeTreeOverTheFullRange) {
  SyntaxNode root = inner({leaf("a"), leaf("b")});
  ASSERT_TRUE(root.assign_numbers(file(1), std::nullopt, kStart, kEnd).is_ok());
  uint64_t stride = (kEnd - kStart) / 6;
  EXPECT_EQ(root.span(), Span::from_number(file(1), kStart + stride / 2));
  EXPECT_EQ(root.upper(), kEnd);
  // The first child's interval begins one stride in; a leaf sits in the middle of its interval.
  EXPECT_EQ(root.children()[0].span().number(), (2 * (kStart + stride) + stride) / 2);
  EXPECT_EQ(root.children()[1].span().number(), (2 * (kStart + 2 * stride) + stride) / 2);
  check_numbered(root, file(1));
  // Everything sits in the first half, leaving the rest for later edits.
  EXPECT_LT(root.children()[1].upper(), kStart + (kEnd - kStart) / 2 + 1);
}

TEST(Numbering, StrideFallbackAndFailure) {
  struct Case {
    uint64_t size;
    bool ok;
  };
  // Three nodes: size 6 gives the normal stride 1; 5 and 3 only the fallback 5 / 3 and 3 / 3.
  const Case cases[] = {{6, true}, {5, true}, {3, true}, {2, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SyntaxNode root = inner({leaf("a"), leaf("b")});
    auto result = root.assign_numbers(file(1), std::nullopt, 100, 100 + c.size);
    EXPECT_EQ(result.is_ok(), c.ok);
    if (c.ok) check_numbered(root, file(1));
  }
  SyntaxNode root = inner({leaf("a"), leaf("b")});
  ASSERT_TRUE(root.assign_numbers(file(1), std::nullopt, 100, 105).is_ok());
  EXPECT_EQ(root.span().number(), 100u);
  EXPECT_EQ(root.children()[0].span().number(), 101u);
  EXPECT_EQ(root.children()[1].span().number(), 102u);
  EXPECT_EQ(root.upper(), 105u);
}

TEST(Numbering, NestedAndWarnedNodes) {
  SyntaxNode nested = inner({leaf("b"), SyntaxNode::error("e", "c")});
  nested.warn("w");
  SyntaxNode root = inner({leaf("a"), nested, inner({}), leaf("d")});
  ASSERT_TRUE(root.assign_numbers(file(7), std::nullopt, kStart, kEnd).is_ok());
  check_numbered(root, file(7));
  // The warned value carries the number; its subtree's upper is the end of its interval.
  const SyntaxNode& w = root.children()[1];
  EXPECT_TRUE(w.is_warned());
  EXPECT_GT(w.upper(), w.span().number() + 1);
  EXPECT_LE(w.upper(), root.children()[2].span().number());
  EXPECT_EQ(w.errors_and_warnings().warnings[0].span, DiagSpan::from(w.span()));
}

TEST(Numbering, ARangeNumbersOnlyThoseChildren) {
  SyntaxNode root = inner({leaf("a"), inner({leaf("b")}), leaf("c"), leaf("d")});
  ASSERT_TRUE(root.assign_numbers(file(1), std::nullopt, 1000, 2000).is_ok());
  std::vector<Span> before = child_spans(root);
  Span root_span = root.span();

  ASSERT_TRUE(root.assign_numbers(file(1), IndexRange{1, 3}, 1300, 1400).is_ok());
  std::vector<Span> after = child_spans(root);
  EXPECT_EQ(root.span(), root_span);
  EXPECT_EQ(root.upper(), 2000u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[3], before[3]);
  // Three nodes in 100 numbers: stride 16; the inner child halves it again for its own number.
  EXPECT_EQ(after[1].number(), 1300 + 8 / 2);
  EXPECT_EQ(root.children()[1].upper(), 1332u);
  EXPECT_EQ(after[2].number(), 1332 + 16 / 2);

  // An empty range succeeds at once, even with no room at all.
  EXPECT_TRUE(root.assign_numbers(file(1), IndexRange{2, 2}, 5, 5).is_ok());
  EXPECT_TRUE(root.assign_numbers(file(1), IndexRange{3, 1}, 5, 5).is_ok());
  EXPECT_EQ(child_spans(root), after);
}

TEST(NumberingDeathTest, ChildRangeOutsideTheChildren) {
  SyntaxNode root = inner({leaf("a")});
  ASSERT_TRUE(root.assign_numbers(file(1), std::nullopt, kStart, kEnd).is_ok());
  EXPECT_DEATH((void)root.assign_numbers(file(1), IndexRange{0, 2}, kStart, kEnd), "child range");
  EXPECT_DEATH((void)root.splice_children({1, 2}, {}), "child range");
}

// ---- Splicing ------------------------------------------------------------------------------------------

SyntaxNode numbered_row(size_t count, uint64_t lo = kStart, uint64_t hi = kEnd) {
  std::vector<SyntaxNode> children;
  for (size_t i = 0; i < count; i++) children.push_back(leaf(std::string(1, static_cast<char>('a' + i))));
  SyntaxNode root = inner(std::move(children));
  if (root.assign_numbers(file(1), std::nullopt, lo, hi).is_err()) ADD_FAILURE() << "numbering failed";
  return root;
}

TEST(Splice, EqualReplacementKeepsEverything) {
  SyntaxNode root = numbered_row(4);
  std::vector<Span> before = child_spans(root);
  std::vector<SyntaxNode> same(root.children().begin() + 1, root.children().begin() + 3);
  for (SyntaxNode& node : same) node.synthesize(Span::detached());
  ASSERT_TRUE(root.splice_children({1, 3}, same).is_ok());
  EXPECT_EQ(child_spans(root), before);
  EXPECT_EQ(root.len(), 4u);
  EXPECT_EQ(root.descendants(), 5u);
}

TEST(Splice, ReplacesTheMiddleAndKeepsEqualEnds) {
  SyntaxNode root = numbered_row(5);  // a b c d e
  std::vector<Span> before = child_spans(root);
  SyntaxNode fresh = inner({leaf("x"), SyntaxNode::error("bad", "yy")});
  // b and d come back unchanged at the ends of the replacement and keep their numbers.
  ASSERT_TRUE(root.splice_children({1, 4}, {leaf("b"), fresh, leaf("z"), leaf("d")}).is_ok());
  EXPECT_EQ(root.full_text(), "abxyyzde");
  EXPECT_EQ(root.descendants(), 9u);
  EXPECT_TRUE(root.erroneous());
  std::vector<Span> after = child_spans(root);
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[4], before[3]);
  EXPECT_EQ(after[5], before[4]);
  EXPECT_GT(after[2].number(), before[1].number());
  EXPECT_LT(root.children()[3].upper(), before[3].number() + 1);
  check_numbered(root, file(1));

  // Taking the error out again clears the flag; a warned child sets the other.
  SyntaxNode warned = leaf("w");
  warned.warn("careful");
  ASSERT_TRUE(root.splice_children({2, 3}, {warned}).is_ok());
  EXPECT_FALSE(root.erroneous());
  EXPECT_TRUE(root.warned());
  EXPECT_EQ(root.full_text(), "abwzde");
  check_numbered(root, file(1));
}

TEST(Splice, FlagsOfKeptChildrenSurvive) {
  SyntaxNode warned = leaf("w");
  warned.warn("careful");
  SyntaxNode root = inner({SyntaxNode::error("e", "x"), leaf("a"), warned});
  ASSERT_TRUE(root.assign_numbers(file(1), std::nullopt, kStart, kEnd).is_ok());
  ASSERT_TRUE(root.splice_children({1, 2}, {leaf("b")}).is_ok());
  EXPECT_TRUE(root.erroneous());
  EXPECT_TRUE(root.warned());
  ASSERT_TRUE(root.splice_children({0, 1}, {leaf("c")}).is_ok());
  EXPECT_FALSE(root.erroneous());
  EXPECT_TRUE(root.warned());
  check_numbered(root, file(1));
}

TEST(Splice, InsertsAtBothEnds) {
  SyntaxNode root = numbered_row(2);
  ASSERT_TRUE(root.splice_children({0, 0}, {leaf("<")}).is_ok());
  ASSERT_TRUE(root.splice_children({3, 3}, {leaf(">"), inner({leaf("!")})}).is_ok());
  EXPECT_EQ(root.full_text(), "<ab>!");
  check_numbered(root, file(1));

  SyntaxNode empty = inner({});
  ASSERT_TRUE(empty.assign_numbers(file(1), std::nullopt, kStart, kEnd).is_ok());
  ASSERT_TRUE(empty.splice_children({0, 0}, {leaf("x"), leaf("y")}).is_ok());
  check_numbered(empty, file(1));
  ASSERT_TRUE(empty.splice_children({0, 2}, {}).is_ok());
  EXPECT_EQ(empty.len(), 0u);
  EXPECT_EQ(empty.descendants(), 1u);
}

TEST(Splice, NothingToDoOrNowhereToNumber) {
  SyntaxNode plain = leaf("x");
  EXPECT_TRUE(plain.splice_children({0, 0}, {leaf("y")}).is_ok());
  EXPECT_TRUE(plain.spanless_eq(leaf("x")));

  SyntaxNode detached = inner({leaf("a")});
  auto result = detached.splice_children({0, 1}, {leaf("b")});
  EXPECT_TRUE(result.is_err());
  EXPECT_EQ(detached.full_text(), "a");
  EXPECT_EQ(detached.len(), 1u);
}

TEST(Splice, WindowGrowsUntilTheNeighboursMakeRoom) {
  // Eleven leaves numbered by hand: indices 2 to 8 are packed tight around the replaced index 5.
  const uint64_t numbers[] = {3000, 3100, 3300, 3301, 3302, 3303, 3304, 3305, 3306, 3400, 3500};
  SyntaxNode root = numbered_row(11, 100, 100000);
  for (size_t i = 0; i < 11; i++) root.children_mut()[i].synthesize(Span::from_number(file(1), numbers[i]));
  ASSERT_LT(root.span().number(), 3000u);
  ASSERT_GT(root.upper(), 3500u);

  // Windows of 0, 1 and 2 neighbours have no room. One of 3 would (3101..3400), but the window
  // doubles to 4 and renumbers indices 1 to 9 within 3001..3500.
  ASSERT_TRUE(root.splice_children({5, 6}, {leaf("new")}).is_ok());
  std::vector<Span> after = child_spans(root);
  EXPECT_EQ(after[0].number(), numbers[0]);
  EXPECT_EQ(after[10].number(), numbers[10]);
  for (size_t i = 1; i < 10; i++) {
    EXPECT_GE(after[i].number(), 3001u) << i;
    EXPECT_LT(after[i].number(), 3500u) << i;
  }
  EXPECT_NE(after[1].number(), numbers[1]);
  EXPECT_NE(after[9].number(), numbers[9]);
  check_numbered(root, file(1));
}

TEST(Splice, FailsOnlyAfterTryingEveryChild) {
  // The whole node's interval is too small; the window grows 1, 2, 4 and then covers all nine.
  SyntaxNode root = numbered_row(9, 100, 110);
  EXPECT_TRUE(root.splice_children({4, 5}, {leaf("new")}).is_err());
  EXPECT_EQ(root.full_text(), "abcdnewfghi");
  EXPECT_EQ(root.len(), 11u);
}

TEST(Splice, RefreshSummaryAfterAChildChanged) {
  SyntaxNode root = inner({leaf("a"), inner({leaf("b"), leaf("c")})});
  ASSERT_TRUE(root.assign_numbers(file(1), std::nullopt, kStart, kEnd).is_ok());
  SyntaxNode& child = root.children_mut()[1];
  size_t prev_len = child.len();
  size_t prev_desc = child.descendants();
  ASSERT_TRUE(child.splice_children({1, 2}, {SyntaxNode::error("bad", "xyz"), leaf("d")}).is_ok());
  root.refresh_summary(prev_len, child.len(), prev_desc, child.descendants());
  EXPECT_EQ(root.len(), 6u);
  EXPECT_EQ(root.descendants(), 6u);
  EXPECT_TRUE(root.erroneous());
  check_numbered(root, file(1));

  SyntaxNode plain = leaf("x");
  plain.refresh_summary(1, 5, 1, 9);
  EXPECT_EQ(plain.len(), 1u);
}

// ---- Random splices ----------------------------------------------------------------------------------

// A small deterministic generator, so the sequence is the same with every standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : m_state(seed) {}
  uint64_t next() {
    m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return m_state >> 33;
  }
  size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
  bool chance(size_t percent) { return below(100) < percent; }

 private:
  uint64_t m_state;
};

// Every leaf and error text is unique, so structural equality holds only between copies.
class TreeMaker {
 public:
  explicit TreeMaker(Rng& rng) : m_rng(rng) {}

  SyntaxNode node(int depth) {
    SyntaxNode made;
    if (depth > 0 && m_rng.chance(35)) {
      std::vector<SyntaxNode> children;
      // At least one child: two empty inner nodes of one kind would be structurally equal.
      size_t count = 1 + m_rng.below(4);
      for (size_t i = 0; i < count; i++) children.push_back(node(depth - 1));
      made = SyntaxNode::inner(SyntaxKind::Strong, std::move(children));
    } else if (m_rng.chance(10)) {
      made = SyntaxNode::error("bad", fresh_text());
    } else {
      made = SyntaxNode::leaf(SyntaxKind::Text, fresh_text());
    }
    if (m_rng.chance(10)) made.warn("odd");
    return made;
  }

  std::vector<SyntaxNode> row(size_t count, int depth) {
    std::vector<SyntaxNode> nodes;
    for (size_t i = 0; i < count; i++) nodes.push_back(node(depth));
    return nodes;
  }

 private:
  SharedString fresh_text() { return SharedString("t" + std::to_string(m_counter++)); }

  Rng& m_rng;
  uint64_t m_counter = 0;
};

// Collects every inner node as a path of child indices from the root.
void inner_paths(const SyntaxNode& node, std::vector<size_t>& path, std::vector<std::vector<size_t>>& out) {
  if (!node.is_inner()) return;
  out.push_back(path);
  for (size_t i = 0; i < node.children().size(); i++) {
    path.push_back(i);
    inner_paths(node.children()[i], path, out);
    path.pop_back();
  }
}

void all_spans(const SyntaxNode& node, std::vector<Span>& out) {
  out.push_back(node.span());
  for (const SyntaxNode& child : node.children()) all_spans(child, out);
}

struct SpliceOutcome {
  bool ok;
  std::vector<SyntaxNode> expected_children;  // the old prefix, the new nodes, the old suffix
  size_t kept_prefix;                         // children before the new run
  size_t kept_suffix;                         // children after it
};

// Splices a random run of the inner node at `path`: the replacement repeats some of the old
// children at both ends around new nodes. Ancestors get their summaries refreshed on the way up.
SpliceOutcome random_splice(SyntaxNode& root, const std::vector<size_t>& path, Rng& rng, TreeMaker& maker) {
  std::vector<SyntaxNode*> chain{&root};
  for (size_t index : path) chain.push_back(&chain.back()->children_mut()[index]);
  std::vector<std::pair<size_t, size_t>> before;
  for (SyntaxNode* node : chain) before.emplace_back(node->len(), node->descendants());

  SyntaxNode& target = *chain.back();
  std::span<const SyntaxNode> old = target.children();
  size_t s = rng.below(old.size() + 1);
  size_t e = s + rng.below(old.size() - s + 1);
  size_t p = rng.below(e - s + 1);
  size_t q = rng.below(e - s - p + 1);
  std::vector<SyntaxNode> replacement(old.begin() + static_cast<ptrdiff_t>(s),
                                      old.begin() + static_cast<ptrdiff_t>(s + p));
  for (SyntaxNode& node : maker.row(rng.below(4), 2)) replacement.push_back(std::move(node));
  replacement.insert(replacement.end(), old.begin() + static_cast<ptrdiff_t>(e - q), old.begin() + static_cast<ptrdiff_t>(e));

  SpliceOutcome outcome;
  outcome.expected_children.assign(old.begin(), old.begin() + static_cast<ptrdiff_t>(s));
  outcome.expected_children.insert(outcome.expected_children.end(), replacement.begin(), replacement.end());
  outcome.expected_children.insert(outcome.expected_children.end(), old.begin() + static_cast<ptrdiff_t>(e), old.end());
  outcome.kept_prefix = s + p;
  outcome.kept_suffix = old.size() - e + q;

  outcome.ok = target.splice_children({s, e}, std::move(replacement)).is_ok();
  for (size_t k = chain.size() - 1; k > 0; k--) {
    chain[k - 1]->refresh_summary(before[k].first, chain[k]->len(), before[k].second, chain[k]->descendants());
  }
  return outcome;
}

TEST(Splice, RandomTreesKeepTheirInvariants) {
  Rng rng(20240611);
  TreeMaker maker(rng);
  const FileId id = file(3);
  size_t spliced = 0;
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    SyntaxNode root = SyntaxNode::inner(SyntaxKind::Markup, maker.row(1 + rng.below(8), 3));
    ASSERT_TRUE(root.assign_numbers(id, std::nullopt, kStart, kEnd).is_ok());
    ASSERT_NO_FATAL_FAILURE(check_numbered(root, id));

    for (int step = 0; step < 25; step++) {
      SCOPED_TRACE(step);
      std::vector<std::vector<size_t>> paths;
      std::vector<size_t> path;
      inner_paths(root, path, paths);
      const std::vector<size_t>& chosen = paths[rng.below(paths.size())];

      // Copy the tree first: the splice must not leak into other holders of the records.
      SyntaxNode snapshot = root;
      std::vector<Span> snapshot_spans;
      all_spans(snapshot, snapshot_spans);
      std::vector<Span> old_children;
      {
        const SyntaxNode* at = &root;
        for (size_t index : chosen) at = &at->children()[index];
        old_children = child_spans(*at);
      }

      SpliceOutcome outcome = random_splice(root, chosen, rng, maker);
      // The full range leaves gaps far wider than these trees ever need, so every splice succeeds
      // within its first window.
      ASSERT_TRUE(outcome.ok);
      spliced++;
      ASSERT_NO_FATAL_FAILURE(check_numbered(root, id));

      const SyntaxNode* target = &root;
      for (size_t index : chosen) target = &target->children()[index];
      std::span<const SyntaxNode> now = target->children();
      ASSERT_EQ(now.size(), outcome.expected_children.size());
      for (size_t i = 0; i < now.size(); i++) ASSERT_TRUE(now[i].spanless_eq(outcome.expected_children[i])) << i;
      for (size_t i = 0; i < outcome.kept_prefix; i++) EXPECT_EQ(now[i].span(), old_children[i]) << i;
      for (size_t k = 1; k <= outcome.kept_suffix; k++)
        EXPECT_EQ(now[now.size() - k].span(), old_children[old_children.size() - k]) << k;

      std::vector<Span> still;
      all_spans(snapshot, still);
      ASSERT_EQ(still, snapshot_spans);
    }
  }
  EXPECT_EQ(spliced, 40u * 25u);
}

TEST(Splice, RandomSplicesInTightIntervals) {
  // Small intervals force the window to grow; a failure is followed by renumbering the whole
  // tree, as the reparser's fallback does.
  Rng rng(77);
  TreeMaker maker(rng);
  const FileId id = file(3);
  size_t failures = 0;
  for (int round = 0; round < 30; round++) {
    SCOPED_TRACE(round);
    SyntaxNode root = SyntaxNode::inner(SyntaxKind::Markup, maker.row(4 + rng.below(8), 2));
    uint64_t room = root.descendants() * (2 + rng.below(3));
    ASSERT_TRUE(root.assign_numbers(id, std::nullopt, kStart, kStart + room).is_ok());
    for (int step = 0; step < 20; step++) {
      SCOPED_TRACE(step);
      std::vector<size_t> top;  // the root only: nested nodes have hardly any room here
      SpliceOutcome outcome = random_splice(root, top, rng, maker);
      if (!outcome.ok) {
        failures++;
        room = root.descendants() * (2 + rng.below(3));
        ASSERT_TRUE(root.assign_numbers(id, std::nullopt, kStart, kStart + room).is_ok());
      }
      ASSERT_NO_FATAL_FAILURE(check_numbered(root, id));
      ASSERT_EQ(root.children().size(), outcome.expected_children.size());
    }
  }
  EXPECT_GT(failures, 0u);
}

}  // namespace numbering_test
}  // namespace runel
