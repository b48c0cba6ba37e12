#include "runel/compiler/compile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runel/compiler/document_ahead.h"
#include "runel/eval/eval.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/tracked_world.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/introspection/convergence.h"
#include "runel/library/introspection/introspect.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/tracked_introspector.h"
#include "runel/library/library.h"
#include "runel/memo/eviction.h"
#include "runel/memo/recorder.h"
#include "runel/memo/release.h"
#include "runel/memo/store_impl.h"
#include "runel/parallel/parallel.h"
#include "runel/syntax/path.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// A document that still asks something new after this many layouts is taken as it is.
constexpr uint32_t kMaxIterations = 5;
// The memo of shaped text segments (the layout's), by its name.
constexpr std::string_view kShapedSegments = "shaped_segment";
// What layout keeps of pages by their frames' identity: a page frame made of the same parts, and
// its introspection walk.
constexpr std::string_view kPageFrames = "page_frame";
constexpr std::string_view kPageWalks = "introspect_page";
// The memo of inline content, nested in the paragraphs that the next iteration mostly takes whole.
constexpr std::string_view kInlineFragments = "layout_inline";
constexpr std::string_view kPageRegions = "layout_region";
// A page run's headers, footers and page fills, one entry for all its pages.
constexpr std::string_view kPageFurniture = "layout_page_furniture";
// The memos of the document's realized stretches, one by one and a run at a time.
constexpr std::string_view kRealizedSegments = "realize_segment";
constexpr std::string_view kRealizedRuns = "realize_run";
constexpr std::array<const char*, kMaxIterations> kIterationNames = {"iter (1)", "iter (2)", "iter (3)", "iter (4)",
                                                                      "iter (5)"};

// The introspectors of the iterations that did not stabilise, oldest first; a one-shot compile
// keeps only the last, the others null. Their pages are not kept: only the memo may still want
// them.
struct History {
  std::array<std::shared_ptr<const PagedIntrospector>, kMaxIterations - 1> introspectors;
  uint32_t len = 0;

  const Introspector& last() const {
    if (len == 0) return EmptyIntrospector::shared();
    return *introspectors[len - 1];
  }
};

// Lets misses drop the stale entries of their keys for the guard's lifetime.
class DropStale {
 public:
  explicit DropStale(bool on) : m_on(on) {
    if (m_on) memo::set_drops_stale(true);
  }
  ~DropStale() {
    if (m_on) memo::set_drops_stale(false);
  }
  DropStale(const DropStale&) = delete;
  DropStale& operator=(const DropStale&) = delete;

 private:
  bool m_on;
};

struct KeyHash {
  size_t operator()(u128 key) const { return static_cast<size_t>(key); }
};

// The layout of one iteration: its call recorder, its sink and its document or errors.
struct Iteration {
  IntrospectorRecorder recorder;
  Sink sink = Sink::new_();
  std::optional<SourceResult<PagedDocument>> laid_out;
};

// What every iteration of one compile shares.
struct Layouts {
  const World& world;
  const Library& library;
  const TraceTarget& trace_target;
  const Route& route;
  const Content& content;
  StyleChain base;
  // A one-shot compile's iterations never meet the document's entry of an earlier one.
  bool once = false;

  // Lays the content out reading `introspector`; what a one-shot compile lets go meanwhile,
  // `after_runs`.
  std::unique_ptr<Iteration> run(const Introspector& introspector, OnceLayout after_runs = {}) const {
    auto iteration = std::make_unique<Iteration>();
    TrackedIntrospector tracked(introspector, &iteration->recorder);
    Engine engine{iteration->sink, route, library.routines(), &world, &tracked, &trace_target, &library};
    iteration->laid_out =
        once ? layout_document_once(engine, content, base, std::move(after_runs)) : create(engine, content, base);
    return iteration;
  }
};

// Whether the introspector answers a finished layout's calls as they were answered. A layout asks
// a thousand-odd calls, at about half a microsecond each to ask again, and the last layout's checks
// hold up the compile: they are asked in parts on the pool. The first part goes alone, as a check
// that fails mostly does so within its first calls.
bool answers_alike(const IntrospectorRecorder& recorder, const Introspector& introspector) {
  constexpr size_t kFirst = 32, kPart = 96;
  std::span<const memo::Record<IntrospectorCall>> records = recorder.settled();
  if (!validate_introspector_calls(records.first(std::min(kFirst, records.size())), introspector)) return false;
  if (records.size() <= kFirst) return true;
  std::atomic<bool> alike{true};
  for_each_index((records.size() - kFirst + kPart - 1) / kPart, [&](size_t k) {
    const size_t from = kFirst + k * kPart;
    if (alike.load(std::memory_order_relaxed) &&
        !validate_introspector_calls(records.subspan(from, std::min(kPart, records.size() - from)), introspector))
      alike.store(false, std::memory_order_relaxed);
  });
  return alike.load(std::memory_order_relaxed);
}

// Whether a recorder's calls all answer alike when asked again of an introspector, for pairs
// asked ahead: an iteration laid out ahead checks its own stability and, beside the one before or
// after it once that is done too, whether the later of the two may be taken, while the slower
// iterations are still laid out. A pair not asked ahead is checked when asked.
class Checks {
 public:
  void ask_ahead(const IntrospectorRecorder& recorder, const Introspector& introspector) {
    const bool answer = answers_alike(recorder, introspector);
    std::lock_guard lock(m_mutex);
    m_answers.push_back({&recorder, &introspector, answer});
  }
  bool valid(const IntrospectorRecorder& recorder, const Introspector& introspector) const {
    {
      std::lock_guard lock(m_mutex);
      for (const Answer& known : m_answers) {
        if (known.recorder == &recorder && known.introspector == &introspector) return known.valid;
      }
    }
    return answers_alike(recorder, introspector);
  }

 private:
  struct Answer {
    const IntrospectorRecorder* recorder;
    const Introspector* introspector;
    bool valid;
  };
  mutable std::mutex m_mutex;
  std::vector<Answer> m_answers;
};

// The introspectors that the last kept compile's unstable iterations made, for the next compile of
// the same main file to lay its later iterations out beside its first: an edit seldom changes what
// they are asked, and a later iteration whose every question the real one before it answers alike
// is the very iteration that would be laid out after it. Keyed by the main file and the library,
// not by the world, which an editor may make anew for every compile; another project's main file
// of the same path only wastes the guesses.
class Foresight {
 public:
  History take(FileId main, const Library& library) {
    const Key key{main.raw(), library.hash128()};
    auto reader = m_store.read();
    const Store::Entry* kept = reader.find(key);
    if (kept == nullptr) return {};
    return kept->value;
  }
  void keep(FileId main, const Library& library, const History& history) {
    m_store.write().assign(Key{main.raw(), library.hash128()}, history);
  }

  // Counts iterations laid out ahead that were taken (hits) and those laid out again (misses).
  void taken() { m_store.hit(); }
  void refused() { m_store.miss(); }

 private:
  // The library by its hash, as the memo keys take it: a world may hold a copy of its own.
  using Key = std::pair<uint16_t, u128>;
  // The last compile's alone. Introspectors are no memo entries, yet they hold pages: emptying the
  // caches lets them go too.
  using Store = memo::Store<std::map<Key, memo::Held<History>>>;
  Store m_store{"iteration_ahead", {.aging = memo::Aging::Emptied, .max_entries = 1}};
};

// Never destroyed: it stays registered until the process ends.
Foresight& foresight() {
  static auto* const kept = new Foresight();
  return *kept;
}

SourceResult<PagedDocument> compile_loop(const World& world, const TraceTarget& trace_target, Sink& sink,
                                         CacheUse caches, bool look_ahead, DocumentAhead* taker,
                                         const std::atomic<bool>* cancel) {
  const Library& library = world.library();
  Styles paged = Styles::from(TargetElem::set_target(Target::Paged));
  // A chain borrows its outer link, so the outer one needs a name of its own.
  StyleChain defaults(library.default_styles());
  StyleChain base = defaults.chain(paged);

  FileId main = world.main();
  FileResult<Source> source = world.source(main);
  if (source.is_err()) return Err(hint_invalid_main_file(world, source.error(), main));

  // A one-shot compile keeps no entry past itself, and its world stays as it is meanwhile: its
  // memoised calls need not record what they read of it. A compile that keeps its entries will
  // be followed by another, which can reuse the pages this one frees.
  std::optional<PinnedWorld> pin;
  if (caches == CacheUse::OneShot) pin.emplace(world);
  else memo::keep_freed_pages();
  Route route = Route::root(cancel);
  // A one-shot compile evaluates its main file once, so a cached module could never serve again.
  Module module = RUNEL_TRY(caches == CacheUse::OneShot
                                ? eval_uncached(world, library, trace_target, sink, route, source.value())
                                : eval(world, library, trace_target, sink, route, source.value()));
  Content content = module.content();
  if (caches == CacheUse::OneShot) {
    // The layout reads no tree but the nodes its closures hold: the files' trees go beside it, and
    // a diagnostic finds its place in the same text parsed again.
    memo::Dropped trees;
    trees.push_back(std::make_shared<const Source>(source.release_value()));
    for (Source& tree : world.release_trees()) trees.push_back(std::make_shared<const Source>(std::move(tree)));
    memo::release_later(std::move(trees));
  }
  const Layouts layouts{world, library, trace_target, route, content, base, caches == CacheUse::OneShot};

  // The later iterations, laid out beside the first on what the last compile's read; each is
  // taken only if the real iteration before it answers every question it asked alike. On one
  // thread they would only wait for the first, and might be laid out in vain.
  look_ahead = look_ahead && caches == CacheUse::Keep && parallel_slots() >= 2;
  std::array<std::unique_ptr<Iteration>, kMaxIterations> ahead;
  Checks checks;
  if (History prior = look_ahead ? foresight().take(main, library) : History{}; prior.len > 0) {
    // Every iteration keys its layout by the content's hash, which is kept once made: made here,
    // it is not made by each at once.
    {
      TimingScope hashing("hash content");
      (void)content.elem_hash();
    }
    // Which iterations are laid out, under the lock, for the checks between neighbours.
    std::mutex laid_out;
    std::array<bool, kMaxIterations> done{};
    auto lay_out_ahead = [&](size_t k) {
      TimingScope timing(kIterationNames[k]);
      ahead[k] = layouts.run(k == 0 ? static_cast<const Introspector&>(EmptyIntrospector::shared())
                                    : *prior.introspectors[k - 1]);
      if (!ahead[k]->laid_out->is_ok()) return;
      // This layout's stability, and whether the one after it may be taken on it or this one on
      // the one before, when that one is laid out already.
      bool before = false, after = false;
      {
        std::lock_guard lock(laid_out);
        done[k] = true;
        before = k > 0 && done[k - 1];
        after = k < prior.len && done[k + 1];
      }
      const PagedDocument& document = ahead[k]->laid_out->value();
      const Introspector* made = document.introspector.get();
      std::array<std::pair<const IntrospectorRecorder*, const Introspector*>, 3> ready;
      size_t count = 0;
      ready[count++] = {&ahead[k]->recorder, made};
      if (before) ready[count++] = {&ahead[k]->recorder, ahead[k - 1]->laid_out->value().introspector.get()};
      if (after) ready[count++] = {&ahead[k + 1]->recorder, made};
      // The last layout is what the last compile ended with and most likely the output: the
      // taker starts on it beside this layout's checks, its own stability's among them, and the
      // layouts still running. Should it not be the output after all, its export is for another
      // document than the output's and is not taken.
      const size_t first = taker != nullptr && k == prior.len ? 1 : 0;
      // The last iteration to end waits for its checks alone: they share the pool it leaves. The
      // export waits for its own jobs alone: a check it took meanwhile would hold the likely output
      // up, where another thread could take it.
      for_each_index(first + count, [&](size_t i) {
        if (i < first) return run_isolated([&] { taker->take(document); });
        checks.ask_ahead(*ready[i - first].first, *ready[i - first].second);
      });
    };
    // The last first: it is the likely output, which the taker waits for. Its thread takes none
    // of the others while it waits for its own jobs: the likely output would wait a whole layout,
    // which a thread of the pool takes as soon as it is free.
    for_each_index(prior.len + 1, [&](size_t i) {
      const size_t k = prior.len - i;
      if (k == prior.len) return run_isolated([&] { lay_out_ahead(k); });
      lay_out_ahead(k);
    });
  }

  // Every iteration stays until the loop ends, so that no later one takes the address of a
  // recorder or an introspector that `checks` holds an answer for.
  std::vector<std::unique_ptr<Iteration>> spent;
  History history;
  std::optional<PagedDocument> last;
  // A one-shot compile never asks again what the iteration before answered otherwise.
  DropStale drop_stale(caches == CacheUse::OneShot);
  while (!last) {
    if (route.cancelled()) return Err(Route::cancelled_at(Span::detached()));
    TimingScope timing(kIterationNames[history.len]);
    // The first iteration laid out ahead read what it always reads.
    std::unique_ptr<Iteration> current = std::move(ahead[history.len]);
    if (current && history.len > 0) {
      if (current->laid_out->is_ok() && checks.valid(current->recorder, history.last())) {
        foresight().taken();
      } else {
        foresight().refused();
        spent.push_back(std::move(current));
      }
    }
    // Past the first iteration, what the one before made and this one's page runs did not reuse
    // would otherwise stay until this one ends: at 1,000 sections, 45 MB of the second iteration's
    // peak, below its pages and its introspector.
    if (!current) {
      const Introspector& reads = history.last();
      OnceLayout after_runs;
      after_runs.drop_unused = history.len > 0;
      if (caches == CacheUse::OneShot) {
        // Shaped text and the inline fragments in paragraphs serve only the page runs: the next
        // iteration shapes anew what it lays out anew, and takes most paragraphs and regions
        // whole. Kept until it starts, they stood under the first iteration's page finalisation
        // and introspector: at 1,000 sections, 5 MB of allocated memory then. Nested flows are
        // not filed at all in such a compile.
        after_runs.emptied = {kShapedSegments, kInlineFragments};
        // A third iteration is most often the last: the bench documents all stop there, and their
        // realization entries, which only the next realization would read, held 12 MB that the
        // document does not (at 1,000 sections) through its runs, pages and introspector. A
        // further iteration realizes the document again.
        if (history.len >= 2) after_runs.realized_emptied = {kRealizedSegments, kRealizedRuns};
        // The introspector of the iteration before is read only in this layout, but in a fifth,
        // whose warnings ask it again: the new introspector is built without it.
        if (history.len > 0 && history.len < kMaxIterations - 1) {
          after_runs.read_no_more.push_back(std::move(history.introspectors[history.len - 1]));
        }
      }
      current = layouts.run(reads, std::move(after_runs));
    }
    spent.push_back(std::move(current));
    Iteration& iteration = *spent.back();
    SourceResult<PagedDocument>& laid_out = *iteration.laid_out;
    if (laid_out.is_err()) {
      // What the failed layout warned about before it stopped often explains the error: keep the
      // warnings, and let the rest of the iteration's sink go with it.
      for (const CompilerDiagnostic& warning : iteration.sink.warnings()) sink.warn(warning);
      return Err(laid_out.release_error());
    }
    PagedDocument document = laid_out.release_value();

    bool stable;
    {
      TimingScope check("check stabilized");
      stable = checks.valid(iteration.recorder, *document.introspector);
    }
    if (stable) {
      sink.extend_from_sink(std::move(iteration.sink));
      last = std::move(document);
    } else if (history.len < kMaxIterations - 1) {
      history.introspectors[history.len++] = document.introspector;
      // A one-shot compile reads only the last; the ones before it are laid out again should
      // the document not settle and its warnings want them.
      std::shared_ptr<const PagedIntrospector> before;
      if (caches == CacheUse::OneShot && history.len >= 2) before = std::move(history.introspectors[history.len - 2]);
      // Only the output's sink is read: this one's lists go beside the next iteration, not when
      // the loop ends. Its recorder stays, for the checks that hold its address, but in a one-shot
      // compile, which asks nothing ahead.
      memo::Dropped dropped;
      dropped.push_back(std::make_shared<const Sink>(std::move(iteration.sink)));
      // What the iteration before this one made and this one did not reuse, the next will not
      // ask for either; nor this iteration's document. Both are freed beside the next iteration.
      if (caches == CacheUse::OneShot) {
        dropped.push_back(std::make_shared<const PagedDocument>(std::move(document)));
        if (before) dropped.push_back(std::move(before));
        // The first iteration asked an empty introspector: a region that asked it anything will
        // hear otherwise from the next, and would otherwise stay beside the region made in its
        // place until the next iteration's page runs end. At 1,000 sections the second iteration
        // misses 1,028 of its 1,296 regions. So does a run's furniture that numbers its pages,
        // which is made anew at the very end of the run, the iteration's peak (1.4 MB there).
        if (history.len == 1) {
          memo::drop_asking_named_into(kPageRegions, kIntrospectorTrack, dropped);
          memo::drop_asking_named_into(kPageFurniture, kIntrospectorTrack, dropped);
        }
        // So is its recorder, once checked, unless an answer asked ahead holds its address.
        if (!look_ahead) {
          dropped.push_back(std::shared_ptr<const Iteration>(std::move(spent.back())));
          spent.pop_back();
        }
        // Walked beside the next iteration, which only gains from any entry it meets first. The
        // shaped segments all go: the next iteration lays out again only the few paragraphs whose
        // answers changed, and shaping those anew costs less than keeping the glyphs of every
        // paragraph of the document meanwhile. Kept pages and their walks serve only a layout
        // that gives a page the very same parts, and each holds a page's entries through the next
        // iteration; making one again costs a copy of its entries and a walk. The inline fragments
        // are asked for only where a paragraph above them is laid out again: at 1,000 sections
        // the second iteration hits 51 of the first's 18,005, which would otherwise stay until
        // its page runs end, beside its own.
        memo::evict_later(1, {kShapedSegments, kPageFrames, kPageWalks, kInlineFragments},
                          std::move(dropped));
      } else {
        memo::release_later(std::move(dropped));
      }
    } else {
      IntrospectorHistory seen;
      seen.entries[0] = &EmptyIntrospector::shared();
      for (uint32_t i = 0; i < history.len; i++) {
        // Laid out as before, it reads as before; its warnings were reported then.
        if (!history.introspectors[i]) {
          std::unique_ptr<Iteration> again = layouts.run(*seen.entries[i]);
          if (again->laid_out->is_ok()) history.introspectors[i] = again->laid_out->value().introspector;
        }
        seen.entries[i + 1] = history.introspectors[i]
                                  ? static_cast<const Introspector*>(history.introspectors[i].get())
                                  : &EmptyIntrospector::shared();
      }
      seen.entries[5] = document.introspector.get();
      TrackedIntrospector tracked(history.last(), &iteration.recorder);
      Engine engine{iteration.sink, route, library.routines(), &world, &tracked, &trace_target, &library};
      Diagnostics warnings = analyze(engine, seen, iteration.sink.introspections().flat());
      sink.extend_from_sink(std::move(iteration.sink));
      for (const CompilerDiagnostic& warning : warnings) sink.warn(warning);
      last = std::move(document);
    }
  }
  // A cancelled iteration ends the loop with its error above, so what is kept was all laid out.
  if (look_ahead) foresight().keep(main, library, history);
  // The iterations before the last hold their recorders and what is left of their documents, and
  // the history their introspectors: freeing them need not hold up the document's export.
  memo::Dropped spent_iterations;
  for (std::unique_ptr<Iteration>& iteration : spent) {
    if (iteration) spent_iterations.push_back(std::shared_ptr<const Iteration>(std::move(iteration)));
  }
  for (uint32_t i = 0; i < history.len; i++) spent_iterations.push_back(std::move(history.introspectors[i]));
  memo::release_later(std::move(spent_iterations));

  if (!sink.delayed().empty()) return Err(sink.delayed());
  return std::move(*last);
}

}  // namespace

CompileResult compile(const World& world, CacheUse caches) { return compile(world, caches, nullptr); }

CompileResult compile(const World& world, CacheUse caches, DocumentAhead* ahead, const std::atomic<bool>* cancel) {
  TimingScope scope("compile");
  Sink sink = Sink::new_();
  TraceTarget nothing;
  SourceResult<PagedDocument> output = compile_loop(world, nothing, sink, caches, true, ahead, cancel);
  // A compile that ended anyway is good whenever the flag came; one that failed after it was cut
  // short, whatever its errors say.
  const bool cancelled = output.is_err() && cancel != nullptr && cancel->load(std::memory_order_relaxed);
  if (output.is_err()) output = Err(deduplicate(output.release_error()));
  return CompileResult{std::move(output), std::move(sink).warnings(), cancelled};
}

SourceResult<PagedDocument> compile_impl(const World& world, const TraceTarget& trace_target, Sink& sink,
                                         CacheUse caches) {
  return compile_loop(world, trace_target, sink, caches, false, nullptr, nullptr);
}

SharedVec<TracedValue> trace(const World& world, Span span) {
  TimingScope scope("trace");
  Sink sink = Sink::new_();
  TraceTarget target(span);
  // Only the values count; the document or the errors are dropped.
  SourceResult<PagedDocument> dropped = compile_impl(world, target, sink);
  (void)dropped;
  return std::move(sink).values();
}

Diagnostics deduplicate(Diagnostics diagnostics) {
  std::unordered_set<u128, KeyHash> seen;
  Diagnostics kept;
  for (const CompilerDiagnostic& diag : diagnostics) {
    if (seen.insert(span_message_key(diag)).second) kept.push(diag);
  }
  return kept;
}

Diagnostics hint_invalid_main_file(const World& world, const FileError& error, FileId main) {
  CompilerDiagnostic diag = CompilerDiagnostic::error_at(Span::detached(), error.fmt());
  Diagnostics out;
  if (error.kind != FileError::Kind::InvalidUtf8) {
    out.push(std::move(diag));
    return out;
  }
  const RootedPath& path = main.get();
  std::optional<std::string_view> extension = path.path.extension();
  if (extension == "rnl") {
    out.push(std::move(diag));
    return out;
  }
  if (extension) {
    diag = std::move(diag).and_hint_str("a file with the `." + std::string(*extension) +
                                        "` extension is not usually a Runel file");
  } else {
    diag = std::move(diag).and_hint_str("a file without an extension is not usually a Runel file");
  }
  FileId sibling = RootedPath{path.root, path.path.with_extension("rnl")}.intern();
  if (world.source(sibling).is_ok()) {
    diag = std::move(diag).and_hint_str("check if you meant to use the `.rnl` extension instead");
  }
  out.push(std::move(diag));
  return out;
}

}  // namespace runel
