// The built-in collection: its rows, the look-up of language tokens, and that every committed
// grammar file loads and gathers its patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar.h"
#include "pattern_set.h"
#include "runel/assets/grammars.h"
#include "runel/highlight/highlighter.h"
#include "runel/highlight/syntax_set.h"

namespace runel::highlighting::collection_test {

using Strings = std::vector<std::string>;

// Finds a row by its exact name, unlike SyntaxSet::find, which the tests below show ignoring case.
// A missing name fails the test but still returns a reference, to a static so that it outlives the
// call, and the remaining checks run.
const SyntaxInfo& row(std::string_view name) {
  const SyntaxSet& set = SyntaxSet::builtin();
  for (size_t i = 0; i < set.size(); i++) {
    if (set.info(i).name == name) return set.info(i);
  }
  static const SyntaxInfo none;
  ADD_FAILURE() << "no row " << name;
  return none;
}

TEST(Collection, RowsInOrder) {
  const SyntaxSet& set = SyntaxSet::builtin();
  // An ASSERT, because the fixed indices up to 198 below are valid only with this size.
  ASSERT_EQ(set.size(), 199u);
  EXPECT_EQ(set.info(0).name, "Plain Text");
  EXPECT_EQ(set.info(0).extensions, Strings{"txt"});
  EXPECT_EQ(set.info(0).scope, "text.plain");
  EXPECT_EQ(set.info(1).name, "ASP");
  EXPECT_EQ(set.info(8).name, "C++");
  EXPECT_EQ(set.info(9).name, "C");
  EXPECT_EQ(set.info(198).name, "WGSL");
  EXPECT_EQ(row("C++").extensions,
            (Strings{"cpp", "cc", "cp", "cxx", "c++", "C", "h", "hh", "hpp", "hxx", "h++", "inl", "ipp"}));
  EXPECT_EQ(row("C").extensions, (Strings{"c", "h"}));
  EXPECT_EQ(row("Comma Separated Values").extensions, (Strings{"csv", "tsv"}));
  EXPECT_EQ(row("F#").extensions, (Strings{"fs", "fsi", "fsx"}));
  EXPECT_EQ(row("Verilog").extensions, (Strings{"v", "V"}));
  EXPECT_TRUE(row("Javadoc").hidden);
  EXPECT_TRUE(row("Javadoc").extensions.empty());
}

// Several rows may claim one extension, and the last of them wins: C++ and C both list `h`, yet it
// finds Objective-C, and `fs` finds GLSL although F# lists it. This makes the row order checked
// above part of the behaviour. Case is ignored, as `RUST` and `CPP` show.
TEST(Collection, FindsByExtensionThenNameFromTheLast) {
  const SyntaxSet& set = SyntaxSet::builtin();
  struct Case {
    const char* token;
    const char* name;  // null: none
  };
  const Case cases[] = {
      {"txt", "Plain Text"}, {"rust", "Rust"},       {"RUST", "Rust"},   {"Rust", "Rust"},
      {"rs", "Rust"},        {"h", "Objective-C"},   {"fs", "GLSL"},     {"v", "Verilog"},
      {"c", "C"},            {"CPP", "C++"},         {"", nullptr},      {"no-such-language", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<size_t> found = set.find(c.token);
    if (c.name == nullptr) {
      EXPECT_FALSE(found) << c.token;
      continue;
    }
    ASSERT_TRUE(found) << c.token;
    EXPECT_EQ(set.info(*found).name, c.name) << c.token;
  }
}

TEST(Collection, EveryCommittedFileLoadsAndGathers) {
  const SyntaxSet& set = SyntaxSet::builtin();
  size_t files = 0;
  for (const assets::GrammarFile& file : assets::grammars()) {
    // Views the embedded bytes as characters without copying them.
    std::string_view text(reinterpret_cast<const char*>(file.data.data()), file.data.size());
    auto grammar = detail::load_textmate_json(text);
    ASSERT_TRUE(grammar.is_ok()) << file.name << ": " << grammar.error().message;
    EXPECT_EQ(grammar.value()->info.scope, file.scope) << file.name;
    // A pattern Oniguruma refuses would silently drop out of its context.
    for (const auto& rule : grammar.value()->rules) {
      // These rules are left out of the check, as their regex is not compiled on its own here.
      if (rule->backrefs) continue;
      auto compiled = detail::check_regex(rule->regex);
      EXPECT_TRUE(compiled.is_ok()) << file.name << ": " << rule->regex;
    }
    files++;
  }
  // A lower bound, so that an empty or truncated table can't pass by giving the loop nothing to
  // do.
  EXPECT_GT(files, 90u);
  // Every row with data highlights a line through its grammar (and the grammars it includes).
  for (size_t i = 0; i < set.size(); i++) {
    // A new highlighter for each row, so no state is carried from one grammar to the next.
    Highlighter h(set, i, default_theme());
    auto pieces = h.scopes("x = 1 // a \"line\" <b>");
    ASSERT_TRUE(pieces.is_ok()) << set.info(i).name << ": " << pieces.error().message;
    ASSERT_FALSE(pieces.value().empty());
    // The line is 21 bytes long, so the last piece must reach its end whatever the grammar
    // matched.
    EXPECT_EQ(pieces.value().back().end, 21u) << set.info(i).name;
    // The outermost scope is the row's own, even where the text is matched by an included grammar.
    EXPECT_EQ(pieces.value().front().scopes.front(), set.info(i).scope) << set.info(i).name;
  }
}

// Such rows still work as plain text: the single piece spans all 12 bytes of the line.
TEST(Collection, RowsWithoutDataGiveOnePiecePerLine) {
  const SyntaxSet& set = SyntaxSet::builtin();
  for (const char* name : {"txt", "yaml"}) {
    Highlighter h(set, *set.find(name), default_theme());
    auto pieces = h.line("key: \"value\"");
    ASSERT_TRUE(pieces.is_ok());
    ASSERT_EQ(pieces.value().size(), 1u) << name;
    EXPECT_EQ(pieces.value()[0].end, 12u);
    // Opaque black without font bits is what the default theme resolves to when no rule matches.
    EXPECT_EQ(pieces.value()[0].style, (Style{Rgba{0, 0, 0, 255}, 0}));
  }
}

}  // namespace runel::highlighting::collection_test
