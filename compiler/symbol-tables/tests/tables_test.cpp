// A sample of the generated tables against the data they come from: the ends of every table, every
// deprecation and one text of each kind the data writes as code points. The generator checks the
// counts, the order and the uniqueness of the names itself.
#include "runel/symbol_tables/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace runel {
namespace tables_test {

using Variants = std::span<const VariantEntry>;

// Scans from the front and returns a pointer to the binding where it lies in the table, or null
// when no name matches.
const TableBinding* find(SymbolTable table, std::string_view name) {
  auto it = std::find_if(table.begin(), table.end(), [&](const TableBinding& b) { return b.name == name; });
  return it == table.end() ? nullptr : it;
}

// A missing name and a binding that is not a table both give a default SymbolTable, so callers
// check the size before indexing into the result.
SymbolTable nested(SymbolTable table, std::string_view name) {
  const TableBinding* binding = find(table, name);
  if (!binding || !std::holds_alternative<SymbolTable>(binding->definition)) return SymbolTable();
  return std::get<SymbolTable>(binding->definition);
}

// The text of a binding's single text or of its variant with exactly `modifiers`; "?" when absent.
std::string text_of(SymbolTable table, std::string_view name, std::string_view modifiers = "") {
  const TableBinding* binding = find(table, name);
  if (!binding) return "?";
  if (const auto* text = std::get_if<std::string_view>(&binding->definition)) {
    // A single text has no variants, so asking for modifiers counts as absent.
    return modifiers.empty() ? std::string(*text) : "?";
  }
  if (const auto* variants = std::get_if<Variants>(&binding->definition)) {
    for (const VariantEntry& v : *variants) {
      // The modifiers are compared as one string, so their order counts: "r.filled" would not
      // match a variant written "filled.r".
      if (v.modifiers.as_str() == modifiers) return std::string(v.value);
    }
  }
  // Reached when no variant matches, and also when the name is bound to a nested table.
  return "?";
}

TEST(SymbolTables, RootHoldsEmojiThenSym) {
  ASSERT_EQ(symbol_tables::kRoot.size(), 2u);
  EXPECT_EQ(symbol_tables::kRoot[0].name, "emoji");
  EXPECT_EQ(symbol_tables::kRoot[1].name, "sym");
  // Comparing begin() checks identity, not equal content: the root must refer to the very storage
  // of kEmoji and kSym.
  EXPECT_EQ(nested(symbol_tables::kRoot, "emoji").begin(), symbol_tables::kEmoji.begin());
  EXPECT_EQ(nested(symbol_tables::kRoot, "sym").begin(), symbol_tables::kSym.begin());
}

TEST(SymbolTables, FirstAndLastBindings) {
  SymbolTable control = nested(symbol_tables::kSym, "control");
  SymbolTable gender = nested(symbol_tables::kSym, "gender");
  // Pairs the names expected at the two ends of a table with their texts. The position is checked
  // by index and the text by name lookup, so both ways of reaching a binding are covered.
  struct Case {
    SymbolTable table;
    const char* first;
    const char* first_text;
    const char* last;
    const char* last_text;
  };
  const Case cases[] = {
      {symbol_tables::kSym, "AA", "𝔸", "zws", "\u200B"},
      {control, "ack", "␆", "vt", "␋"},
      {gender, "female", "♀\uFE0E", "trans", "\u26A7\uFE0E"},
      {symbol_tables::kEmoji, "ABCD", "🔠", "zzz", "💤"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // Guards the indexing below. It also catches a control or gender table that was not found,
    // because nested then returns a default table.
    ASSERT_GT(c.table.size(), 1u);
    EXPECT_EQ(c.table[0].name, c.first);
    EXPECT_EQ(text_of(c.table, c.first), c.first_text);
    EXPECT_EQ(c.table[c.table.size() - 1].name, c.last);
    EXPECT_EQ(text_of(c.table, c.last), c.last_text);
  }
}

// Every deprecated binding or variant in all tables, as "name" or "name.modifiers".
std::vector<std::pair<std::string, std::string>> deprecations(SymbolTable table, const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TableBinding& b : table) {
    // The prefix already ends in a dot. Inside sym, the binding gt becomes "sym.gt", and its
    // variant "tri.eq" is reported as "sym.gt.tri.eq".
    std::string name = prefix + std::string(b.name);
    // The binding's own message goes in before those of its variants or inner table. The caller
    // compares the whole list in order, so moving this step would break the match.
    if (b.deprecation) out.emplace_back(name, *b.deprecation);
    if (const auto* variants = std::get_if<Variants>(&b.definition)) {
      for (const VariantEntry& v : *variants) {
        if (v.deprecation) out.emplace_back(name + "." + std::string(v.modifiers.as_str()), *v.deprecation);
      }
    }
    // A definition holds one alternative at a time, so a binding is walked either for variants or
    // for an inner table, never both.
    if (const auto* inner = std::get_if<SymbolTable>(&b.definition)) {
      auto more = deprecations(*inner, name + ".");
      out.insert(out.end(), more.begin(), more.end());
    }
  }
  return out;
}

TEST(SymbolTables, EveryDeprecation) {
  // Listed in table order, not sorted: the tack variants run r, l, t, b. Only sym.join is a
  // deprecated binding; the other rows are variants. Emoji is walked as well, so a deprecation
  // there would show up as an extra entry.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"sym.gt.tri", "`gt.tri` is deprecated, use `gt.closed` instead"},
      {"sym.gt.tri.eq", "`gt.tri.eq` is deprecated, use `gt.closed.eq` instead"},
      {"sym.gt.tri.eq.not", "`gt.tri.eq.not` is deprecated, use `gt.closed.eq.not` instead"},
      {"sym.gt.tri.not", "`gt.tri.not` is deprecated, use `gt.closed.not` instead"},
      {"sym.join", "`join` is deprecated, use `bowtie.big` instead"},
      {"sym.lt.tri", "`lt.tri` is deprecated, use `lt.closed` instead"},
      {"sym.lt.tri.eq", "`lt.tri.eq` is deprecated, use `lt.closed.eq` instead"},
      {"sym.lt.tri.eq.not", "`lt.tri.eq.not` is deprecated, use `lt.closed.eq.not` instead"},
      {"sym.lt.tri.not", "`lt.tri.not` is deprecated, use `lt.closed.not` instead"},
      {"sym.tack.r.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.rr`"},
      {"sym.tack.r.double.not", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.rr.not`"},
      {"sym.tack.l.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.ll`"},
      {"sym.tack.t.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.tt`"},
      {"sym.tack.b.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.bb`"},
  };
  // Comparing whole vectors makes a missing, extra, reordered or reworded deprecation fail.
  EXPECT_EQ(deprecations(symbol_tables::kRoot, ""), expected);
  // A deprecated variant keeps its text, which its replacement shares.
  EXPECT_EQ(text_of(symbol_tables::kSym, "gt", "tri"), text_of(symbol_tables::kSym, "gt", "closed"));
  EXPECT_EQ(text_of(symbol_tables::kSym, "tack", "r.double"), text_of(symbol_tables::kSym, "tack", "rr"));
}

TEST(SymbolTables, TextsWrittenAsCodePoints) {
  SymbolTable sym = symbol_tables::kSym;
  SymbolTable emoji = symbol_tables::kEmoji;
  // Writing the expected text with escapes keeps invisible parts in view, such as the selector
  // U+FE0E after the arrow or the joiner U+200D between two emoji.
  struct Case {
    SymbolTable table;
    const char* name;
    const char* modifiers;
    std::string text;
  };
  const Case cases[] = {
      {sym, "arrow", "r.filled", "\u27A1\uFE0E"},               // text presentation
      {emoji, "a", "", "\U0001F170\uFE0F"},                      // emoji presentation
      {sym, "emptyset", "zero", "\u2205\uFE00"},                 // another variation selector
      {sym, "dot", "triple", "\u20DB"},                          // a combining mark alone
      {sym, "space", "", " "},                                   // ASCII space
      {sym, "quote", "double", "\""},                            // ASCII punctuation
      {sym, "zwj", "", "\u200D"},                                // invisible
      {emoji, "dancing", "ballet", "\U0001F9D1\u200D\U0001FA70"},  // a joined sequence
      {emoji, "hamster", "face", "🐹"},                            // a lone variant with modifiers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "." + c.modifiers);
    // The lookup needs the exact modifiers, so the hamster row passes only if "face" is the full
    // modifier string of a variant.
    EXPECT_EQ(text_of(c.table, c.name, c.modifiers), c.text);
  }
}

TEST(SymbolTables, ModifierSetsSplitAtDots) {
  const TableBinding* arrow = find(symbol_tables::kSym, "arrow");
  ASSERT_NE(arrow, nullptr);
  // std::get throws if the arrow is bound to anything but variants, which fails the test.
  Variants variants = std::get<Variants>(arrow->definition);
  ASSERT_GT(variants.size(), 1u);
  std::vector<std::string_view> names;
  for (std::string_view name : variants[1].modifiers) names.push_back(name);
  // Iterating a modifier set yields its parts in written order, so "r.long.bar" gives three names.
  // The row depends on this being arrow's second variant.
  EXPECT_EQ(names, (std::vector<std::string_view>{"r", "long", "bar"}));

  const TableBinding* omega = find(symbol_tables::kSym, "Omega");
  ASSERT_NE(omega, nullptr);
  // Takes Omega's first variant, which has to be the one without modifiers.
  ModifierSet none = std::get<Variants>(omega->definition)[0].modifiers;
  // A set without modifiers must yield no names at all, rather than a single empty one, or loops
  // over the set would see a modifier that isn't there.
  EXPECT_TRUE(none.begin() == none.end());
}

}  // namespace tables_test
}  // namespace runel
