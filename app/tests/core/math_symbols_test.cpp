// The symbol-table wrapper over a bridge that hands in a chosen record, and once over the real one.
#include <gtest/gtest.h>

#include "core/compile/bridge_api.h"
#include "core/compile/runel_bridge.h"

namespace math_symbols_test {

// Installs a symbol table made of the two functions below over the real bridge and counts their
// calls. The state is static because the bridge takes bare function pointers; the constructor
// resets it, so counts start at zero for each instance.
struct FakeSymbolBridge {
  static inline SymbolTableResult record{};
  static inline int calls = 0;
  static inline int releases = 0;
  static inline bool releasedUnchanged = true;

  static SymbolTableResult get() noexcept {
    ++calls;
    return record;
  }
  static void release(SymbolTableResult given) noexcept {
    ++releases;
    // The record must come back with the same pointer and count that get handed out. One mismatch
    // keeps the flag false.
    releasedUnchanged &= given.pairs == record.pairs && given.count == record.count;
  }

  explicit FakeSymbolBridge(SymbolTableResult result) {
    record = result;
    calls = releases = 0;
    releasedUnchanged = true;
    api = BridgeApi::real();
    api.symbols = &get;
    api.freeSymbolsResult = &release;
    previous = BridgeApi::install(&api);
  }
  ~FakeSymbolBridge() { BridgeApi::install(previous); }

  BridgeApi api;
  const BridgeApi* previous;
};

// The record's fields are non-const while literals are const; nothing may write through these
// pointers.
char* text(const char* value) { return const_cast<char*>(value); }

TEST(MathSymbols, SkipsIncompletePairsAndReleasesOnce) {
  // Just the first and last pairs are complete. The four between them have a null name, an empty
  // value, an empty name and a null value.
  SymbolPairRecord pairs[] = {{text("arrow.r"), text("→")}, {nullptr, text("x")}, {text("empty"), text("")},
                              {text(""), text("y")},       {text("alpha"), nullptr}, {text("sum"), text("∑")}};
  // The pairs live on the stack, which works because release counts and frees nothing.
  FakeSymbolBridge bridge({pairs, 6, nullptr, true});
  const QList<RunelBridge::MathSymbol> symbols = RunelBridge::loadMathSymbols();
  const QList<RunelBridge::MathSymbol> expected = {{QStringLiteral("arrow.r"), QStringLiteral("→")}, {QStringLiteral("sum"), QStringLiteral("∑")}};
  EXPECT_EQ(symbols, expected);
  EXPECT_EQ(FakeSymbolBridge::releases, 1);
  EXPECT_TRUE(FakeSymbolBridge::releasedUnchanged);
}

TEST(MathSymbols, UnusableRecordsGiveNothingAndAreStillReleased) {
  SymbolPairRecord pairs[] = {{text("a"), text("b")}};
  // A null array despite a count of 1, a count of 0 despite an array, and a good pair whose final
  // flag is false.
  const SymbolTableResult cases[] = {
      {nullptr, 1, nullptr, true}, {pairs, 0, nullptr, true}, {pairs, 1, nullptr, false}};
  for (const SymbolTableResult& record : cases) {
    FakeSymbolBridge bridge(record);
    EXPECT_TRUE(RunelBridge::loadMathSymbols().isEmpty());
    EXPECT_EQ(FakeSymbolBridge::releases, 1);
  }
}

TEST(MathSymbols, TheTableIsAskedForOnceAndKept) {
  // The first read asks the real bridge; a bridge installed afterwards is never asked.
  const QList<RunelBridge::MathSymbol>& first = RunelBridge::mathSymbols();
  // This has to reach the real bridge, since the list is kept from then on. The tests above
  // therefore use loadMathSymbols, which asks the installed bridge on each call.
  ASSERT_FALSE(first.isEmpty());
  EXPECT_TRUE(first.contains(RunelBridge::MathSymbol{QStringLiteral("arrow.r"), QStringLiteral("→")}));
  FakeSymbolBridge bridge({nullptr, 0, nullptr, true});
  // Compares addresses: the same list object is returned, not an equal copy.
  EXPECT_EQ(&RunelBridge::mathSymbols(), &first);
  EXPECT_EQ(FakeSymbolBridge::calls, 0);
}

}  // namespace math_symbols_test
