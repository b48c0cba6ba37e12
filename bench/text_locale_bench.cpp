// Languages and smart quotes as paragraph preparation meets them: a term that the cache already
// holds, and one quote decision after an ASCII letter, after a non-ASCII letter and after a digit.
// Goals: a cached `localized_str` under 50 ns, one quote decision under 20 ns.
#include <benchmark/benchmark.h>

#include <optional>

#include "runel/library/text/smartquote.h"
#include "runel/library/text/translations.h"

namespace runel {
namespace {

void BM_LocalizedStrCached(benchmark::State& state) {
  Lang french = Lang::parse("fr").value();
  Region canada = Region::parse("CA").value();
  benchmark::DoNotOptimize(localized_str(french, canada, "figure"));
  for (auto _ : state) benchmark::DoNotOptimize(localized_str(french, canada, "figure"));
}
BENCHMARK(BM_LocalizedStrCached);

void BM_LocalizedStrCachedNoRegion(benchmark::State& state) {
  Lang english = Lang::english();
  benchmark::DoNotOptimize(localized_str(english, std::nullopt, "telephone"));
  for (auto _ : state) benchmark::DoNotOptimize(localized_str(english, std::nullopt, "telephone"));
}
BENCHMARK(BM_LocalizedStrCachedNoRegion);

// A pair per iteration (open, then close), so the quoter stays within its levels; the figure is
// per decision.
void quote_pair(benchmark::State& state, char32_t inside, bool double_) {
  SmartQuotes quotes = SmartQuotes::get(Smart<SmartQuoteDict>::auto_(), Lang::parse("de").value(), std::nullopt, false);
  SmartQuoter quoter;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quoter.quote(U' ', quotes, double_));
    benchmark::DoNotOptimize(quoter.quote(inside, quotes, double_));
  }
  state.SetItemsProcessed(2 * state.iterations());
}

void BM_QuoteAfterAsciiLetter(benchmark::State& state) { quote_pair(state, U'a', true); }
BENCHMARK(BM_QuoteAfterAsciiLetter);

void BM_QuoteAfterCyrillicLetter(benchmark::State& state) { quote_pair(state, U'\u0436', true); }
BENCHMARK(BM_QuoteAfterCyrillicLetter);

// After an Arabic-Indic digit with no single quote open: a prime, which asks ICU for the category.
void BM_PrimeAfterDigit(benchmark::State& state) {
  SmartQuotes quotes = SmartQuotes::get(Smart<SmartQuoteDict>::auto_(), Lang::english(), std::nullopt, false);
  SmartQuoter quoter;
  for (auto _ : state) benchmark::DoNotOptimize(quoter.quote(U'\u0663', quotes, false));
}
BENCHMARK(BM_PrimeAfterDigit);

void BM_QuoteSetLookup(benchmark::State& state) {
  Smart<SmartQuoteDict> automatic = Smart<SmartQuoteDict>::auto_();
  Lang french = Lang::parse("fr").value();
  std::optional<Region> swiss = Region::parse("CH").value();
  for (auto _ : state) benchmark::DoNotOptimize(SmartQuotes::get(automatic, french, swiss, false));
}
BENCHMARK(BM_QuoteSetLookup);

}  // namespace
}  // namespace runel
