/*
 * Checks the syntax tree's node type in its four variants (leaf, inner, error and warned wrapper):
 * summaries, copy-on-write sharing, diagnostics, equality, hashing and span assignment. Small
 * helpers build trees bottom-up with detached spans; the tests then change nodes in place and
 * compare them with expected values or with a copy taken earlier. Hash tests write the expected
 * stream by hand, so they notice a changed field order even where nodes still hash apart. The
 * order of calls matters, as synthesize clears the sub-ranges of hints and warnings that were
 * added before it.
 */
#include "runel/syntax/syntax_node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/utils/hash.h"

namespace runel {
namespace syntax_node_test {

using Variant = SyntaxNode::Variant;

FileId file(uint16_t raw) { return FileId::from_raw(raw); }

SyntaxNode leaf(std::string_view text, SyntaxKind kind = SyntaxKind::Text) { return SyntaxNode::leaf(kind, text); }

// The length, node count and flags are taken from the children when the node is built.
SyntaxNode inner(std::vector<SyntaxNode> children, SyntaxKind kind = SyntaxKind::Markup) {
  return SyntaxNode::inner(kind, std::move(children));
}

// Takes the node by value, because warn wraps it in place; the caller's own node stays without the
// warning.
SyntaxNode warned(SyntaxNode node, std::string_view message = "careful") {
  node.warn(message);
  return node;
}

// Leaves out the node's own span but includes the spans of its children.
u128 content_hash(const SyntaxNode& node) {
  StableHasher h;
  node.hash_content(h);
  return h.finish128();
}

// The same stream as the content hash with the node's own span word added at the end.
u128 full_hash(const SyntaxNode& node) {
  StableHasher h;
  node.hash(h);
  return h.finish128();
}

// ---- Construction and reading ---------------------------------------------------------------------

TEST(SyntaxNode, DefaultIsAnEmptyEndLeaf) {
  SyntaxNode node;
  EXPECT_EQ(node.kind(), SyntaxKind::End);
  EXPECT_EQ(node.variant(), Variant::Leaf);
  EXPECT_EQ(node.span(), Span::detached());
  EXPECT_TRUE(node.is_empty());
  EXPECT_EQ(node.leaf_text(), "");
  // A node counts itself, so even an empty leaf has one.
  EXPECT_EQ(node.descendants(), 1u);
  EXPECT_TRUE(node.children().empty());
}

// An inner node sums up its whole subtree: byte length, number of nodes including itself, and
// whether an error or a warning occurs at any depth. The leaves "ab", " " and "cde" give 2 + 1 + 3
// = 6 bytes and 3 + 1 = 4 nodes.
TEST(SyntaxNode, InnerSummary) {
  struct Case {
    const char* name;
    SyntaxNode node;
    size_t len;
    size_t descendants;
    bool erroneous;
    bool warned;
  };
  const Case cases[] = {
      {"no children", inner({}), 0, 1, false, false},
      {"leaves", inner({leaf("ab"), leaf(" ", SyntaxKind::Space), leaf("cde")}), 6, 4, false, false},
      {"nested error", inner({leaf("a"), inner({SyntaxNode::error("bad", "xy")})}), 3, 4, true, false},
      {"warned leaf", inner({warned(leaf("abc"))}), 3, 2, false, true},
      {"warned error", inner({warned(SyntaxNode::error("bad", "x"))}), 1, 2, true, true},
      // A warned child counts as the node it wraps.
      {"warned inner", inner({warned(inner({leaf("a"), leaf("b")}))}), 2, 4, false, true},
      {"deep warned leaf", inner({inner({inner({warned(leaf("q"))}), leaf("r")})}), 2, 5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node.variant(), Variant::Inner);
    EXPECT_EQ(c.node.len(), c.len);
    EXPECT_EQ(c.node.descendants(), c.descendants);
    EXPECT_EQ(c.node.erroneous(), c.erroneous);
    EXPECT_EQ(c.node.warned(), c.warned);
    // Stays 0 until spans are assigned.
    EXPECT_EQ(c.node.upper(), 0u);
    EXPECT_EQ(c.node.span(), Span::detached());
  }
}

// Readers look through any number of warning layers to the node inside; variant(), is_warned() and
// warned() reveal them. Two layers around a node with two leaves still count 3 nodes, not 5.
TEST(SyntaxNode, WarnedLayersAreTransparent) {
  SyntaxNode node = inner({leaf("ab"), leaf("c")}, SyntaxKind::Strong);
  node.synthesize(Span::from_number(file(1), 40));
  node.warn("first");
  node.spanned_warn({0, 1}, "second");

  EXPECT_EQ(node.variant(), Variant::Warned);
  EXPECT_TRUE(node.is_warned());
  EXPECT_TRUE(node.is_inner());
  EXPECT_FALSE(node.is_leaf());
  EXPECT_EQ(node.kind(), SyntaxKind::Strong);
  EXPECT_EQ(node.span(), Span::from_number(file(1), 40));
  EXPECT_EQ(node.len(), 3u);
  EXPECT_EQ(node.descendants(), 3u);
  EXPECT_EQ(node.children().size(), 2u);
  EXPECT_EQ(node.upper(), 40u);
  EXPECT_EQ(node.full_text(), "abc");
  EXPECT_TRUE(node.warned());
  EXPECT_FALSE(node.erroneous());

  SyntaxNode err = warned(SyntaxNode::error("bad", "xyz"));
  EXPECT_TRUE(err.is_error());
  EXPECT_TRUE(err.erroneous());
  EXPECT_EQ(err.leaf_text(), "xyz");
  EXPECT_EQ(err.kind(), SyntaxKind::Error);
}

// Error nodes contribute the source text they cover but never their message, so joining the leaves
// in order gives back the exact input.
TEST(SyntaxNode, FullTextIsLossless) {
  std::string long_word(40, 'w');
  SyntaxNode tree = inner({
      leaf("= "),
      inner({leaf("short"), warned(leaf(long_word))}, SyntaxKind::Heading),
      SyntaxNode::error("unclosed", "*oops"),
      warned(inner({leaf("x"), warned(SyntaxNode::error("e", "y"))})),
  });
  std::string expected = "= short" + long_word + "*oopsxy";
  EXPECT_EQ(tree.full_text(), expected);
  EXPECT_EQ(tree.len(), expected.size());
  EXPECT_EQ(inner({leaf("a"), leaf("b")}).full_text(), "ab");
  EXPECT_EQ(inner({}).full_text(), "");
  EXPECT_EQ(leaf("plain").full_text(), "plain");
}

// Copies share one record until one of them is written, and the write must detach only that
// handle. Changing a grandchild has to detach the outer and the nested record, or the original's
// leaf would change its kind too.
TEST(SyntaxNode, CopiesShareUntilWritten) {
  SyntaxNode original = inner({leaf("a"), inner({leaf("b")})});
  SyntaxNode copy = original;
  copy.children_mut()[0] = leaf("changed");
  // Assigning through children_mut cannot update the parent, so the summary is corrected by hand:
  // the child went from 1 byte to 7 and remains 1 node, which takes the parent from 2 bytes to 8.
  copy.refresh_summary(1, 7, 1, 1);
  copy.children_mut()[1].children_mut()[0].convert_to_kind(SyntaxKind::Ident);

  EXPECT_EQ(original.full_text(), "ab");
  EXPECT_EQ(original.len(), 2u);
  EXPECT_EQ(original.children()[1].children()[0].kind(), SyntaxKind::Text);
  EXPECT_EQ(copy.full_text(), "changedb");
  EXPECT_EQ(copy.len(), 8u);
  EXPECT_EQ(copy.children()[1].children()[0].kind(), SyntaxKind::Ident);

  // Error records follow the same rule: a hint added to the copy must not show up in the original.
  SyntaxNode err = SyntaxNode::error("bad", "x");
  SyntaxNode err_copy = err;
  err_copy.hint("only here");
  EXPECT_TRUE(err.errors_and_warnings().errors[0].hints.empty());
  EXPECT_EQ(err_copy.errors_and_warnings().errors[0].hints.size(), 1u);
}

// A moved-from node is the default empty leaf and not an unspecified state, so it can still be
// read and compared.
TEST(SyntaxNode, MovingLeavesTheDefaultNode) {
  SyntaxNode node = inner({leaf("abc")});
  SyntaxNode taken = std::move(node);
  EXPECT_EQ(taken.full_text(), "abc");
  EXPECT_TRUE(node.spanless_eq(SyntaxNode()));  // NOLINT: reading the moved-from node on purpose
}

TEST(SyntaxNode, AssigningAPartOfItself) {
  // The child lives in the record the assignment releases; it must be taken out first.
  SyntaxNode node = inner({inner({leaf("deep text that is long enough")}), leaf("b")});
  node = node.children()[0];
  EXPECT_EQ(node.full_text(), "deep text that is long enough");
  // The move form has the same hazard: the right-hand side is a reference into the record that
  // node is about to release.
  node = std::move(node.children_mut()[0]);
  EXPECT_TRUE(node.is_leaf());
  EXPECT_EQ(node.leaf_text(), "deep text that is long enough");
}

// ---- Errors, kinds, hints and warnings --------------------------------------------------------------

TEST(SyntaxNode, ConvertToError) {
  SyntaxNode node = inner({leaf("ab"), warned(leaf("cd")), SyntaxNode::error("old", "ef")});
  node.synthesize(Span::from_number(file(2), 9));
  // Collapses the whole subtree into one error whose text is "ab" + "cd" + "ef". The inner
  // warning, the old error and the span assigned just before are all dropped.
  node.convert_to_error("broken");
  EXPECT_EQ(node.variant(), Variant::Error);
  EXPECT_EQ(node.kind(), SyntaxKind::Error);
  EXPECT_EQ(node.len(), 6u);
  EXPECT_EQ(node.leaf_text(), "abcdef");
  EXPECT_EQ(node.span(), Span::detached());
  SyntaxDiagnostics diags = node.errors_and_warnings();
  ASSERT_EQ(diags.errors.size(), 1u);
  EXPECT_EQ(diags.errors[0].message, "broken");
  EXPECT_TRUE(diags.warnings.empty());

  // An error keeps its first message, even when warned.
  node.convert_to_error("second");
  EXPECT_EQ(node.errors_and_warnings().errors[0].message, "broken");
  SyntaxNode warned_error = warned(SyntaxNode::error("first", "x"));
  warned_error.convert_to_error("other");
  // The warning layer stays in place; the call leaves the error it wraps unchanged.
  EXPECT_EQ(warned_error.variant(), Variant::Warned);
  EXPECT_EQ(warned_error.errors_and_warnings().errors[0].message, "first");
}

// The text is kept and the message is built from the kind's display name. The hint about a
// trailing underscore appears when a keyword stands where an identifier or pattern was wanted, so
// `auto` gets one for "pattern" and none for "expression".
TEST(SyntaxNode, ExpectedAndUnexpected) {
  struct Case {
    SyntaxKind kind;
    const char* text;
    const char* what;
    const char* message;
    const char* hint;  // null for none
  };
  const Case cases[] = {
      {SyntaxKind::Let, "let", "identifier", "expected identifier, found keyword `let`",
       "keyword `let` is not allowed as an identifier; try `let_` instead"},
      {SyntaxKind::Auto, "auto", "pattern", "expected pattern, found `auto`",
       "keyword `auto` is not allowed as an identifier; try `auto_` instead"},
      {SyntaxKind::Auto, "auto", "expression", "expected expression, found `auto`", nullptr},
      {SyntaxKind::Not, "not", "pattern", "expected pattern, found operator `not`",
       "keyword `not` is not allowed as an identifier; try `not_` instead"},
      {SyntaxKind::As, "as", "identifier", "expected identifier, found keyword `as`",
       "keyword `as` is not allowed as an identifier; try `as_` instead"},
      {SyntaxKind::Int, "12", "identifier", "expected identifier, found integer", nullptr},
      {SyntaxKind::Code, "x", "pattern", "expected pattern, found code", nullptr},
      {SyntaxKind::Bang, "!", "pattern", "expected pattern, found exclamation mark", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SyntaxNode node = leaf(c.text, c.kind);
    node.expected(c.what);
    EXPECT_EQ(node.kind(), SyntaxKind::Error);
    EXPECT_EQ(node.leaf_text(), c.text);
    SyntaxDiagnostics diags = node.errors_and_warnings();
    // Stops the test here if the list is empty, since the next line indexes into it.
    ASSERT_EQ(diags.errors.size(), 1u);
    EXPECT_EQ(diags.errors[0].message, c.message);
    if (c.hint) {
      ASSERT_EQ(diags.errors[0].hints.size(), 1u);
      EXPECT_EQ(diags.errors[0].hints[0].text, c.hint);
    } else {
      EXPECT_TRUE(diags.errors[0].hints.empty());
    }
  }

  // Also works on an inner node: its children are joined into the error's text, and the message
  // names the node's kind.
  SyntaxNode node = inner({leaf("(")}, SyntaxKind::Args);
  node.unexpected();
  EXPECT_EQ(node.errors_and_warnings().errors[0].message, "unexpected call arguments");
  EXPECT_EQ(node.leaf_text(), "(");
}

TEST(SyntaxNode, ConvertToKindReachesEveryWarnedLayer) {
  SyntaxNode node = leaf("x");
  node.warn("one");
  node.warn("two");
  // Shares both warning layers with node, so the conversion must detach each one before writing or
  // this copy would change as well.
  SyntaxNode before = node;
  node.convert_to_kind(SyntaxKind::Ident);
  EXPECT_EQ(node.kind(), SyntaxKind::Ident);
  EXPECT_EQ(before.kind(), SyntaxKind::Text);

  // The wrapped layers carry their kind in the hash stream: converting first must give the same.
  SyntaxNode direct = leaf("x", SyntaxKind::Ident);
  direct.warn("one");
  direct.warn("two");
  EXPECT_EQ(content_hash(node), content_hash(direct));
  EXPECT_TRUE(node.spanless_eq(direct));
}

// A hint belongs to whatever error or warning is outermost at the moment of the call.
TEST(SyntaxNode, HintsGoToTheOutermostRecord) {
  Span at = Span::from_number(file(3), 77);
  SyntaxNode err = SyntaxNode::error("bad", "abcd");
  err.hint("plain");
  err.spanned_hint({1, 3}, "spanned");
  // The call consumes the moved node, so its result is assigned back. The hints are appended,
  // which puts these two third and fourth.
  err = std::move(err).with_hints({SyntaxHint{"third", std::nullopt}, SyntaxHint{"fourth", SubRange{0, 2}}});
  err.synthesize(at);
  // synthesize clears sub-ranges, so add the spanned one again after it.
  err.spanned_hint({2, 4}, "after");

  SyntaxDiagnostics diags = err.errors_and_warnings();
  ASSERT_EQ(diags.errors.size(), 1u);
  const SyntaxDiagnostic& d = diags.errors[0];
  EXPECT_EQ(d.span, DiagSpan::from(at));
  EXPECT_EQ(d.severity, SyntaxSeverity::Error);
  ASSERT_EQ(d.hints.size(), 5u);
  const char* texts[] = {"plain", "spanned", "third", "fourth", "after"};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(d.hints[i].text, texts[i]);
  // These four were added before synthesize, which cleared their sub-ranges. A hint without a
  // sub-range reports a detached span instead of repeating the node's.
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(d.hints[i].span, DiagSpan()) << i;
  EXPECT_EQ(d.hints[4].span, DiagSpan::with_sub_range(at, SubRange{2, 4}));

  // A warned error: the warning comes first in the walk and receives the hint.
  SyntaxNode node = SyntaxNode::error("bad", "xyz");
  node.spanned_warn({0, 2}, "odd");
  node.synthesize(at);
  node.spanned_warn({1, 3}, "odder");
  node.hint("for the warning");
  diags = node.errors_and_warnings();
  ASSERT_EQ(diags.warnings.size(), 2u);
  ASSERT_EQ(diags.errors.size(), 1u);
  // Layers are walked from the outside in, so the warning added last is reported first.
  EXPECT_EQ(diags.warnings[0].message, "odder");
  EXPECT_EQ(diags.warnings[0].span, DiagSpan::with_sub_range(at, SubRange{1, 3}));
  EXPECT_EQ(diags.warnings[0].severity, SyntaxSeverity::Warning);
  ASSERT_EQ(diags.warnings[0].hints.size(), 1u);
  EXPECT_EQ(diags.warnings[0].hints[0].text, "for the warning");
  EXPECT_EQ(diags.warnings[1].message, "odd");
  EXPECT_EQ(diags.warnings[1].span, DiagSpan::from(at));  // its sub-range was cleared by synthesize
  EXPECT_EQ(diags.errors[0].message, "bad");
  EXPECT_EQ(diags.errors[0].span, DiagSpan::from(at));
  EXPECT_TRUE(diags.errors[0].hints.empty());
}

// Errors and warnings go into separate lists, each in source order, so the order between an error
// and a warning is not recorded.
TEST(SyntaxNode, ErrorsAndWarningsInSourceOrder) {
  SyntaxNode tree = inner({
      leaf("a"),
      inner({warned(leaf("b"), "w1"), SyntaxNode::error("e1", "c")}),
      inner({leaf("clean")}),
      warned(inner({SyntaxNode::error("e2", "d")}), "w2"),
  });
  SyntaxDiagnostics diags = tree.errors_and_warnings();
  ASSERT_EQ(diags.errors.size(), 2u);
  ASSERT_EQ(diags.warnings.size(), 2u);
  EXPECT_EQ(diags.errors[0].message, "e1");
  EXPECT_EQ(diags.errors[1].message, "e2");
  EXPECT_EQ(diags.warnings[0].message, "w1");
  EXPECT_EQ(diags.warnings[1].message, "w2");

  // The single warning lies under three inner nodes that carry none of their own, so the walk must
  // go by what the subtree contains.
  SyntaxNode deep = inner({inner({inner({warned(leaf("q"))})})});
  diags = deep.errors_and_warnings();
  EXPECT_TRUE(diags.errors.empty());
  EXPECT_EQ(diags.warnings.size(), 1u);
  EXPECT_TRUE(leaf("x").errors_and_warnings().errors.empty());
}

// Misuse aborts instead of returning an error. A hint needs an error or warning to attach to, and
// a sub-range must be non-empty, ascending and within the text: for "abcd", each of {2, 2}, {3, 1}
// and {1, 5} fails.
TEST(SyntaxNodeDeathTest, ContractViolations) {
  EXPECT_DEATH(leaf("abc").hint("h"), "expected an error or warning");
  EXPECT_DEATH(inner({leaf("abc")}).spanned_hint({0, 1}, "h"), "expected an error or warning");
  // Even an empty list of hints aborts, because the check is on the node and not on the list.
  EXPECT_DEATH(std::move(leaf("abc")).with_hints({}), "expected an error or warning");
  EXPECT_DEATH(SyntaxNode::error("e", "abcd").spanned_hint({2, 2}, "h"), "a valid sub-range");
  EXPECT_DEATH(SyntaxNode::error("e", "abcd").spanned_hint({3, 1}, "h"), "a valid sub-range");
  // The expected text is a regular expression, hence the escaped dot and parentheses.
  EXPECT_DEATH(SyntaxNode::error("e", "abcd").spanned_hint({1, 5}, "h"), "assertion failed: end <= self\\.len\\(\\)");
  EXPECT_DEATH(leaf("abcd").spanned_warn({2, 2}, "w"), "a valid sub-range");
  EXPECT_DEATH(leaf("abcd").spanned_warn({0, 9}, "w"), "assertion failed: end <= self\\.len\\(\\)");
  // An error needs a message, which this call has no argument for.
  EXPECT_DEATH(leaf("x").convert_to_kind(SyntaxKind::Error),
               "cannot convert to an error, use `convert_to_error` instead");
  EXPECT_DEATH(warned(SyntaxNode::error("e", "x")).convert_to_kind(SyntaxKind::Text),
               "cannot convert an error to a different kind");
}

// ---- Equality and hashing --------------------------------------------------------------------------

TEST(SyntaxNode, SpanlessEquality) {
  SyntaxNode numbered = leaf("x");
  numbered.synthesize(Span::from_number(file(1), 5));
  SyntaxNode hinted = SyntaxNode::error("e", "t");
  hinted.hint("h");
  SyntaxNode spanned_hint = SyntaxNode::error("e", "t");
  spanned_hint.spanned_hint({0, 1}, "h");
  // Copies of this one node land on both sides of its row, which covers comparing a record with
  // itself.
  SyntaxNode shared = SyntaxNode::error("e", "t");

  struct Case {
    const char* name;
    SyntaxNode a;
    SyntaxNode b;
    bool equal;
  };
  // Only spans are ignored. Messages, hints, their sub-ranges and the number of warning layers all
  // count, and so does structure: one leaf "ab" differs from two leaves "a" and "b" although the
  // full text is the same. A leaf of kind Error is still not an error node.
  const Case cases[] = {
      {"leaves differing only in span", leaf("x"), numbered, true},
      {"leaf and warned leaf", leaf("x"), warned(leaf("x")), false},
      {"leaf kinds", leaf("x"), leaf("x", SyntaxKind::Ident), false},
      {"leaf and error", leaf("x", SyntaxKind::Error), SyntaxNode::error("", "x"), false},
      {"leaf texts", leaf("x"), leaf("y"), false},
      {"inner trees", inner({leaf("a"), inner({numbered})}), inner({leaf("a"), inner({leaf("x")})}), true},
      {"inner child kinds", inner({leaf("a")}), inner({leaf("a", SyntaxKind::Ident)}), false},
      {"inner child counts", inner({leaf("ab")}), inner({leaf("a"), leaf("b")}), false},
      {"inner kinds", inner({leaf("a")}), inner({leaf("a")}, SyntaxKind::Strong), false},
      {"shared error record", shared, shared, true},
      {"error messages", SyntaxNode::error("e", "t"), SyntaxNode::error("f", "t"), false},
      {"error texts", SyntaxNode::error("e", "t"), SyntaxNode::error("e", "u"), false},
      {"error hints", SyntaxNode::error("e", "t"), hinted, false},
      {"error hint sub-ranges", hinted, spanned_hint, false},
      {"warning messages", warned(leaf("x"), "a"), warned(leaf("x"), "b"), false},
      {"warned wrapped nodes", warned(leaf("x")), warned(leaf("y")), false},
      {"warned wrapped variants", warned(leaf("x")), warned(inner({leaf("x")}, SyntaxKind::Text)), false},
      {"warned the same", warned(inner({leaf("x")})), warned(inner({numbered})), true},
      {"warning layers", warned(warned(leaf("x"))), warned(leaf("x")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.spanless_eq(c.b), c.equal);
    // Checked in both directions, since the result must not depend on which side holds which
    // variant.
    EXPECT_EQ(c.b.spanless_eq(c.a), c.equal);
  }
}

TEST(SyntaxNode, HashingFollowsStructureAndSpans) {
  // Makes new records on each call, so equal hashes show that the result depends on contents and
  // not on record addresses.
  auto build = [] {
    SyntaxNode err = SyntaxNode::error("bad", "?");
    err.spanned_hint({0, 1}, "h");
    return inner({leaf("a"), warned(inner({leaf("b"), err}, SyntaxKind::Strong)), leaf("c")});
  };
  SyntaxNode a = build();
  SyntaxNode b = build();
  EXPECT_EQ(full_hash(a), full_hash(b));
  EXPECT_EQ(hash128(a), full_hash(a));

  // A node's own span is outside its content; leaves, errors and warned leaves have nothing else.
  for (SyntaxNode node : {leaf("x"), SyntaxNode::error("e", "x"), warned(leaf("x"))}) {
    SyntaxNode moved = node;
    moved.synthesize(Span::from_number(file(1), 3));
    EXPECT_EQ(content_hash(moved), content_hash(node));
    EXPECT_NE(full_hash(moved), full_hash(node));
  }

  // A child's span is part of its parent's content, so renumbering a child changes the parent.
  SyntaxNode child_moved = build();
  child_moved.children_mut()[0].synthesize(Span::from_number(file(1), 3));
  EXPECT_NE(content_hash(child_moved), content_hash(a));

  SyntaxNode other_text = build();
  // The new leaf is as long as the old one, so the parent's summary stays correct without a
  // refresh and only the text differs.
  other_text.children_mut()[2] = leaf("d");
  EXPECT_NE(content_hash(other_text), content_hash(a));
  EXPECT_NE(content_hash(leaf("x")), content_hash(leaf("x", SyntaxKind::Ident)));
  EXPECT_NE(content_hash(leaf("x")), content_hash(warned(leaf("x"))));
}

// A leaf of up to five bytes is one word: variant 0, its kind, its length, then its bytes.
uint64_t short_leaf_word(SyntaxKind kind, std::string_view text) {
  uint64_t packed = 0;
  // Copies the first text byte into the lowest byte, which relies on a little-endian machine. "ab"
  // gives 0x6261, and with its length the word becomes 0x6261020000 plus the kind shifted by 8.
  // Texts above five bytes would lose their tail in the shift, and above eight would overrun
  // packed.
  std::memcpy(&packed, text.data(), text.size());
  return uint64_t{kind} << 8 | uint64_t{text.size()} << 16 | packed << 24;
}

// Each row spells out the hasher calls one variant must make, in order and with exact widths. A
// change to any of them also changes the hash of every tree that contains such a node.
TEST(SyntaxNode, HashStreams) {
  struct Case {
    const char* name;
    SyntaxNode node;
    // Writes the content only; the loop adds the node's span for the full hash.
    std::function<void(StableHasher&)> expected;
  };
  SyntaxNode err = SyntaxNode::error("msg", "txt");
  err.spanned_hint({1, 2}, "hint");
  SyntaxNode numbered_leaf = leaf("b");
  numbered_leaf.synthesize(Span::from_number(file(1), 9));

  const Case cases[] = {
      {"leaf", leaf("ab"), [](StableHasher& h) { h.write_usize(short_leaf_word(SyntaxKind::Text, "ab")); }},
      {"long leaf", leaf("abcdef"),
       [](StableHasher& h) {
         // Six bytes no longer fit beside the header, so this word carries just the kind and
         // length, and the text follows with its length written again.
         h.write_usize(uint64_t{SyntaxKind::Text} << 8 | uint64_t{6} << 16);
         h.write_usize(6);
         h.write("abcdef", 6);
       }},
      {"inner", inner({numbered_leaf}, SyntaxKind::Strong),
       [](StableHasher& h) {
         // The record's contents enter the node's stream as their own hash.
         StableHasher rec;
         rec.write_usize(1);  // len
         rec.write_usize(2);  // descendants
         rec.write_u8(0);
         rec.write_u8(0);
         rec.write_u64(0);  // upper
         rec.write_length_prefix(1);
         rec.write_usize(short_leaf_word(SyntaxKind::Text, "b"));
         // The child's span follows its content, which is how renumbering a child reaches the
         // parent's hash.
         rec.write_u64(Span::from_number(FileId::from_raw(1), 9).raw());
         // Variant 1 takes the low byte and the kind the next one, the same places as in a leaf's
         // word.
         h.write_usize(1 | uint64_t{SyntaxKind::Strong} << 8);
         h.write_u128(rec.finish128());
       }},
      {"error", err,
       [](StableHasher& h) {
         // Variant 2, then text, message and hints, with the kind last. After each hint's text
         // comes 1 and its sub-range, or a bare 0 when it has none, as in the warned row.
         h.write_usize(2);
         h.write_str("txt");
         h.write_str("msg");
         h.write_length_prefix(1);
         h.write_str("hint");
         h.write_usize(1);
         h.write_u32(1);
         h.write_u32(2);
         h.write_u8(SyntaxKind::Error);
       }},
      {"warned", [] {
         // Built inside a lambda because warn and hint change a node in place and cannot be
         // chained in an initializer.
         SyntaxNode n = leaf("ab");
         n.spanned_warn({0, 1}, "w");
         n.hint("h");
         return n;
       }(),
       [](StableHasher& h) {
         // Variant 3, then the wrapped node's content without its span, the warning's sub-range,
         // message and hints, and finally the wrapped kind.
         h.write_usize(3);
         h.write_usize(short_leaf_word(SyntaxKind::Text, "ab"));
         h.write_usize(1);
         h.write_u32(0);
         h.write_u32(1);
         h.write_str("w");
         h.write_length_prefix(1);
         h.write_str("h");
         h.write_usize(0);
         h.write_u8(SyntaxKind::Text);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StableHasher expected;
    c.expected(expected);
    EXPECT_EQ(content_hash(c.node), expected.finish128());
    // Continues the stream already digested above, so finish128 must leave the hasher fit for
    // further writes.
    expected.write_u64(Span::detached().raw());
    EXPECT_EQ(full_hash(c.node), expected.finish128());
  }
}

// Every packed length, with bytes that all differ, so that each byte must land at its own place.
TEST(SyntaxNode, HashStreamsPackEachShortLength) {
  using namespace std::string_view_literals;
  // Covers each length from zero to five. The bytes 0xff and 0x80 would spread ones over the
  // higher bits if they were ever widened as signed characters.
  for (std::string_view text : {""sv, "\xff"sv, "xy"sv, "xyz"sv, "wxyz"sv, "vwxy\x80"sv}) {
    SCOPED_TRACE(text);
    StableHasher expected;
    expected.write_usize(short_leaf_word(SyntaxKind::Text, text));
    EXPECT_EQ(content_hash(leaf(text)), expected.finish128());
  }
}

// Leaves packed into their first word or written after it stay apart from each other, from leaves
// of another kind and from error nodes of the same text.
TEST(SyntaxNode, HashStreamsKeepLeavesApart) {
  using namespace std::string_view_literals;
  // "" and "\0" pack to the same text bits, so only the length field separates them; "abcde" and
  // "abcde\0" fall on either side of the packing limit. The sv suffix keeps the embedded zero,
  // where a plain C string would end.
  const std::string_view texts[] = {""sv, "\0"sv, "a"sv, "abcd"sv, "abcde"sv, "abcdef"sv, "abcde\0"sv, "abcdefgh"sv,
                                    "abcdefghi"sv};
  std::vector<u128> seen;
  for (std::string_view text : texts) {
    for (SyntaxKind kind : {SyntaxKind::Text, SyntaxKind::Ident}) seen.push_back(full_hash(SyntaxNode(kind, text)));
    // The message is the same for each text, so the text alone must keep the error nodes apart.
    seen.push_back(full_hash(SyntaxNode::error("m", SharedString(text))));
  }
  // Nine texts in three nodes each give 27 hashes, compared in all 351 pairs.
  for (size_t i = 0; i < seen.size(); i++) {
    for (size_t j = i + 1; j < seen.size(); j++) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
  }
}

// ---- Span synthesis --------------------------------------------------------------------------------

// Every node's span (outermost values), in pre-order.
void collect_spans(const SyntaxNode& node, std::vector<Span>& out) {
  // children() looks through warning layers, so a wrapped node adds one span and not one per
  // layer.
  out.push_back(node.span());
  for (const SyntaxNode& child : node.children()) collect_spans(child, out);
}

// Gives each node of the subtree the same span, stores its number as the upper bound of inner
// nodes, and clears the sub-ranges of hints and warnings.
TEST(SyntaxNode, Synthesize) {
  SyntaxNode err = SyntaxNode::error("e", "xy");
  err.spanned_hint({0, 1}, "h");
  SyntaxNode tree = inner({leaf("a"), warned(inner({err})), inner({})});
  tree.children_mut()[1].spanned_warn({0, 2}, "w");
  SyntaxNode untouched = tree;

  Span span = Span::from_number(file(4), 1234);
  tree.synthesize(span);
  std::vector<Span> spans;
  collect_spans(tree, spans);
  // The root, "a", the warned inner node, its error and the empty inner node; the two warning
  // layers add nothing.
  EXPECT_EQ(spans.size(), 5u);
  for (Span s : spans) EXPECT_EQ(s, span);
  EXPECT_EQ(tree.upper(), 1234u);
  EXPECT_EQ(tree.children()[2].upper(), 1234u);
  SyntaxDiagnostics diags = tree.errors_and_warnings();
  ASSERT_EQ(diags.warnings.size(), 2u);
  for (const SyntaxDiagnostic& w : diags.warnings) EXPECT_EQ(w.span, DiagSpan::from(span));
  ASSERT_EQ(diags.errors.size(), 1u);
  EXPECT_EQ(diags.errors[0].hints[0].span, DiagSpan());

  // The copy taken before shares nothing that was written.
  spans.clear();
  collect_spans(untouched, spans);
  for (Span s : spans) EXPECT_EQ(s, Span::detached());
  // The copy's outer warning still has its {0, 2}, which synthesize cleared in tree alone.
  EXPECT_EQ(untouched.errors_and_warnings().warnings[0].span.second_word(), (SubRange{0, 2}.word()));
}

TEST(SyntaxNode, SynthesizeMapped) {
  // Derived offsets 0..5 come from source 10..15, offsets from 5 on from source 20 on.
  OffsetMapper mapper(SharedVec<OffsetMapper::Pair>{{0, 10}, {5, 20}}, 9);
  SyntaxNode err = SyntaxNode::error("e", "d");
  err.spanned_hint({0, 1}, "h");
  // In derived offsets "abc" covers 0..3, "de" 3..5, the error 5..6, the empty leaf 6..6 and "fgh"
  // 6..9. The nested node therefore runs over 3..6, across the boundary at 5, and maps to 13..21.
  SyntaxNode tree = inner({leaf("abc"), inner({leaf("de"), err}), leaf(""), warned(leaf("fgh"))});
  tree.children_mut()[1].spanned_warn({1, 3}, "across");
  FileId id = file(5);
  ASSERT_TRUE(tree.synthesize_mapped(id, mapper).is_ok());

  struct Case {
    const char* name;
    // Refers to nodes inside tree, so tree must not be written to while these rows are in use.
    const SyntaxNode& node;
    uint64_t start;
    uint64_t end;
  };
  const Case cases[] = {
      {"root", tree, 10, 24},
      {"first leaf", tree.children()[0], 10, 13},
      {"inner across the boundary", tree.children()[1], 13, 21},
      {"leaf ending on the boundary", tree.children()[1].children()[0], 13, 15},
      {"error starting on the boundary", tree.children()[1].children()[1], 20, 21},
      {"empty leaf", tree.children()[2], 21, 21},
      {"warned leaf", tree.children()[3], 21, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node.span(), Span::from_raw_range(id, c.start, c.end));
  }
  // For a raw-range span, number() is the packed byte range, and the upper bound takes that value
  // as it is.
  EXPECT_EQ(tree.upper(), Span::from_raw_range(id, 10, 24).number());
  EXPECT_EQ(tree.children()[1].upper(), Span::from_raw_range(id, 13, 21).number());

  // Sub-ranges are re-expressed relative to the node's mapped start.
  SyntaxDiagnostics diags = tree.errors_and_warnings();
  ASSERT_EQ(diags.warnings.size(), 2u);
  // Within the node at derived 3, {1, 3} covers 4..6, which maps to 14..21. Taking off the node's
  // mapped start of 13 leaves {1, 8}.
  EXPECT_EQ(diags.warnings[0].span, DiagSpan::with_sub_range(Span::from_raw_range(id, 13, 21), SubRange{1, 8}));
  EXPECT_EQ(diags.warnings[1].span, DiagSpan::from(Span::from_raw_range(id, 21, 24)));
  ASSERT_EQ(diags.errors.size(), 1u);
  EXPECT_EQ(diags.errors[0].hints[0].span, DiagSpan::with_sub_range(Span::from_raw_range(id, 20, 21), SubRange{0, 1}));

  // Offsets beyond 23 bits saturate.
  OffsetMapper far(SharedVec<OffsetMapper::Pair>{{0, uint64_t{1} << 23}}, 4);
  SyntaxNode word = leaf("word");
  // Mapping still succeeds: 2^23 and 2^23 + 4 are both clamped, leaving an empty range at the
  // largest offset.
  ASSERT_TRUE(word.synthesize_mapped(id, far).is_ok());
  EXPECT_EQ(word.span().raw_range(), std::make_pair(uint64_t{0x7F'FFFF}, uint64_t{0x7F'FFFF}));
}

// The total length is compared with the mapper's before anything is written, so a refused tree is
// left as it was and not half mapped.
TEST(SyntaxNode, SynthesizeMappedRefusesAShortMapper) {
  OffsetMapper mapper(SharedVec<OffsetMapper::Pair>{{0, 0}}, 9);
  SyntaxNode tree = inner({leaf("abcde"), leaf("fghij")});
  auto result = tree.synthesize_mapped(file(1), mapper);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error(), "text length (10) is greater than mapper length (9)");
  EXPECT_EQ(tree.span(), Span::detached());
  // This leaf would fit within the mapper, so its detached span shows that the refusal came before
  // the first write.
  EXPECT_EQ(tree.children()[0].span(), Span::detached());
}

}  // namespace syntax_node_test
}  // namespace runel
