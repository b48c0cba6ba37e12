// Scope completions: which local names the walk from the cursor finds, which library names follow
// them, and how predicates and imports decide what is offered.
#include "runel/ide/complete/scope.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ide_fixture.h"
#include "runel/library/foundations/ty.h"

namespace runel::scope_test {

namespace {

using ide_fixture::TestIdeWorld;

// Holds a world, its main source and a context over them, so a test can call the scope functions
// directly. Fields are initialised in the order of their declaration: the source is taken from the
// world and the context from both, so this order must be kept.
struct At {
  TestIdeWorld world;
  Source source;
  CompletionContext ctx;

  At(std::string_view path, ide_fixture::Marked m)
      : world(path, m.text),
        source(world.main_source()),
        ctx(world, nullptr, source, ide_fixture::leaf_before(source, m.cursor), m.cursor, true) {}
  // Splits the marked text into document and cursor first, since the world needs the one and the
  // context the other.
  At(std::string_view path, std::string_view text) : At(path, ide_fixture::marked(text)) {}

  // The names before the first library name.
  std::vector<std::string> offered(const ValuePredicate& predicate) {
    // The copy keeps the context's order, so an index into the returned names is also an index
    // into its entries. Tests rely on this when they look up an entry by position.
    offer_scope_completions(ctx, predicate, true);
    std::vector<std::string> out;
    for (const CompletionEntry& entry : ctx.entries) out.push_back(entry.label.str());
    return out;
  }
};

bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ScopeCompletions, OfferWhatTheWalkSees) {
  struct Case {
    const char* text;
    std::vector<std::string> offered;
    std::vector<std::string> hidden;
  };
  // A binding is seen after its let and inside its own initialiser, but not before it or outside
  // its block. Loop variables exist in the body and not in the expression looped over. Parameters,
  // whether positional, named or a sink, exist in the function's body but not in a default value,
  // even one written after them. Outside a function its name is seen and its parameters are not.
  const Case cases[] = {
      {"#{ let a = 1; | ; let b = 2 }", {"a"}, {"b"}},
      {"#{ { let inner = 1 }; | }", {}, {"inner"}},
      {"#let outer = 1\n#{ { | } }", {"outer"}, {}},
      {"#let self-ref = (1, self-ref|)", {"self-ref"}, {}},
      {"#for (kx, vx) in kx| {}", {}, {"kx", "vx"}},
      {"#for (kx, vx) in () { kx| }", {"kx", "vx"}, {}},
      {"#let f = (p, named: 1, ..rest) => p|", {"p", "named", "rest"}, {}},
      {"#let f = (p, q: p|) => 1", {}, {"p", "q"}},
      {"#let g(x) = 1\n#g|", {"g"}, {"x"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    At at("scope/walk" + std::to_string(index++) + ".rnl", c.text);
    std::vector<std::string> names = at.offered(admits_any_value());
    // Library names are in the result too, so the cases check for presence and absence instead of
    // comparing whole lists.
    for (const std::string& name : c.offered) EXPECT_TRUE(has(names, name)) << name;
    for (const std::string& name : c.hidden) EXPECT_FALSE(has(names, name)) << name;
  }
}

TEST(ScopeCompletions, LocalsComeSortedAndShadowTheLibrary) {
  At at("scope/order.rnl", "#let table = 1\n#let b = 2\n#let B = 3\n#let a = 4\n#|");
  std::vector<std::string> names = at.offered(admits_any_value());
  ASSERT_GE(names.size(), 4u);
  // Capitals sort before small letters, which puts B ahead of a. In the source the order is table,
  // b, B, a.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"B", "a", "b", "table"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "table"), 1);
  // Index 3 is the local table, last of the four locals. A let-bound name comes as a plain
  // constant without a detail, even though the library's own table is a function.
  const CompletionEntry& table = at.ctx.entries[3];
  EXPECT_EQ(table.kind, CompletionEntryKind::Constant);
  EXPECT_FALSE(table.apply_text.has_value());
  EXPECT_FALSE(table.detail.has_value());
  // The library follows, with call brackets.
  const CompletionEntry& library = at.ctx.entries[4];
  EXPECT_TRUE(library.kind == CompletionEntryKind::Function || library.kind == CompletionEntryKind::Type ||
              library.kind == CompletionEntryKind::Constant || library.kind == CompletionEntryKind::Symbol);
}

TEST(ScopeCompletions, ImportsBindTheirValues) {
  At at("scope/imports.rnl", "#import \"scope/m1.rnl\": x\n#import \"scope/m2.rnl\": x\n#import \"scope/w.rnl\": *\n#|");
  // Import paths are relative to the main file in "scope/", which gives the doubled folder. The
  // files may be added after the context is built, because the imports are read when the
  // completions are offered.
  at.world.memory().add_source("scope/scope/m1.rnl", "#let x = 1");
  at.world.memory().add_source("scope/scope/m2.rnl", "#let x = 2");
  at.world.memory().add_source("scope/scope/w.rnl", "#let wild = \"w\"\n#let other = 3");
  std::vector<std::string> names = at.offered(admits_any_value());
  EXPECT_EQ(std::count(names.begin(), names.end(), "x"), 1);
  auto x = std::find_if(at.ctx.entries.begin(), at.ctx.entries.end(),
                        [](const CompletionEntry& e) { return e.label.view() == "x"; });
  ASSERT_NE(x, at.ctx.entries.end());
  ASSERT_TRUE(x->detail);
  EXPECT_EQ(x->detail->view(), "1");  // the import farther back wins
  EXPECT_TRUE(has(names, "wild"));
  EXPECT_TRUE(has(names, "other"));

  // A predicate for one type keeps let-bound names but only the imports of that type.
  At typed("scope/typed.rnl", "#import \"scope/w.rnl\": *\n#let local = 1\n#|");
  typed.world.memory().add_source("scope/scope/w.rnl", "#let wild = \"w\"\n#let other = 3");
  std::vector<std::string> strings;
  // The name "local" holds the integer 1 and still appears in a search for strings, because
  // let-bound names are offered without looking at their value. Of the imported values, "w" passes
  // and 3 does not.
  offer_values_of_type(typed.ctx, Type(types::str));
  for (const CompletionEntry& entry : typed.ctx.entries) strings.push_back(entry.label.str());
  EXPECT_TRUE(has(strings, "local"));
  EXPECT_TRUE(has(strings, "wild"));
  EXPECT_FALSE(has(strings, "other"));

  // A file that cannot be loaded gives the star nothing to bring in. The bare import takes its
  // name from the file, and that name is offered even to a predicate for functions.
  At missing("scope/missing.rnl", "#import \"scope/none.rnl\": *\n#import \"scope/none.rnl\"\n#|");
  std::vector<std::string> none = missing.offered(is_function());
  EXPECT_TRUE(has(none, "none"));  // the bare name still binds, without a value
}

TEST(ScopeCompletions, ShowFindsModulesHoldingElements) {
  At at("scope/show.rnl", "#import \"els.rnl\"\n#import \"plain.rnl\"\n#show |");
  at.world.memory().add_source("scope/els.rnl", "#let h = heading");
  at.world.memory().add_source("scope/plain.rnl", "#let n = 1");
  // The predicate looks into modules: "els" passes because its h is the heading element, while
  // "plain" holds just a number. A function that is not an element, such as rgb, is refused.
  offer_scope_completions(at.ctx, is_element_function(), false);
  std::vector<std::string> names;
  for (const CompletionEntry& entry : at.ctx.entries) names.push_back(entry.label.str());
  EXPECT_TRUE(has(names, "heading"));
  EXPECT_TRUE(has(names, "els"));  // a module, for the element function inside it
  EXPECT_FALSE(has(names, "plain"));
  EXPECT_FALSE(has(names, "rgb"));
}

TEST(SearchValue, SpendsItsBudgetOnlyOnRejectedValues) {
  Dict deep;
  // The 1100 integers come before the one string and use up the budget when a string is searched
  // for, so the answer is No although a match exists. This relies on the dictionary keeping
  // insertion order: sorted, "found" would come before "k0" and be met first.
  for (int i = 0; i < 1100; i++) deep.insert(SharedString("k" + std::to_string(i)), Value(int64_t{i}));
  deep.insert(SharedString("found"), Value(SharedString("s")));
  SearchBudget budget;
  EXPECT_EQ(search_value(budget, is_of_type(Type(types::str)), Value(deep)), SearchAnswer::No);
  // A search uses up its budget, so each one here starts with a new one. Looking for an integer
  // succeeds on the first entry, and the size of the dictionary does not matter.
  SearchBudget fresh;
  EXPECT_EQ(search_value(fresh, is_of_type(Type(types::int_)), Value(deep)), SearchAnswer::Yes);
  SearchBudget empty;
  // An empty dictionary is not a string and has nothing inside to accept or reject, which gives
  // Undecided and not No.
  EXPECT_EQ(search_value(empty, is_of_type(Type(types::str)), Value(Dict())), SearchAnswer::Undecided);
}

}  // namespace

}  // namespace runel::scope_test
