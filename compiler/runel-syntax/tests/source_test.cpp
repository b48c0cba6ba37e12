#include "runel/syntax/source.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/syntax/parser.h"
#include "runel/timing/timing.h"
#include "runel/utils/hash.h"

namespace runel {
namespace source_test {

FileId file(uint16_t raw = 5) { return FileId::from_raw(raw); }

std::vector<Span> all_spans(const SyntaxNode& node) {
  std::vector<Span> spans{node.span()};
  for (const SyntaxNode& child : node.children()) {
    std::vector<Span> inner = all_spans(child);
    spans.insert(spans.end(), inner.begin(), inner.end());
  }
  return spans;
}

TEST(Source, NewParsesAndNumbersTheWholeText) {
  Source source = Source::new_(file(), "= Title\nSome *bold* text #f(1)");
  EXPECT_EQ(source.id(), file());
  EXPECT_EQ(source.text(), "= Title\nSome *bold* text #f(1)");
  EXPECT_EQ(source.root().full_text().view(), source.text());
  EXPECT_TRUE(source.root().spanless_eq(parse(source.text())));
  EXPECT_EQ(source.lines().len_lines(), 2u);
  for (Span span : all_spans(source.root())) {
    EXPECT_EQ(span.id(), file());
    EXPECT_GE(span.number(), Span::kNumberStart);
    EXPECT_LT(span.number(), Span::kFullRange);
  }
}

TEST(Source, EmptyTextHasAnEmptyMarkupRootAndOneLine) {
  Source source = Source::new_(file(), "");
  EXPECT_EQ(source.root().kind(), SyntaxKind::Markup);
  EXPECT_TRUE(source.root().children().empty());
  EXPECT_EQ(source.lines().len_lines(), 1u);
  EXPECT_EQ(source.root().span().id(), file());
}

TEST(Source, FindResolvesSpansOfThisFileOnly) {
  Source source = Source::new_(file(), "a *b* c");
  const SyntaxNode& strong = source.root().children()[2];
  ASSERT_EQ(strong.kind(), SyntaxKind::Strong);

  std::optional<LinkedNode> found = source.find(strong.span());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(&found->get(), &strong);
  EXPECT_EQ(found->offset(), 2u);

  EXPECT_FALSE(source.find(Span::detached()).has_value());
  EXPECT_FALSE(source.find(Span::from_number(file(6), strong.span().number())).has_value());
  // A raw-range span of this file resolves by byte range.
  found = source.find(Span::from_raw_range(file(), 2, 5));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->kind(), SyntaxKind::Strong);
}

TEST(Source, RangeOfANodeNumber) {
  Source source = Source::new_(file(), "012345678 *abcdef*");
  const SyntaxNode& strong = source.root().children()[2];
  ASSERT_EQ(strong.kind(), SyntaxKind::Strong);
  const uint64_t number = strong.span().number();
  const uint64_t star = strong.children()[0].span().number();

  struct Case {
    uint64_t number;
    std::optional<SubRange> sub_range;
    std::optional<IndexRange> expected;
  };
  const Case cases[] = {
      {number, std::nullopt, IndexRange{10, 18}},
      {number, SubRange{2, 4}, IndexRange{12, 14}},
      {number, SubRange{0, 8}, IndexRange{10, 18}},
      {star, std::nullopt, IndexRange{10, 11}},
      {source.root().span().number(), SubRange{2, 4}, IndexRange{2, 4}},
      // Numbers no node has, including ones outside the number form.
      {star + 1, std::nullopt, std::nullopt},
      {0, std::nullopt, std::nullopt},
      {Span::kFullRange + 5, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(source.range(c.number, c.sub_range), c.expected);
  }
}

TEST(SourceDeathTest, SubRangeBeyondItsNode) {
  Source source = Source::new_(file(), "ab #x cd");
  const uint64_t hash = source.root().children()[1].span().number();
  EXPECT_DEATH((void)source.range(hash, SubRange{0, 2}), "assertion failed: range.end <= overall.end");
}

TEST(Source, EditUpdatesTextLinesAndTree) {
  Source source = Source::new_(file(), "first line\nsecond *line*");
  IndexRange rebuilt = source.edit({6, 10}, "row\nthird");
  EXPECT_EQ(source.text(), "first row\nthird\nsecond *line*");
  EXPECT_EQ(source.lines().len_lines(), 3u);
  EXPECT_EQ(source.root().full_text().view(), source.text());
  EXPECT_TRUE(source.root().spanless_eq(parse(source.text())));
  EXPECT_LE(rebuilt.first, 6u);
  EXPECT_GE(rebuilt.second, 15u);
}

TEST(Source, EditingLeavesOtherHandlesAlone) {
  Source original = Source::new_(file(), "keep *this* text");
  Source copy = original;
  const u128 hash = original.hash128();
  const std::vector<Span> spans = all_spans(original.root());

  copy.edit({5, 11}, "_that_");
  EXPECT_EQ(copy.text(), "keep _that_ text");
  EXPECT_EQ(original.text(), "keep *this* text");
  EXPECT_EQ(original.lines().text(), "keep *this* text");
  EXPECT_EQ(original.root().full_text().view(), "keep *this* text");
  EXPECT_EQ(all_spans(original.root()), spans);
  EXPECT_EQ(original.hash128(), hash);
  EXPECT_NE(copy.hash128(), hash);
}

// An edit copies the shared root's children: those it left alone share with the old tree's, leaf
// texts and records alike, which lets later stages know them unchanged without reading them; the
// children it rebuilt do not.
TEST(Source, ChildrenAnEditLeftAloneShareWithTheOldTree) {
  const std::string long_words = "long enough to live on the heap";
  Source original = Source::new_(file(), "= Title\n\n" + long_words + " *strong* end\n\nlast " + long_words + "\n");
  Source copy = original;
  copy.edit({2, 3}, "X");
  const std::span<const SyntaxNode> before = original.root().children();
  const std::span<const SyntaxNode> after = copy.root().children();
  ASSERT_EQ(before.size(), after.size());
  size_t inner = 0, heap_leaves = 0;
  for (size_t i = 1; i < before.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(after[i].shares(before[i]));
    inner += after[i].is_inner();
    heap_leaves += after[i].is_leaf() && after[i].len() > SharedString::kInlineCapacity;
  }
  EXPECT_GE(inner, 1u);
  EXPECT_GE(heap_leaves, 1u);
  // The heading the edit rebuilt.
  EXPECT_FALSE(after[0].shares(before[0]));
  EXPECT_TRUE(before[0].shares(SyntaxNode(before[0])));
}

TEST(Source, ReplaceMakesOneMinimalEdit) {
  Source source = Source::new_(file(), "one\ntwo\nthree");
  const std::vector<Span> spans = all_spans(source.root());
  const u128 hash = source.hash128();

  // The same text changes nothing, not even a span.
  EXPECT_EQ(source.replace("one\ntwo\nthree"), (IndexRange{0, 0}));
  EXPECT_EQ(all_spans(source.root()), spans);
  EXPECT_EQ(source.hash128(), hash);

  IndexRange rebuilt = source.replace("one\nTWO\nthree");
  EXPECT_EQ(source.text(), "one\nTWO\nthree");
  EXPECT_LE(rebuilt.first, 4u);
  EXPECT_GE(rebuilt.second, 7u);
  // The first line's node is untouched and keeps its span.
  EXPECT_EQ(source.root().children()[0].span(), spans[1]);
  EXPECT_TRUE(source.root().spanless_eq(parse(source.text())));

  // A change inside a multi-byte character still edits whole characters.
  source.replace("one\nT\xC3\xA9O\nthree");
  source.replace("one\nT\xC3\xA8O\nthree");
  EXPECT_EQ(source.text(), "one\nT\xC3\xA8O\nthree");
  EXPECT_TRUE(source.root().spanless_eq(parse(source.text())));
}

TEST(Source, EditWithAViewIntoItsOwnText) {
  Source source = Source::new_(file(), "abc def");
  source.edit({0, 0}, source.text().substr(4));
  EXPECT_EQ(source.text(), "defabc def");
  EXPECT_TRUE(source.root().spanless_eq(parse(source.text())));
}

// A long markup takes the digests of runs of children it shares with trees hashed before; an
// edited tree must hash as the same edit of a tree that shares nothing with them, hashed once
// long trees of other files have pushed the edited file's runs out.
TEST(Source, LongMarkupHashesTheSameWhateverWasHashedBefore) {
  std::string text;
  for (int i = 0; i < 300; i++) {
    text += "Para " + std::to_string(i) + (i % 50 == 0 ? " has *bold* text and `raw`.\n\n" : " has text.\n\n");
  }
  const size_t middle = text.find("Para 175 has");
  struct Case {
    const char* name;
    size_t start;
    size_t end;
    std::string with;
  };
  const Case cases[] = {
      {"letter in a text", middle + 9, middle + 10, "x"},
      {"word added", middle + 4, middle + 4, " more"},
      {"paragraph added", middle, middle, "New one.\n\n"},
      {"strong removed", text.find("*bold*", middle), text.find("*bold*", middle) + 6, ""},
      {"at the start", 0, 1, "Q"},
      {"at the end", text.size() - 3, text.size() - 2, "!"},
      {"words appended", text.size(), text.size(), "And a few more words after the last one."},
      {"last paragraph removed", text.find("Para 299 has"), text.size(), ""},
      {"paragraphs swapped", text.find("Para 120 has"), text.find("Para 122 has"),
       text.substr(text.find("Para 121 has"), text.find("Para 122 has") - text.find("Para 121 has")) +
           text.substr(text.find("Para 120 has"), text.find("Para 121 has") - text.find("Para 120 has"))},
  };
  std::string elsewhere;
  for (int i = 0; i < 300; i++) elsewhere += "Other " + std::to_string(i) + " text.\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source hashed = Source::new_(file(), text);
    const u128 before = hashed.hash128();
    Source warm = hashed;
    warm.edit({c.start, c.end}, c.with);
    const u128 warm_hash = warm.hash128();
    for (uint16_t other = 20; other < 28; other++) Source::new_(file(other), elsewhere).hash128();
    Source cold = Source::new_(file(), text);
    cold.edit({c.start, c.end}, c.with);
    ASSERT_EQ(warm.text(), cold.text());
    EXPECT_EQ(warm_hash, cold.hash128());
    EXPECT_NE(warm.hash128(), before);
  }
  // Another text of the same shape in the same file numbers its nodes alike, and texts alone
  // leave no record to tell the runs apart.
  std::string plain;
  for (int i = 0; i < 300; i++) plain += "Para " + std::to_string(i) + " has text.\n\n";
  std::string other = plain;
  other[plain.find("Para 175 has") + 9] = 'x';
  const u128 first = Source::new_(file(), plain).hash128();
  EXPECT_NE(Source::new_(file(), other).hash128(), first);
}

TEST(Source, HashCoversFileTextAndTree) {
  Source a = Source::new_(file(5), "same text");
  Source b = Source::new_(file(6), "same text");
  Source c = Source::new_(file(5), "other text");
  Source d = Source::new_(file(5), "same text");
  EXPECT_NE(a.hash128(), b.hash128());
  EXPECT_NE(a.hash128(), c.hash128());
  EXPECT_EQ(a.hash128(), d.hash128());
  // Hashing a source writes its cached 16 bytes.
  EXPECT_EQ(hash128(a), [&] {
    StableHasher h;
    h.write_u128(a.hash128());
    return h.finish128();
  }());
  // An edit empties the cache.
  const u128 before = a.hash128();
  a.edit({0, 4}, "SAME");
  EXPECT_NE(a.hash128(), before);
}

TEST(Source, CreatingAndReplacingAreTimed) {
  set_timing_enabled(true);
  (void)timing_events_take();
  Source source = Source::new_(file(), "x");
  (void)source.replace("y");
  std::vector<TimingEvent> events = timing_events_take();
  set_timing_enabled(false);

  // The parser opens scopes of its own in between.
  std::vector<std::string> ours;
  for (const TimingEvent& event : events) {
    std::string name = event.name;
    if (name != "create source" && name != "replace source") continue;
    ours.push_back(name + (event.kind == TimingEventKind::Start ? " start" : " end"));
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"create source start", "create source end", "replace source start",
                                            "replace source end"}));
}

TEST(Source, EditDeepInsideALongChain) {
  // Left-nested chains are as deep as the input is long; reparsing descends without recursing.
  std::string text = "#{a";
  for (int i = 0; i < 50000; i++) text += ".a";
  text += "}";
  Source source = Source::new_(file(), text);
  size_t at = 4;  // inside the innermost link, at the bottom of the chain
  source.edit({at, at}, "b");
  text.insert(at, "b");
  EXPECT_EQ(source.text(), text);
  EXPECT_TRUE(source.root().spanless_eq(parse(text)));
}

// Kept caches are keyed by these hashes, across versions and between a cold and a warm compile:
// the values are pinned. The texts reach short, inline, counted and very long leaves, warned and
// error nodes, records whose children's streams are long, and a markup long enough to hash in runs.
TEST(Source, HashesOfKnownTextsStayTheSame) {
  std::string words;
  for (int i = 0; i < 120; i++) words += "word" + std::to_string(i) + "longer ";
  std::string paragraphs;
  for (int i = 0; i < 300; i++) {
    paragraphs += "Para " + std::to_string(i) + (i % 40 == 0 ? " has ** and #{ 1 + } here.\n\n" : " has text.\n\n");
  }
  struct Case {
    const char* name;
    std::string text;
    uint64_t high;
    uint64_t low;
  };
  const Case cases[] = {
      {"empty", "", 0xd60c144931fea34full, 0xd7767bc5216b66dbull},
      {"short leaves", "= Hi\n*a* _b_ `c` #f(1, x: 2)", 0xd36317b5925f4d6dull, 0x681b938d69e8e7caull},
      {"inline and counted texts", "abcdefgh abcdefghijklmno abcdefghijklmnopqrstuvwxyz #\"a string of some length\"", 0xbc340c03aab13698ull, 0xa0e3b75ede2eff11ull},
      {"warnings and errors", "** __ #{ let = } #(1 +", 0xc84705a333305235ull, 0x69bb94f741578762ull},
      {"a very long leaf", std::string(700, 'a') + " end " + std::string(20, 'b'), 0x66d877ff4e9bbecdull, 0x01e98ba118a3816eull},
      {"a long paragraph", words, 0x6e73980dcd3a5965ull, 0x4d365aac8fa05369ull},
      {"many paragraphs", paragraphs, 0xe59aea0d9d081239ull, 0x44052378addaeaa2ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u128 hash = Source::new_(file(), c.text).hash128();
    EXPECT_EQ(static_cast<uint64_t>(hash >> 64), c.high);
    EXPECT_EQ(static_cast<uint64_t>(hash), c.low);
  }
}

}  // namespace source_test
}  // namespace runel
