#include "runel/syntax/reparser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "reparse_check.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/source.h"

namespace runel {
namespace reparser_test {

using reparse_test::check_edit;
using reparse_test::collect_nodes;

FileId file() { return FileId::from_raw(7); }

std::string replaced_text(std::string_view text, IndexRange range, std::string_view with) {
  std::string out(text.substr(0, range.first));
  out += with;
  out += text.substr(range.second);
  return out;
}

// Edits a source and checks every promise of the result; returns the rebuilt range.
IndexRange edit_checked(Source& source, IndexRange range, std::string_view with) {
  std::vector<reparse_test::NodeRecord> before = collect_nodes(source.root());
  (void)source.hash128();  // so the records kept by the edit carry hashes
  IndexRange rebuilt = source.edit(range, with);
  reparse_test::EditCheck check = check_edit(before, source, range, with.size(), rebuilt);
  EXPECT_EQ(check.problem, "");
  // Fresh shallow trees leave room between all neighbours.
  EXPECT_EQ(check.renumbered, 0u);
  return rebuilt;
}

size_t offset_of(std::string_view text, std::string_view needle) {
  size_t at = text.find(needle);
  EXPECT_NE(at, std::string_view::npos) << needle;
  return at;
}

TEST(Reparse, TypingInsideAWordRebuildsAFewChildrenOfTheParagraph) {
  std::string text;
  // Line breaks keep the words apart as children; words joined by spaces form one text node.
  for (int i = 0; i < 200; i++) text += "word" + std::to_string(i) + "\n";
  Source source = Source::new_(file(), text);
  const size_t children = source.root().children().size();
  const size_t at = offset_of(text, "word100") + 2;
  IndexRange rebuilt = edit_checked(source, {at, at}, "x");
  EXPECT_LE(rebuilt.first, at);
  EXPECT_GE(rebuilt.second, at + 1);
  EXPECT_LT(rebuilt.second - rebuilt.first, 40u);
  EXPECT_EQ(source.root().children().size(), children);
}

TEST(Reparse, EditInsideACodeBlockReparsesTheBlockAlone) {
  const std::string text = "before #{ let x = 1; x + 2 } after";
  Source source = Source::new_(file(), text);
  const size_t at = offset_of(text, "2 }");
  IndexRange rebuilt = edit_checked(source, {at, at + 1}, "345");
  const size_t block = offset_of(text, "{");
  EXPECT_EQ(rebuilt, (IndexRange{block, offset_of(source.text(), " after")}));
  EXPECT_EQ(source.root().children()[3].kind(), SyntaxKind::CodeBlock);
}

TEST(Reparse, EditInsideAContentBlockReparsesARunOfItsMarkup) {
  std::string body;
  for (int i = 0; i < 50; i++) body += "w" + std::to_string(i) + "\n";
  const std::string text = "#[" + body + "] tail";
  Source source = Source::new_(file(), text);
  const size_t at = offset_of(text, "w25") + 1;
  IndexRange rebuilt = edit_checked(source, {at, at + 1}, "7");
  // A run inside the block's markup: smaller than the block itself.
  EXPECT_GT(rebuilt.first, 2u);
  EXPECT_LT(rebuilt.second, text.size() - 6);
}

TEST(Reparse, HeadingEditsAreHandledByTheTopLevelRun) {
  const std::string text = "intro\n\n= A heading here\n\nbody text";
  Source source = Source::new_(file(), text);
  const size_t heading = offset_of(text, "=");
  const size_t at = offset_of(text, "heading") + 3;
  IndexRange rebuilt = edit_checked(source, {at, at}, "zz");
  EXPECT_LE(rebuilt.first, heading);
  EXPECT_GE(rebuilt.second, offset_of(source.text(), "here") + 4);
}

TEST(Reparse, EditOnTheEdgeOfAChildIsNotHandledInsideIt) {
  const std::string text = "a #{ 1 } b c d";
  Source source = Source::new_(file(), text);
  // Replacing the closing brace touches the block's last byte: the block cannot be reparsed
  // alone, and the top-level run around it takes the edit.
  const size_t brace = offset_of(text, "}");
  IndexRange rebuilt = edit_checked(source, {brace, brace + 1}, "} + 2");
  EXPECT_LT(rebuilt.first, offset_of(text, "{"));
}

TEST(Reparse, AppendingAtTheEndRunsToTheLastChild) {
  const std::string text = "one\ntwo\nthree";
  Source source = Source::new_(file(), text);
  IndexRange rebuilt = edit_checked(source, {text.size(), text.size()}, " four [");
  EXPECT_EQ(rebuilt.second, source.text().size());
  EXPECT_GT(rebuilt.first, 0u);
}

TEST(Reparse, ChangedNestingGrowsTheRunToTheEnd) {
  std::string text;
  for (int i = 0; i < 40; i++) text += "t" + std::to_string(i) + "\n";
  Source source = Source::new_(file(), text);
  const size_t at = offset_of(text, "t35\n");
  // A lone bracket in text raises the nesting; only a run reaching the last child may accept it.
  IndexRange rebuilt = edit_checked(source, {at, at}, "[");
  EXPECT_EQ(rebuilt.second, source.text().size());
  EXPECT_GT(rebuilt.first, 0u);
}

TEST(Reparse, ChangedNestingInsideAContentBlockGoesUp) {
  const std::string text = "x #[a b c d e f] y";
  Source source = Source::new_(file(), text);
  const size_t at = offset_of(text, "c");
  // Inside a block no run can absorb the extra bracket, so the edit ends at the top level.
  IndexRange rebuilt = edit_checked(source, {at, at}, "[");
  EXPECT_LE(rebuilt.first, offset_of(text, "#"));
}

TEST(Reparse, DetachedTreesAreParsedWhole) {
  const std::string old_text = "some #[text] here";
  SyntaxNode root = parse(old_text);
  const std::string new_text = replaced_text(old_text, {7, 8}, "T");
  EXPECT_EQ(reparse(root, new_text, {7, 8}, 1), (IndexRange{0, new_text.size()}));
  EXPECT_TRUE(root.spanless_eq(parse(new_text)));
  EXPECT_TRUE(root.span().is_detached());
}

TEST(Reparse, ReplacingEverythingRebuildsEverything) {
  Source source = Source::new_(file(), "#let x = [a]");
  IndexRange rebuilt = edit_checked(source, {0, source.text().size()}, "#{");
  EXPECT_EQ(rebuilt, (IndexRange{0, 2}));
}

TEST(Reparse, EmptyTextGainsAndLosesEverything) {
  Source source = Source::new_(file(), "");
  edit_checked(source, {0, 0}, "= Title\n#f(x)[y]");
  edit_checked(source, {0, source.text().size()}, "");
  EXPECT_TRUE(source.root().children().empty());
}

TEST(Reparse, InNodeYieldsNothingOutsideTheNodeOrOnALeaf) {
  Source source = Source::new_(file(), "abc def");
  SyntaxNode root = source.root();
  // As if the node started at offset 8, after the replaced bytes.
  EXPECT_EQ(reparse_in_node("abc def ghi", {7, 7}, 4, std::nullopt, root, 8), std::nullopt);
  EXPECT_TRUE(root.spanless_eq(source.root()));
  SyntaxNode leaf = SyntaxNode::leaf(SyntaxKind::Text, "abc");
  EXPECT_EQ(reparse_in_node("abXc", {2, 2}, 1, std::nullopt, leaf, 0), std::nullopt);
}

TEST(Reparse, RunningOutOfNumbersParsesTheWholeText) {
  // Deep nesting leaves the innermost block only a few numbers, too few for two hundred new
  // lines; its splice fails after replacing the children, and the whole text is parsed again.
  const std::string text =
      "/ *( #[\n_*a#[ _ ]$.-\xE8\xAA\x9E((1(d = \"\";x[a:b #f(g\"\"l#(r\"\")[* _k / #f({ e(t i[ a [b]lse }]]";
  Source source = Source::new_(file(), text);
  std::string lines;
  for (int i = 0; i < 200; i++) lines += "w\n";
  const size_t at = offset_of(text, "lse");
  std::vector<reparse_test::NodeRecord> before = collect_nodes(source.root());
  IndexRange rebuilt = source.edit({at, at}, lines);
  EXPECT_EQ(rebuilt, (IndexRange{0, source.text().size()}));
  EXPECT_EQ(check_edit(before, source, {at, at}, lines.size(), rebuilt).problem, "");
}

// Edits that once went wrong, each the smallest text that showed it.
TEST(Reparse, TrickyEditsMatchAFullParse) {
  struct Case {
    const char* what;
    std::string_view text;
    IndexRange range;
    std::string_view with;
  };
  const Case cases[] = {
      {"an emphasis left open at a paragraph break keeps the next line at its start", "_\n\n/\n* \n", {6, 8}, "= "},
      {"a run does not end between a hash and its expression", " #``` ```(", {0, 0}, "*/#let x = 1"},
      {"the error after an embedded statement goes with it", "er\n#let#6", {0, 2}, "="},
      {"a statement swallows an unclosed string that runs into the edit",
       "#let=q\" _\xF0\x9F\x98\x80\n'q'\n_ \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \n\n\n\n\"q\"\n", {9, 38}, "~ x"},
      {"a link grows over trailing punctuation up to the edit", "http://['''\n", {11, 12}, "$"},
      {"a link grows over trailing punctuation up to the edit", "see http://x.org''. ok", {19, 20}, "a"},
      {"a reference grows over trailing dots up to the edit", "e\t..[@d........[S_", {15, 16}, "_"},
      {"a reference grows over trailing colons up to the edit", "see @a::.:: b", {11, 12}, "x"},
      {"an empty error stays on its side of the space", "# \"\n//]\"", {7, 8}, ""},
      {"a missing block takes in a string left unclosed up to the edit", "#if x {} else\"no\nab\"u\n", {19, 20}, ""},
      {"a statement in an equation takes in a raw left unclosed past the dollar", "$#let x ```$ a ```", {16, 17}, ""},
      {"a statement takes in a string left unclosed inside a later block", "#let x \"a #[b \"c]", {13, 14}, ""},
      {"deep nesting leaves no room, so neighbours are renumbered",
       "/ *( #[\n_*a#[ _ ]$.-\xE8\xAA\x9E((1(d = \"\";x[a:b #f(g\"\"l#(r\"\")[* _k / #f({ e(t i[ a [b]lse }]]",
       {78, 80}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Source source = Source::new_(file(), std::string(c.text));
    std::vector<reparse_test::NodeRecord> before = collect_nodes(source.root());
    IndexRange rebuilt = source.edit(c.range, c.with);
    EXPECT_EQ(check_edit(before, source, c.range, c.with.size(), rebuilt).problem, "");
  }
}

// Deep inside, a full parse meets its depth limit where a parse of the block alone would not.
TEST(Reparse, EditsNearTheDepthLimitMatchAFullParse) {
  const std::string nested = "#" + std::string(200, '{') + "x" + std::string(200, '}');
  struct Case {
    const char* what;
    IndexRange range;
    std::string with;
  };
  const Case cases[] = {
      {"nesting grows past the limit", {201, 201}, std::string(60, '{')},
      {"a letter deep inside", {201, 202}, "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Source source = Source::new_(file(), nested);
    std::vector<reparse_test::NodeRecord> before = collect_nodes(source.root());
    IndexRange rebuilt = source.edit(c.range, c.with);
    EXPECT_EQ(check_edit(before, source, c.range, c.with.size(), rebuilt).problem, "");
  }
}

// A few thousand random edits of generated documents, each checked against a full parse, the
// numbering invariants and the spans of everything outside the rebuilt range.
TEST(Reparse, RandomEditsMatchAFullParse) {
  reparse_test::Generator gen(20240611);
  int edits = 0;
  int local = 0;
  size_t renumbered = 0;
  for (int doc = 0; doc < 40 && !::testing::Test::HasFailure(); doc++) {
    Source source = Source::new_(file(), gen.markup(10 + static_cast<int>(gen.below(30))));
    for (int step = 0; step < 75; step++) {
      std::string old_text(source.text());
      auto [range, with] = gen.edit(old_text);
      std::vector<reparse_test::NodeRecord> before = collect_nodes(source.root());
      if (gen.chance(80)) (void)source.hash128();
      IndexRange rebuilt = source.edit(range, with);
      edits++;
      if (rebuilt.first > 0 || rebuilt.second < source.text().size()) local++;
      reparse_test::EditCheck check = check_edit(before, source, range, with.size(), rebuilt);
      renumbered += check.renumbered;
      if (!check.problem.empty()) {
        ADD_FAILURE() << check.problem << "\nold text: " << ::testing::PrintToString(old_text) << "\nedit "
                      << range.first << ".." << range.second << " -> " << ::testing::PrintToString(with);
        break;
      }
    }
  }
  EXPECT_EQ(edits, 3000);
  // Most edits stay local; a full parse each time would pass the rest of this test.
  EXPECT_GT(local, edits / 2);
}

}  // namespace reparser_test
}  // namespace runel
