// The modules `sym` and `emoji` as documents use them: texts, default variants, deprecation
// warnings and the errors of missing names and modifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "runel/library/foundations/symbol.h"

namespace runel {
namespace symbols_test {

using test_support::CodeRun;
using test_support::test_library;

constexpr std::string_view kPath = "symbols_test.rnl";

// The scope is walked in its own iteration order, so an index in `names` is a binding's place in
// that order.
TEST(SymbolDocuments, GlobalScopeGainsEmojiThenSym) {
  std::vector<std::string> names;
  std::vector<std::string> symbols;
  for (const auto& [name, binding] : test_library().global().scope()) {
    names.push_back(name.str());
    if (binding.category() == DefinitionCategory::Symbols) symbols.push_back(name.str());
  }
  // Compares the whole list, so a third binding of category Symbols fails here just as a swap of
  // the two would.
  EXPECT_EQ(symbols, (std::vector<std::string>{"emoji", "sym"}));
  // An absent name gives `names.size()`, so a missing `metadata` fails the EXPECT_LT below instead
  // of slipping through.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_EQ(at("emoji") + 1, at("sym"));
  // After the other areas' definitions.
  EXPECT_LT(at("metadata"), at("emoji"));
}

TEST(SymbolDocuments, TextsDefaultsAndWarnings) {
  struct Case {
    const char* code;
    // Compared byte for byte: the trailing U+FE0E of some rows is part of what is expected.
    std::string text;
    const char* warning;  // null: none
  };
  // Twin rows share a text and differ in the warning: `sym.gt.tri` and `sym.gt.closed` both give
  // "⊳", but only the first one warns.
  const Case cases[] = {
      {"sym.control.lf", "␊", nullptr},
      {"sym.gender.female", "♀\uFE0E", nullptr},
      {"sym.arrow.r.filled", "\u27A1\uFE0E", nullptr},
      {"sym.arrow.r.long", "⟶", nullptr},
      {"sym.arrow.l.r.double.long", "⟺", nullptr},
      {"emoji.dancing.ballet", "\U0001F9D1\u200D\U0001FA70", nullptr},
      {"sym.quote.double", "\"", nullptr},
      // Defaults: the variant without modifiers, else the first with the fewest.
      {"sym.arrow", "→", nullptr},
      {"sym.dots", "…", nullptr},
      {"sym.paren", "(", nullptr},
      {"sym.Omega", "Ω", nullptr},
      {"sym.control.dc", "␑", nullptr},
      {"emoji.hamster", "🐹", nullptr},
      {"emoji.hamster.face", "🐹", nullptr},
      {"emoji.face", "😀", nullptr},
      // Deprecations: of a binding, and of variants that a twin replaces.
      {"sym.join", "⨝", "`join` is deprecated, use `bowtie.big` instead"},
      {"sym.bowtie.big", "⨝", nullptr},
      {"sym.gt.tri", "⊳", "`gt.tri` is deprecated, use `gt.closed` instead"},
      {"sym.gt.closed", "⊳", nullptr},
      {"sym.tack.r.double", "⊨", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.rr`"},
      {"sym.tack.rr", "⊨", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CodeRun run(kPath, c.code);
    SourceResult<Value> value = run.eval();
    // ASSERT leaves the whole test at the first failing row, since `value()` must not be read from
    // an error. The message after `<<` is evaluated only on failure, when `error()` exists.
    ASSERT_TRUE(value.is_ok()) << value.error()[0].message.str();
    ASSERT_TRUE(value.value().is<Symbol>());
    EXPECT_EQ(value.value().as<Symbol>().text(), c.text);
    std::vector<std::string> warnings;
    for (const CompilerDiagnostic& warning : run.sink().warnings()) warnings.push_back(warning.message.str());
    // A null `warning` stands for an empty list, so an unexpected warning fails the row, and so
    // does a second one beside the expected text.
    EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
}

TEST(SymbolDocuments, BehaveAsAnyModuleAndSymbol) {
  // Each pair is a piece of code and its expected repr, or "error: " and the message. The wording
  // tells what the lookup stopped at: `sym.control.nothing` fails as a missing name because
  // `control` is itself a module, while `sym.arrow.nothing` fails as a modifier because `arrow` is
  // already a symbol. Names are case-sensitive, as `emoji.Hamster` shows.
  test_support::check_reprs(kPath, {
      {"sym.Omega", "symbol(\"Ω\", (\"inv\", \"℧\"))"},
      // The applied modifiers are left out of the remaining variants.
      {"sym.arrow.r.long.bar", "symbol(\"⟼\", (\"double\", \"⟾\"))"},
      {"emoji.hamster", "symbol((\"face\", \"🐹\"))"},
      {"sym.missing", "error: module `sym` does not contain `missing`"},
      {"sym.control.nothing", "error: module `control` does not contain `nothing`"},
      {"emoji.Hamster", "error: module `emoji` does not contain `Hamster`"},
      {"sym.arrow.nothing", "error: unknown symbol modifier"},
      {"sym.control.lf.long", "error: unknown symbol modifier"},
      {"emoji.hamster.nose", "error: unknown symbol modifier"},
  });
}

}  // namespace symbols_test
}  // namespace runel
