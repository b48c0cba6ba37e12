#include "runel/compiler/compile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "runel/eval/eval.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/engine.h"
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
#include "runel/memo/cache.h"
#include "runel/memo/release.h"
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
constexpr std::array<const char*, kMaxIterations> kIterationNames = {"iter (1)", "iter (2)", "iter (3)", "iter (4)",
                                                                      "iter (5)"};

// The introspectors of the iterations that did not stabilise, oldest first. Their pages are not
// kept: only the memo may still want them.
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

}  // namespace

CompileResult compile(const World& world, CacheUse caches) {
  TimingScope scope("compile");
  Sink sink = Sink::new_();
  TraceTarget nothing;
  SourceResult<PagedDocument> output = compile_impl(world, nothing, sink, caches);
  if (output.is_err()) output = Err(deduplicate(output.release_error()));
  return CompileResult{std::move(output), std::move(sink).warnings()};
}

SourceResult<PagedDocument> compile_impl(const World& world, const TraceTarget& trace_target, Sink& sink,
                                         CacheUse caches) {
  const Library& library = world.library();
  Styles paged = Styles::from(TargetElem::set_target(Target::Paged));
  // A chain borrows its outer link, so the outer one needs a name of its own.
  StyleChain defaults(library.default_styles());
  StyleChain base = defaults.chain(paged);

  FileId main = world.main();
  FileResult<Source> source = world.source(main);
  if (source.is_err()) return Err(hint_invalid_main_file(world, source.error(), main));

  // A one-shot compile keeps no entry past itself, and its world stays as it is meanwhile: its
  // memoised calls need not record what they read of it.
  std::optional<PinnedWorld> pin;
  if (caches == CacheUse::OneShot) pin.emplace(world);
  Route route = Route::root();
  // A one-shot compile evaluates its main file once, so a cached module could never serve again.
  Module module = RUNEL_TRY(caches == CacheUse::OneShot
                                ? eval_uncached(world, library, trace_target, sink, route, source.value())
                                : eval(world, library, trace_target, sink, route, source.value()));
  Content content = module.content();

  History history;
  std::optional<PagedDocument> last;
  // A one-shot compile never asks again what the iteration before answered otherwise.
  DropStale drop_stale(caches == CacheUse::OneShot);
  while (!last) {
    TimingScope iteration(kIterationNames[history.len]);
    IntrospectorRecorder recorder;
    Sink iteration_sink = Sink::new_();
    TrackedIntrospector tracked(history.last(), &recorder);
    Engine engine{iteration_sink, route, library.routines(), &world, &tracked, &trace_target, &library};
    SourceResult<PagedDocument> laid_out = create(engine, content, base);
    if (laid_out.is_err()) {
      // What the failed layout warned about before it stopped often explains the error: keep the
      // warnings, and let the rest of the iteration's sink go with it.
      for (const CompilerDiagnostic& warning : iteration_sink.warnings()) sink.warn(warning);
      return Err(laid_out.release_error());
    }
    PagedDocument document = laid_out.release_value();

    bool stable;
    {
      TimingScope check("check stabilized");
      stable = validate_introspector_calls(recorder, *document.introspector);
    }
    if (stable) {
      sink.extend_from_sink(std::move(iteration_sink));
      last = std::move(document);
    } else if (history.len < kMaxIterations - 1) {
      history.introspectors[history.len++] = document.introspector;
      // What the iteration before this one made and this one did not reuse, the next will not
      // ask for either; nor this iteration's document. Both are freed beside the next iteration.
      if (caches == CacheUse::OneShot) {
        memo::Dropped dropped;
        memo::evict_into(1, dropped);
        // The shaped segments all go: the next iteration lays out again only the few paragraphs
        // whose answers changed, and shaping those anew costs less than keeping the glyphs of
        // every paragraph of the document meanwhile.
        memo::evict_named_into(kShapedSegments, 0, dropped);
        // Kept pages and their walks serve only a layout that gives a page the very same parts,
        // and each holds a page's entries through the next iteration; making one again costs a
        // copy of its entries and a walk.
        memo::evict_named_into(kPageFrames, 0, dropped);
        memo::evict_named_into(kPageWalks, 0, dropped);
        dropped.push_back(std::make_shared<const PagedDocument>(std::move(document)));
        memo::release_later(std::move(dropped));
      }
    } else {
      IntrospectorHistory seen;
      seen.entries[0] = &EmptyIntrospector::shared();
      for (uint32_t i = 0; i < history.len; i++) seen.entries[i + 1] = history.introspectors[i].get();
      seen.entries[5] = document.introspector.get();
      Diagnostics warnings = analyze(engine, seen, iteration_sink.introspections());
      sink.extend_from_sink(std::move(iteration_sink));
      for (const CompilerDiagnostic& warning : warnings) sink.warn(warning);
      last = std::move(document);
    }
  }

  if (!sink.delayed().empty()) return Err(sink.delayed());
  return std::move(*last);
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
