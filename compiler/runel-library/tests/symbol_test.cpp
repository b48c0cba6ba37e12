// Symbols: the choice of the current variant, modifier application and listing, equality, the
// source-code form, and the constructor's checks as a document reaches them through its record.
#include "runel/library/foundations/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/func.h"
#include "runel/library/gen/foundations/symbol.gen.h"
#include "runel/utils/hash.h"

#include "native_call.h"

namespace runel {
namespace symbol_test {

// A Symbol that grows past 24 bytes stops the build here instead of failing a test at run time.
static_assert(sizeof(Symbol) <= 24);

using namespace test_support;

// Variants written the way a document writes them: a string, or (modifiers, value).
Value variant(const char* value) { return Value::str(value); }
// The array form puts the modifiers first and the value second. An empty first string means a
// default variant, so variant("", "x") collides with a plain variant("ab") in one of the error
// cases.
Value variant(const char* modifiers, const char* value) { return Value(Array{Value::str(modifiers), Value::str(value)}); }

// Hands the result back unexamined, so the error tests can read the diagnostics themselves.
SourceResult<Value> construct(std::vector<Item> items) { return call(kSymbolConstruct, std::move(items)); }

// Passes each value as an unnamed argument. A failed construction is recorded and "?" is returned
// in its place, because GoogleTest's fatal assertions cannot be used in a function that returns a
// value.
Symbol construct_ok(std::vector<Value> variants) {
  std::vector<Item> items;
  for (Value& v : variants) items.push_back({nullptr, std::move(v)});
  SourceResult<Value> result = construct(std::move(items));
  if (result.is_err()) {
    ADD_FAILURE() << "construction failed: " << result.error()[0].message.view();
    return Symbol::single("?");
  }
  return result.value().as<Symbol>();
}

// Applies the modifiers in order; stops at the first that fails.
Symbol applied(Symbol symbol, std::vector<std::string_view> modifiers) {
  // The symbol came in by value, so the caller's own symbol keeps its modifiers.
  for (std::string_view m : modifiers) {
    auto result = symbol.apply_modifier(m);
    // ADD_FAILURE is not fatal: the refusal is recorded and the loop goes on with the next name.
    if (result.is_err()) ADD_FAILURE() << "modifier " << m << " refused";
  }
  return symbol;
}

// Copies the names into strings of their own, so the list stays valid after the symbol it came
// from, often a temporary in these tests, is gone.
std::vector<std::string> strings(const std::vector<std::string_view>& views) {
  return std::vector<std::string>(views.begin(), views.end());
}

// → plain, ⟶ under long, ⟹ under r.long, ← under l.
constexpr VariantEntry kArrow[] = {
    {ModifierSet(""), "→", std::nullopt},
    {ModifierSet("long"), "⟶", std::nullopt},
    {ModifierSet("r.long"), "⟹", std::nullopt},
    {ModifierSet("l"), "←", std::nullopt},
};

// Empty text holds no names at all, while a dot always separates two, even if one is empty. So ""
// has size 0, "a." has size 2 and "a..b" has size 3.
TEST(ModifierSet, NamesContainmentAndSubsets) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  Case cases[] = {
      {"", {}},
      {"l", {"l"}},
      {"l.long", {"l", "long"}},
      {"a..b", {"a", "", "b"}},
      {".a", {"", "a"}},
      {"a.", {"a", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ModifierSet set(c.text);
    std::vector<std::string> names;
    for (std::string_view name : set) names.emplace_back(name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(set.size(), c.names.size());
  }

  ModifierSet set("l.long");
  EXPECT_TRUE(set.contains("long"));
  // Only whole names match: "lo" is a prefix of "long" but not a member. The empty name is
  // likewise a member only when the text has a stray dot.
  EXPECT_FALSE(set.contains("lo"));
  EXPECT_FALSE(set.contains(""));
  EXPECT_TRUE(ModifierSet("").is_subset(ModifierSet("")));
  // A subset ignores the order of names, so "long.l" fits in "l.long". The reverse check below
  // fails because "l" is missing from "long".
  EXPECT_TRUE(ModifierSet("long.l").is_subset(set));
  EXPECT_FALSE(set.is_subset(ModifierSet("long")));
}

// A candidate must carry every applied modifier, and among the candidates the one with the fewest
// other modifiers wins. With "long" applied to kReordered, "long.r" has one extra name and "long"
// has none, so the later entry is chosen. With "r" applied, only "long.r" qualifies.
TEST(Symbol, CurrentVariantFollowsTheAppliedModifiers) {
  // The tables are static because a symbol made from a table borrows its entries rather than
  // copying them.
  static constexpr VariantEntry kDefaultSecond[] = {{ModifierSet("l"), "←", std::nullopt},
                                                    {ModifierSet(""), "→", std::nullopt}};
  // There is no default here: with nothing applied, both entries have one extra modifier, and the
  // first is kept.
  static constexpr VariantEntry kTie[] = {{ModifierSet("l"), "←", std::nullopt},
                                          {ModifierSet("r"), "→", std::nullopt}};
  static constexpr VariantEntry kReordered[] = {{ModifierSet(""), "→", std::nullopt},
                                                {ModifierSet("long.r"), "⟹", std::nullopt},
                                                {ModifierSet("long"), "⟶", std::nullopt}};
  struct Case {
    const char* name;
    std::span<const VariantEntry> table;
    std::vector<std::string_view> modifiers;
    const char* text;
  };
  Case cases[] = {
      {"an entry without modifiers wins wherever it stands", kDefaultSecond, {}, "→"},
      {"equal scores keep the first entry", kTie, {}, "←"},
      {"fewest other modifiers", kArrow, {"long"}, "⟶"},
      {"all applied modifiers", kArrow, {"long", "r"}, "⟹"},
      {"applied in the other order", kArrow, {"r", "long"}, "⟹"},
      {"stored order of names does not matter", kReordered, {"r"}, "⟹"},
      {"a later entry with fewer modifiers", kReordered, {"long"}, "⟶"},
      {"one modifier", kArrow, {"l"}, "←"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Symbol symbol = applied(Symbol::table(c.table), c.modifiers);
    EXPECT_EQ(symbol.text(), c.text);
    EXPECT_EQ(symbol.get(), c.text);
  }
}

TEST(Symbol, ModifierWithoutVariantIsRefused) {
  Symbol symbol = applied(Symbol::table(kArrow), {"long"});
  // The name "l" does occur in the table, but no entry holds both "long" and "l". A modifier is
  // judged together with those already applied, not by itself.
  auto result = symbol.apply_modifier("l");
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error(), "unknown symbol modifier");
  // The refused modifier left the symbol as it was.
  EXPECT_EQ(symbol, applied(Symbol::table(kArrow), {"long"}));
  EXPECT_EQ(symbol.text(), "⟶");

  struct Case {
    const char* name;
    Symbol symbol;
  };
  // The first two have no modifiers to offer and the third lacks this name, yet the message is the
  // same for all three.
  Case refusing[] = {
      {"plain", Symbol::plain("a")},
      {"one character", Symbol::runtime_char(U'a')},
      {"unknown name", Symbol::table(kArrow)},
  };
  // The loop variable is a mutable reference because apply_modifier changes the symbol it is
  // called on.
  for (Case& c : refusing) {
    SCOPED_TRACE(c.name);
    auto refused = c.symbol.apply_modifier("x");
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error(), "unknown symbol modifier");
  }
}

TEST(Symbol, ModifierListing) {
  // The names are sorted and listed once each, although "long" occurs in two entries of kArrow.
  EXPECT_EQ(strings(Symbol::table(kArrow).modifiers()), (std::vector<std::string>{"l", "long", "r"}));
  // An applied name drops out of the list. The rest is not narrowed to what can still be applied:
  // "l" is listed after "long", although applying it then is refused.
  EXPECT_EQ(strings(applied(Symbol::table(kArrow), {"long"}).modifiers()), (std::vector<std::string>{"l", "r"}));
  EXPECT_TRUE(Symbol::plain("a").modifiers().empty());
  EXPECT_TRUE(Symbol::runtime_char(U'a').modifiers().empty());
}

TEST(Symbol, VariantsIgnoreTheAppliedModifiers) {
  Symbol plain = Symbol::plain("a");
  std::vector<VariantEntry> plain_variants;
  for (const VariantEntry& entry : plain.variants()) plain_variants.push_back(entry);
  // A plain symbol counts as having one variant, with an empty modifier set and no deprecation.
  EXPECT_EQ(plain_variants, (std::vector<VariantEntry>{{ModifierSet(), "a", std::nullopt}}));

  Symbol modified = applied(Symbol::table(kArrow), {"l"});
  std::vector<VariantEntry> all;
  // Steps through the variants with next(), where the loop above uses a range-for, so both ways of
  // walking the list are covered.
  Symbol::Variants variants = modified.variants();
  while (std::optional<VariantEntry> entry = variants.next()) all.push_back(*entry);
  EXPECT_EQ(all, std::vector<VariantEntry>(std::begin(kArrow), std::end(kArrow)));
}

TEST(Symbol, OneCharacterSymbols) {
  struct Case {
    char32_t c;
    const char* text;
  };
  // The four characters take one, two, three and four bytes in UTF-8, which covers each encoded
  // length.
  Case cases[] = {{U'a', "a"}, {U'\u00e9', "é"}, {U'\u2192', "→"}, {U'\U0001D400', "𝐀"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Symbol symbol = Symbol::runtime_char(c.c);
    EXPECT_EQ(symbol.text(), c.text);
    EXPECT_EQ(symbol.get(), c.text);
  }
  // The size counts bytes, not characters.
  EXPECT_EQ(Symbol::runtime_char(U'\U0001D400').text().size(), 4u);
}

// The message quotes the current text, so the table symbol with "r" and "long" applied is named by
// ⟹ and not by its default arrow.
TEST(Symbol, CallingAnOrdinaryLetterFails) {
  struct Case {
    const char* name;
    Symbol symbol;
    const char* message;
  };
  Case cases[] = {
      {"plain", Symbol::plain("x"), "symbol x is not callable"},
      {"table", applied(Symbol::table(kArrow), {"r", "long"}), "symbol ⟹ is not callable"},
      {"as a function value", Symbol::single("b"), "symbol b is not callable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto func = c.symbol.func();
    ASSERT_TRUE(func.is_err());
    EXPECT_EQ(func.error(), c.message);
  }
}

// The notice goes out with the first deprecated choice and not again for the same symbol value.
// Applying "old" selects "b" and returns its notice. Adding "big" selects "c", whose entry has a
// different notice, yet nothing is returned.
TEST(Symbol, DeprecationIsReportedOncePerValue) {
  static constexpr VariantEntry kOld[] = {{ModifierSet(""), "a", std::nullopt},
                                          {ModifierSet("old"), "b", "use x instead"},
                                          {ModifierSet("old.big"), "c", "use y instead"}};
  Symbol symbol = Symbol::table(kOld);
  auto first = symbol.apply_modifier("old");
  ASSERT_TRUE(first.is_ok());
  EXPECT_EQ(first.value(), std::optional<SharedString>("use x instead"));
  auto second = symbol.apply_modifier("big");
  ASSERT_TRUE(second.is_ok());
  EXPECT_EQ(second.value(), std::nullopt);
  EXPECT_EQ(symbol.text(), "c");
}

TEST(Symbol, SharedRecordsAreCopiedBeforeTheyChange) {
  Symbol original = applied(Symbol::table(kArrow), {"long"});
  Symbol copy = original;
  EXPECT_EQ(copy, original);
  // Adding "r" to the copy moves it from ⟶ to ⟹. If the change went into a record both symbols
  // share, the original's text would move with it.
  ASSERT_TRUE(copy.apply_modifier("r").is_ok());
  EXPECT_EQ(original.text(), "⟶");
  EXPECT_EQ(copy.text(), "⟹");
  EXPECT_NE(copy, original);
}

// Two symbols are equal when they have the same form, the same variants and the same modifiers
// applied in the same order. Showing the same text is not enough: plain("a") and single("a")
// differ, while single("a") and runtime_char(U'a') are both run-time symbols and match.
TEST(Symbol, EqualityIsStructural) {
  auto h = [](const Symbol& s) { return hash128(s); };
  Symbol table = Symbol::table(kArrow);
  // This one has "long" applied and then "r"; the next has them the other way round. Both select
  // ⟹.
  Symbol l_long = applied(table, {"long", "r"});
  Symbol long_l = applied(table, {"r", "long"});
  struct Case {
    const char* name;
    Symbol a;
    Symbol b;
    bool equal;
  };
  Case cases[] = {
      {"plain texts", Symbol::plain("a"), Symbol::plain("a"), true},
      {"plain texts differ", Symbol::plain("a"), Symbol::plain("b"), false},
      {"tables", table, Symbol::table(std::span(kArrow)), true},
      {"a table and the same after a modifier", table, applied(table, {"l"}), false},
      {"order of applied modifiers", l_long, long_l, false},
      {"same modifiers applied alike", l_long, applied(table, {"long", "r"}), true},
      {"plain and run-time forms", Symbol::plain("a"), Symbol::single("a"), false},
      {"run-time symbols", Symbol::single("a"), Symbol::runtime_char(U'a'), true},
      {"constructed alike", construct_ok({variant("a"), variant("x", "b")}),
       construct_ok({variant("a"), variant("x", "b")}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    if (c.equal) {
      // Equal symbols must hash alike. Nothing is asked of the hashes of unequal ones.
      EXPECT_EQ(h(c.a), h(c.b));
    }
    // Wrapping the symbols in a Value must not change the answer.
    EXPECT_EQ(Value(c.a) == Value(c.b), c.equal);
  }
  // Shown alike, still unequal.
  EXPECT_EQ(l_long.text(), long_l.text());
}

// The source form keeps only the variants that carry all applied modifiers, and takes those names
// off. After "long", the entry "long" becomes the bare "⟶" and "r.long" becomes ("r", "⟹"), while
// the default and "l" disappear. Four variants are printed one per line with a trailing comma, two
// on a single line.
TEST(Symbol, Repr) {
  static constexpr VariantEntry kQuote[] = {{ModifierSet(""), "\"", std::nullopt}};
  struct Case {
    const char* name;
    Symbol symbol;
    const char* repr;
  };
  Case cases[] = {
      {"plain", Symbol::plain("a"), "symbol(\"a\")"},
      {"escaped", Symbol::table(kQuote), "symbol(\"\\\"\")"},
      {"one run-time character", Symbol::runtime_char(U'a'), "symbol(\"a\")"},
      {"table", Symbol::table(kArrow),
       "symbol(\n  \"→\",\n  (\"long\", \"⟶\"),\n  (\"r.long\", \"⟹\"),\n  (\"l\", \"←\"),\n)"},
      {"applied modifiers are left out", applied(Symbol::table(kArrow), {"long"}), "symbol(\"⟶\", (\"r\", \"⟹\"))"},
      {"constructed", construct_ok({variant("a"), variant("x.y", "b")}), "symbol(\"a\", (\"x.y\", \"b\"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.symbol.repr(), c.repr);
  }
}

TEST(SymbolConstructor, BuildsRunTimeSymbols) {
  Symbol symbol = construct_ok({variant("🖂"), variant("stamped", "🖃"), variant("stamped.pen", "🖆")});
  EXPECT_EQ(symbol.text(), "🖂");
  EXPECT_EQ(applied(symbol, {"stamped"}).text(), "🖃");
  // No variant is called just "pen", so "stamped.pen" is chosen as the only one that contains it.
  EXPECT_EQ(applied(symbol, {"pen"}).text(), "🖆");
  EXPECT_EQ(applied(symbol, {"pen", "stamped"}).text(), "🖆");
  EXPECT_EQ(strings(symbol.modifiers()), (std::vector<std::string>{"pen", "stamped"}));

  // Only modified variants: equal scores keep the first.
  Symbol arrows = construct_ok({variant("l", "←"), variant("r", "→")});
  EXPECT_EQ(arrows.text(), "←");
  EXPECT_EQ(applied(arrows, {"r"}).text(), "→");

  // The stored modifier text is the one written, not sorted.
  Symbol written = construct_ok({variant("b.a", "x")});
  // Copies the modifier texts out as written: "b.a" must not come back as "a.b", even though the
  // two count as the same set when duplicates are looked for.
  std::vector<std::string> texts;
  for (const VariantEntry& entry : written.variants()) texts.emplace_back(entry.modifiers.as_str());
  EXPECT_EQ(texts, std::vector<std::string>{"b.a"});

  // A symbol argument stands for its text.
  Symbol from_symbol = construct_ok({Value(applied(Symbol::table(kArrow), {"l"}))});
  EXPECT_EQ(from_symbol.text(), "←");
}

// One grapheme cluster may span several code points: the accented letter and the flag have two
// each, the joined family five. Names may start with an underscore or a non-ASCII letter.
TEST(SymbolConstructor, AcceptsOneGraphemeClusterAndWellFormedNames) {
  struct Case {
    const char* name;
    std::vector<Value> variants;
  };
  Case cases[] = {
      {"combining accent", {variant("e\u0301")}},
      {"flag of two regional indicators", {variant("🇩🇪")}},
      {"family joined by zero-width joiners", {variant("👨\u200d👩\u200d👧")}},
      {"hyphen, digit and underscore in a name", {variant("a-1_b", "x")}},
      {"name starting with an underscore", {variant("_a", "x")}},
      {"non-ASCII name", {variant("ä.β", "x")}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The returned symbol is not needed, since construct_ok itself records a failure when a case
    // is refused.
    construct_ok(std::move(c.variants));
  }
}

// One diagnostic as it must appear. An empty hint list means that no hint may be attached.
struct Expected {
  const char* message;
  Span span;
  std::vector<std::string> hints;
};

// Checking goes in two stages. All arguments are converted first, and if any conversion fails only
// those errors come back, so the bad value "ab" after two of them goes unmentioned. Otherwise the
// variants are checked in order and one variant may yield several errors, its value before its
// modifiers.
TEST(SymbolConstructor, ReportsEveryProblem) {
  const std::string grapheme_hint = "variant value must be exactly one grapheme cluster";
  const std::string order_hint = "modifiers are not ordered, so each one may appear only once";
  // Given only when the order of names differs. For "a.b", "b.a", "a.b", the second gets this hint
  // and the third does not, because the third is compared with the first, whose text is identical.
  const std::string same_hint = "variants with the same modifiers are identical, regardless of their order";
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<Expected> errors;
  };
  // Of several bad names in one variant only the first is reported: "a.1.b c" complains about "1"
  // and stays silent about "b c". A variant with a bad value still takes its place for the
  // duplicate check.
  Case cases[] = {
      {"no variant", {}, {{"expected at least one variant", kCall, {}}}},
      {"two letters", {{nullptr, variant("ab")}}, {{"invalid variant value: \"ab\"", item_span(0), {grapheme_hint}}}},
      {"empty value", {{nullptr, variant("")}}, {{"invalid variant value: \"\"", item_span(0), {grapheme_hint}}}},
      {"same names in another order",
       {{nullptr, variant("x")}, {nullptr, variant("a.b", "y")}, {nullptr, variant("b.a", "z")}},
       {{"duplicate variant: \"b.a\"", item_span(2), {same_hint}}}},
      {"same modifier text",
       {{nullptr, variant("x")}, {nullptr, variant("a.b", "y")}, {nullptr, variant("a.b", "z")}},
       {{"duplicate variant: \"a.b\"", item_span(2), {}}}},
      {"later duplicates compare with the first",
       {{nullptr, variant("a.b", "y")}, {nullptr, variant("b.a", "z")}, {nullptr, variant("a.b", "w")}},
       {{"duplicate variant: \"b.a\"", item_span(1), {same_hint}}, {"duplicate variant: \"a.b\"", item_span(2), {}}}},
      {"two defaults", {{nullptr, variant("x")}, {nullptr, variant("y")}}, {{"duplicate default variant", item_span(1), {}}}},
      {"name twice", {{nullptr, variant("a.b.a", "x")}}, {{"duplicate modifier within variant: \"a\"", item_span(0), {order_hint}}}},
      {"doubled dot", {{nullptr, variant("a..b", "x")}}, {{"invalid symbol modifier: \"\"", item_span(0), {}}}},
      {"leading dot", {{nullptr, variant(".a", "x")}}, {{"invalid symbol modifier: \"\"", item_span(0), {}}}},
      {"trailing dot", {{nullptr, variant("a.", "x")}}, {{"invalid symbol modifier: \"\"", item_span(0), {}}}},
      {"leading digit", {{nullptr, variant("1a", "x")}}, {{"invalid symbol modifier: \"1a\"", item_span(0), {}}}},
      {"first bad name only", {{nullptr, variant("a.1.b c", "x")}}, {{"invalid symbol modifier: \"1\"", item_span(0), {}}}},
      {"bad value and bad name", {{nullptr, variant("1", "xy")}},
       {{"invalid variant value: \"xy\"", item_span(0), {grapheme_hint}}, {"invalid symbol modifier: \"1\"", item_span(0), {}}}},
      {"an invalid value still records its set",
       {{nullptr, variant("ab")}, {nullptr, variant("", "x")}},
       {{"invalid variant value: \"ab\"", item_span(0), {grapheme_hint}}, {"duplicate default variant", item_span(1), {}}}},
      {"conversion errors come together and first",
       {{nullptr, Value(int64_t{1})}, {nullptr, Value(Array{Value::str("a"), Value::str("b"), Value::str("c")})},
        {nullptr, variant("ab")}},
       {{"expected string or array, found integer", item_span(0), {}},
        {"variant array must contain exactly two entries", item_span(1), {}}}},
      {"array entries are strings", {{nullptr, Value(Array{Value(int64_t{1}), Value::str("b")})}},
       {{"expected string, found integer", item_span(0), {}}}},
      {"named argument left over", {{nullptr, variant("a")}, {"x", variant("b")}}, {{"unexpected argument: x", item_span(1), {}}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceResult<Value> result = construct(std::move(c.items));
    ASSERT_TRUE(result.is_err());
    // The counts must agree before the loop, which indexes both lists by the same position. This
    // also catches errors beyond those expected.
    ASSERT_EQ(result.error().size(), c.errors.size());
    for (size_t i = 0; i < c.errors.size(); i++) {
      const CompilerDiagnostic& d = result.error()[i];
      const Expected& e = c.errors[i];
      EXPECT_EQ(d.message, e.message);
      EXPECT_EQ(d.span, DiagSpan::from(e.span));
      std::vector<std::string> hints;
      for (const Hint& hint : d.hints) hints.push_back(hint.text.str());
      EXPECT_EQ(hints, e.hints);
    }
  }
}

// Pins what the constructor's record tells about itself: its names, its return type and its one
// parameter, which is positional, variadic and required.
TEST(SymbolConstructor, Record) {
  EXPECT_EQ(kSymbolConstruct.name, "symbol");
  EXPECT_EQ(kSymbolConstruct.ident, "Symbol::construct");
  EXPECT_EQ(*kSymbolConstruct.returns, CastInfo::type(types::symbol));
  const auto& params = *kSymbolConstruct.params;
  // Must be fatal, since the lines below read params[0].
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].key, "Symbol::construct::variants");
  // Only strings and arrays are listed as input, although a symbol argument is accepted too and
  // stands for its text.
  EXPECT_EQ(params[0].input, CastInfo::type(types::str) + CastInfo::type(types::array));
  EXPECT_TRUE(params[0].positional && params[0].variadic && params[0].required);
  EXPECT_FALSE(params[0].named || params[0].settable);

  auto ctor = Type(types::symbol).constructor();
  ASSERT_TRUE(ctor.is_ok());
  // Compares addresses: the type's constructor has to be the very record the tests above call, not
  // an equal copy.
  EXPECT_EQ(ctor.value().native_data(), &kSymbolConstruct);
}

}  // namespace symbol_test
}  // namespace runel
