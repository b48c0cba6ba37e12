// The engine on small grammars: a Sublime-syntax fixture against its golden scopes, TextMate
// begin/end with back-references and includes across a set, load errors, and lines that would
// otherwise never end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runel/highlight/highlighter.h"
#include "runel/highlight/syntax_set.h"
#include "runel/test_support/golden.h"

namespace runel::highlighting::engine_test {

using test_support::read_file;

// A final newline adds no empty line, and the newlines themselves are removed, as the highlighter
// is given one line at a time.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

// Gives null after recording the failure, so each caller must assert the result before using it.
// EXPECT is needed here because ASSERT works only in functions that return void.
std::shared_ptr<const SyntaxSet> build(std::vector<GrammarSource> sources) {
  auto set = SyntaxSet::build(std::move(sources));
  EXPECT_TRUE(set.is_ok()) << (set.is_err() ? set.error().message : "");
  return set.is_ok() ? set.value() : nullptr;
}

// Each line, then its pieces: the text in brackets and the scopes over it.
std::string dump(const SyntaxSet& set, size_t syntax, const std::vector<std::string>& lines) {
  // One highlighter takes all the lines in order, so a context left open on one line is still open
  // on the next. The tests with several lines depend on this.
  Highlighter h(set, syntax, default_theme());
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) {
    out += "line " + std::to_string(i + 1) + "\n";
    auto pieces = h.scopes(lines[i]);
    // The error becomes part of the dump and the following lines still run, so a golden text can
    // show how the engine recovers.
    if (pieces.is_err()) {
      out += "  error " + pieces.error().message + "\n";
      continue;
    }
    for (const ScopedPiece& p : pieces.value()) {
      // Piece offsets count bytes, which is what substr needs.
      out += "  [" + lines[i].substr(p.start, p.end - p.start) + "]";
      for (const std::string& s : p.scopes) out += " " + s;
      out += "\n";
    }
  }
  return out;
}

// Expected scopes live in the golden file, so a change to the fixture's grammar or text needs a
// matching change there.
TEST(SublimeSyntax, FixtureScopesEachLine) {
  auto set = build({{GrammarFormat::SublimeSyntax, read_file("data/fixture.sublime-syntax")}});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->info(0).name, "Fixture");
  EXPECT_EQ(set->info(0).extensions, std::vector<std::string>{"fix"});
  const std::string actual = dump(*set, 0, lines_of(read_file("data/fixture.txt")));
  test_support::expect_golden("data/fixture.golden", actual);
}

// Stack operations in one grammar: `set` with two contexts, a prototype that comes along with
// them, a push that clears a scope, and a pop of two levels. Each `!` in the tested line probes
// which contexts are active at that point.
constexpr const char* kStackOps = R"yaml(scope: source.ops
contexts:
  main:
    - match: 'a'
      scope: a
      set: [second, first]
      with_prototype:
        - match: '!'
          scope: bang
  first:
    - meta_scope: first
    - match: 'b'
      pop: true
  second:
    - meta_content_scope: second
    - match: 'c'
      push: cleared
  cleared:
    - clear_scopes: 1
    - meta_scope: cleared
    - match: 'd'
      pop: 2
)yaml";

// `a` replaces `main` by `second` with `first` on top. `b` pops `first`, `c` pushes `cleared`,
// which hides the scope `second`, and `d` pops both remaining contexts. The `!` is a `bang` as
// long as a context from that `set` is open, and plain text after the last pop.
TEST(SublimeSyntax, SetPushesInOrderAndPrototypesFollowThePush) {
  auto set = build({{GrammarFormat::SublimeSyntax, kStackOps}});
  ASSERT_TRUE(set);
  EXPECT_EQ(dump(*set, 0, {"a!b!c!d!"}),
            "line 1\n"
            "  [a] source.ops second first a\n"
            "  [!] source.ops second first bang\n"
            "  [b] source.ops second first\n"
            "  [!] source.ops second bang\n"
            // The pushed context's clearing and meta scope cover the match that pushes it.
            "  [c] source.ops cleared\n"
            "  [!] source.ops cleared bang\n"
            "  [d] source.ops cleared\n"
            "  [!] source.ops\n");
}

// The `\1` in `end` takes the text that the first group of `begin` matched: after `<<EOT` the end
// pattern is `^EOT$`, so only a line holding just that word closes the text. The include names a
// rule in the repository of another grammar by its scope.
constexpr const char* kHeredoc = R"json({
  "scopeName": "source.heredoc", "name": "Heredoc",
  "patterns": [
    {"begin": "<<(\\w+)", "end": "^\\1$", "name": "string.unquoted.heredoc",
     "beginCaptures": {"1": {"name": "keyword.tag.heredoc"}}},
    {"include": "source.other#numbers"}
  ]
})json";

// Has no patterns of its own, so its number rule can take effect only through the include above,
// and both grammars must be built into one set.
constexpr const char* kOther = R"json({
  "scopeName": "source.other",
  "patterns": [],
  "repository": {"numbers": {"match": "\\d+", "name": "constant.numeric.other"}}
})json";

// `EOF` doesn't close the text opened by `<<EOT`. The ` 1` inside it stays a plain string, as the
// rule has no inner patterns, while the `2` after the end reaches the included number rule.
TEST(TextMate, EndWithBackReferenceClosesTwoLinesLater) {
  auto set = build({{GrammarFormat::TextMateJson, kHeredoc}, {GrammarFormat::TextMateJson, kOther}});
  ASSERT_TRUE(set);
  EXPECT_EQ(dump(*set, 0, {"x <<EOT 1", "EOF", "EOT", "2"}),
            "line 1\n"
            "  [x ] source.heredoc\n"
            "  [<<] source.heredoc string.unquoted.heredoc\n"
            "  [EOT] source.heredoc string.unquoted.heredoc keyword.tag.heredoc\n"
            "  [ 1] source.heredoc string.unquoted.heredoc\n"
            "line 2\n"
            "  [EOF] source.heredoc string.unquoted.heredoc\n"
            "line 3\n"
            "  [EOT] source.heredoc string.unquoted.heredoc\n"
            "line 4\n"
            "  [2] source.heredoc constant.numeric.other\n");
}

// The condition is tried at the start of each later line. On `c` it fails, so the rule is closed
// before any of that line is scoped. `name` covers the markers and the content, `contentName` only
// the content.
TEST(TextMate, WhileEndsWhereItsConditionFails) {
  auto set = build({{GrammarFormat::TextMateJson, R"json({"scopeName": "text.quote", "patterns": [
    {"begin": "^> ", "while": "^> ", "name": "markup.quote", "contentName": "meta.body"}]})json"}});
  ASSERT_TRUE(set);
  EXPECT_EQ(dump(*set, 0, {"> a", "> b", "c"}),
            "line 1\n"
            "  [> ] text.quote markup.quote\n"
            "  [a] text.quote markup.quote meta.body\n"
            "line 2\n"
            "  [> ] text.quote markup.quote\n"
            "  [b] text.quote markup.quote meta.body\n"
            "line 3\n"
            "  [c] text.quote\n");
}

// A blank in `name` separates scopes, and the first one ends up outermost.
TEST(TextMate, NameOfSeveralScopesPushesEach) {
  auto set = build({{GrammarFormat::TextMateJson,
                     R"json({"scopeName": "source.t", "patterns": [{"match": "ab", "name": "a.x b.y"}]})json"}});
  ASSERT_TRUE(set);
  EXPECT_EQ(dump(*set, 0, {"ab"}), "line 1\n  [ab] source.t a.x b.y\n");
}

// The second group holds `12 3`. Its inner pattern takes `12` at the start of the capture, but not
// `3`, which `^` rules out. The outer match still scopes the parentheses.
TEST(TextMate, CapturePatternsTokeniseTheCapturedText) {
  auto set = build({{GrammarFormat::TextMateJson, R"json({"scopeName": "source.c", "patterns": [
    {"match": "(\\w+)\\(([^)]*)\\)", "captures": {
      "1": {"name": "entity.name.function"},
      "2": {"name": "meta.args", "patterns": [{"match": "^\\d+", "name": "constant.numeric"}]}}}]})json"}});
  ASSERT_TRUE(set);
  // The capture is a text of its own: "^" matches at its start, not only at the line's.
  EXPECT_EQ(dump(*set, 0, {"f(12 3)"}),
            "line 1\n"
            "  [f] source.c entity.name.function\n"
            "  [(] source.c\n"
            "  [12] source.c meta.args constant.numeric\n"
            "  [ 3] source.c meta.args\n"
            "  [)] source.c\n");
}

// `\G` holds only at the position where `begin` stopped. In `axxb` that is the first `x`; the
// second one gets no scope of its own and is joined with the closing `b`, since both have the same
// scopes.
TEST(TextMate, AnchorMatchesWhereTheBeginEndedOnly) {
  auto set = build({{GrammarFormat::TextMateJson, R"json({"scopeName": "source.g", "patterns": [
    {"begin": "a", "end": "b", "name": "meta.a", "patterns": [{"match": "\\Gx", "name": "first"}]}]})json"}});
  ASSERT_TRUE(set);
  EXPECT_EQ(dump(*set, 0, {"axxb", "x"}),
            "line 1\n"
            "  [a] source.g meta.a\n"
            "  [x] source.g meta.a first\n"
            "  [xb] source.g meta.a\n"
            "line 2\n"
            "  [x] source.g\n");
}

// Each case breaks one thing and checks the exact message, so rewording an error means changing it
// here too.
TEST(Loading, ErrorsNameTheirCause) {
  struct Case {
    GrammarFormat format;
    const char* text;
    const char* message;
    // Counted from 0, and empty where the error carries no line. In the variable cycle it is 5,
    // the line of the pattern that uses the variable, not the line that defines it.
    std::optional<size_t> line;
  };
  const Case cases[] = {
      {GrammarFormat::SublimeSyntax, "scope: source.x\ncontexts:\n  main: [a, b\n", "did not find expected ',' or ']'", 3},
      {GrammarFormat::SublimeSyntax, "scope: source.x\ncontexts:\n  main:\n    - match: '(a'\n",
       "end pattern with unmatched parenthesis", 3},
      {GrammarFormat::SublimeSyntax, "scope: source.x\ncontexts:\n  other: []\n", "the grammar has no `main` context", {}},
      {GrammarFormat::SublimeSyntax, "scope: source.x\ncontexts:\n  main:\n    - match: a\n      push: nowhere\n",
       "unknown context `nowhere`", {}},
      {GrammarFormat::SublimeSyntax, "scope: source.x\ncontexts:\n  main:\n    - include: a\n  a:\n    - include: main\n",
       "include cycle through context `main`", {}},
      {GrammarFormat::SublimeSyntax, "scope: source.x\nvariables:\n  v: '{{v}}'\ncontexts:\n  main:\n    - match: '{{v}}'\n",
       "variables refer to each other in a cycle", 5},
      {GrammarFormat::SublimeSyntax, "scope: \"source.x\"# no blank\ncontexts: {}\n",
       "found a comment without a blank before it", 0},
      {GrammarFormat::TextMateJson, "{\"scopeName\": ", "not valid JSON", {}},
  };
  for (const Case& c : cases) {
    auto set = SyntaxSet::build({{c.format, c.text}});
    // Must stop the test here, because error() is read right after.
    ASSERT_TRUE(set.is_err()) << c.text;
    EXPECT_EQ(set.error().message, c.message) << c.text;
    EXPECT_EQ(set.error().line, c.line) << c.text;
  }
}

// The YAML reader expands an alias into a copy of its anchor's node.
TEST(SublimeSyntax, AliasesReadAsCopiesOfTheirAnchors) {
  // No rule pushes `unused`. The test shows that the alias loads as a context and leaves the
  // anchored `main` working.
  auto set = build({{GrammarFormat::SublimeSyntax,
                     "scope: source.alias\ncontexts:\n  main: &m\n    - match: a\n      scope: letter\n"
                     "  unused: *m\n"}});
  ASSERT_TRUE(set);
  EXPECT_EQ(dump(*set, 0, {"a"}), "line 1\n  [a] source.alias letter\n");
}

// The lookahead consumes nothing and each match pushes `main` again, with no rule that pops, so
// the stack can only grow.
constexpr const char* kPusher = R"(scope: source.deep
contexts:
  main:
    - match: '(?=x)'
      push: main
)";

// The 2,000 letters are well past the limit of 1000. The highlighter must stay usable afterwards:
// the next line has only the base scope, so the overgrown stack isn't carried over.
TEST(BadInput, AStackPastTheLimitFailsThatLineOnly) {
  auto set = build({{GrammarFormat::SublimeSyntax, kPusher}});
  ASSERT_TRUE(set);
  Highlighter h(*set, 0, default_theme());
  auto deep = h.scopes(std::string(2000, 'x'));
  ASSERT_TRUE(deep.is_err());
  EXPECT_EQ(deep.error().message, "the context stack grew deeper than 1000");
  auto next = h.scopes("y");
  ASSERT_TRUE(next.is_ok());
  EXPECT_EQ(next.value()[0].scopes, std::vector<std::string>{"source.deep"});
}

// This pattern can match the empty text at every position, so the engine has to move on by itself
// or loop forever. `é` takes two bytes in UTF-8, and a step of one byte would land inside it.
// Empty matches leave no pieces, so `z` doesn't appear.
TEST(BadInput, ZeroLengthMatchesStepOneCodePoint) {
  auto set = build({{GrammarFormat::SublimeSyntax, "scope: source.z\ncontexts:\n  main:\n    - match: '(?=é)|'\n      scope: z\n"}});
  ASSERT_TRUE(set);
  EXPECT_EQ(dump(*set, 0, {"aé"}), "line 1\n  [aé] source.z\n");
}

TEST(BadInput, HugeLineAndBacktrackingEndInBoundedTime) {
  auto set = build({{GrammarFormat::SublimeSyntax,
                     "scope: source.b\ncontexts:\n  main:\n    - match: '(a|aa)+b'\n      scope: b\n    - match: 'x'\n      scope: x\n"}});
  ASSERT_TRUE(set);
  Highlighter h(*set, 0, default_theme());
  // Exponential backtracking gives up at the retry limit: an error for this line.
  auto backtracking = h.scopes(std::string(60, 'a'));
  ASSERT_TRUE(backtracking.is_err());
  // Retrying from every start of a long word gives up too, and soon: 2,000 letters would take two
  // million retries, a few milliseconds, and a page of such lines seconds (the groups keep
  // Oniguruma from first looking for the parenthesis). A word of a few hundred letters is searched
  // through.
  auto call = build({{GrammarFormat::SublimeSyntax,
                      "scope: source.c\ncontexts:\n  main:\n    - match: '((?:r#)?[a-z]+)(\\()'\n      scope: call\n"}});
  ASSERT_TRUE(call);
  Highlighter calls(*call, 0, default_theme());
  EXPECT_TRUE(calls.scopes(std::string(2000, 'a')).is_err());
  // From 600 letters the retries come to about 600 * 601 / 2 = 180,300, which is under the limit.
  // The search then goes on to `b(`, so the first piece is the long word with its blank and the
  // second is the call.
  auto searched = calls.scopes(std::string(600, 'a') + " b(");
  ASSERT_TRUE(searched.is_ok());
  ASSERT_EQ(searched.value().size(), 2u);
  EXPECT_EQ(searched.value()[1].scopes, (std::vector<std::string>{"source.c", "call"}));
  // A line of 10 MB without matches is one piece.
  auto huge = h.scopes(std::string(10'000'000, 'y'));
  ASSERT_TRUE(huge.is_ok());
  EXPECT_EQ(huge.value().size(), 1u);
}

}  // namespace runel::highlighting::engine_test
