// Document layout: the realized document cut into page runs, the runs laid out in parallel, and
// the pages finalised in document order.
#include <algorithm>
#include <atomic>
#include <utility>

#include "layout_memo.h"
#include "pages_parts.h"
#include "runel/layout/layout_keys.h"
#include "runel/layout/page_run_worker.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/limits.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/model/document_info.h"
#include "runel/memo/release.h"
#include "runel/parallel/parallel.h"
#include "runel/timing/timing.h"
#include "runel/utils/shrink.h"

namespace runel {

namespace {

struct RunJob {
  std::span<const RealizedPair> pairs;
  StyleChain initial;
  Locator locator;
  // The document's only run, laid out without the run memo.
  bool only = false;
};

SourceResult<std::vector<RunPage>> lay_out_job(Engine& engine, const RunJob& job) {
  if (job.only) return layout_only_page_run(engine, job.pairs, job.locator, job.initial);
  return layout_page_run(engine, job.pairs, job.locator, job.initial);
}

// A document with more pages than a layout may make fails at the run that went past the bound.
Diagnostics too_many_pages(std::span<const RealizedPair> pairs) {
  Span span = pairs.empty() ? Span::detached() : pairs.front().first->span();
  return limits::check_layout_regions(limits::MAX_LAYOUT_REGIONS + 1).error().into_diagnostics(span);
}

SourceResult<PagedDocument> layout_document_impl(Engine& outer, const Content& content, StyleChain styles,
                                                 OnceLayout* once) {
  Route route = Route::fork(outer.route);
  Engine engine = outer.with_route(route);

  Styles flat = styles.to_map().outside();
  StyleChain document(flat);

  RealizeArenas arenas;

  DocumentInfo info;
  info.populate(flat);
  info.populate_locale(flat);

  // The document's locator counts every key its elements were placed with (39,000 at 1,000
  // sections, 3 MB); once the runs have their own locators, nothing reads it, and the runs make
  // the layout's peak.
  RealizedPairs pairs;
  std::vector<PageItem> items;
  {
    SplitLocator locator = Locator::root().split();
    pairs =
        RUNEL_TRY(engine.routines.realize(RealizeMode::document(&info), engine, locator, arenas, content, document));
    // Both stay through the runs, grown pair by pair: up to half of each was spare room (1 MB
    // for the pairs at 1,000 sections). The runs take their spans of the pairs after this.
    shrink_exact(pairs);
    shrink_exact(arenas.kept);
    items = collect_page_runs(pairs, locator, document);
  }
  if (once != nullptr && !once->realized_emptied.empty()) {
    memo::drop_later(false, std::move(once->realized_emptied));
  }

  std::vector<RunJob> jobs;
  for (const PageItem& item : items) {
    if (const PageRunItem* run = std::get_if<PageRunItem>(&item)) jobs.push_back({run->pairs, run->initial, run->locator});
  }
  if (jobs.size() == 1) jobs.front().only = true;
  // Each run is bounded on its own; once the runs done so far have made more pages than the whole
  // document may have, the others are not laid out, as the document fails anyway.
  if (items.size() > limits::MAX_LAYOUT_REGIONS) {
    // So many items come from page breaks: the last one stands for them.
    auto last_break = std::find_if(pairs.rbegin(), pairs.rend(),
                                   [](const RealizedPair& pair) { return pair.first->is<PagebreakElem>(); });
    return Err(too_many_pages(last_break == pairs.rend() ? std::span<const RealizedPair>()
                                                         : std::span<const RealizedPair>(&*last_break, 1)));
  }
  std::atomic<size_t> made{0};
  std::vector<SourceResult<std::vector<RunPage>>> results =
      run_parallel(engine, std::span<const RunJob>(jobs), [&made](Engine& forked, const RunJob& job) {
        if (made.load(std::memory_order_relaxed) > limits::MAX_LAYOUT_REGIONS) {
          return SourceResult<std::vector<RunPage>>(Err(too_many_pages(job.pairs)));
        }
        auto [result, sink] = page_run_worker(forked, job, lay_out_job);
        forked.sink.extend_from_sink(std::move(sink));
        if (result.is_ok()) made.fetch_add(result.value().size(), std::memory_order_relaxed);
        return std::move(result);
      });
  if (once != nullptr) memo::drop_later(once->drop_unused, std::move(once->emptied));

  SharedVec<Page> pages;
  std::vector<Tag> tags;
  ManualPageCounter counter;
  size_t next_result = 0;
  for (const PageItem& item : items) {
    if (std::holds_alternative<PageRunItem>(item)) {
      SourceResult<std::vector<RunPage>>& result = results[next_result++];
      if (!result.is_ok()) return Err(result.release_error());
      if (pages.size() + result.value().size() > limits::MAX_LAYOUT_REGIONS) {
        return Err(too_many_pages(std::get<PageRunItem>(item).pairs));
      }
      for (RunPage& page : result.value()) {
        pages.push(RUNEL_TRY(finalize_page(engine, counter, tags, std::move(page))));
      }
    } else if (const PageParityItem* parity = std::get_if<PageParityItem>(&item)) {
      if (pages.size() % 2 != static_cast<size_t>(parity->parity)) continue;
      std::vector<RunPage> blank = RUNEL_TRY(layout_page_run(engine, {}, parity->locator, parity->styles));
      pages.push(RUNEL_TRY(finalize_page(engine, counter, tags, std::move(blank.front()))));
    } else {
      for (const RealizedPair& pair : std::get<PageTagsItem>(item).pairs) {
        tags.push_back(tag_of(*pair.first));
      }
    }
  }

  if (!tags.empty() && !pages.empty()) {
    Page& last = pages.make_mut().back();
    Abs height = last.frame.height();
    for (Tag& tag : tags) last.frame.push(Point(Abs::zero(), height), FrameItem{std::move(tag)});
    tags.clear();
  }
  // Freed here rather than on the releasing thread, which is then still freeing what the page runs
  // left unused: the new introspector's tables would be made beside the old one's.
  if (once != nullptr) once->read_no_more.clear();
  return PagedDocument::new_(std::move(pages), std::move(info));
}

}  // namespace

SourceResult<PagedDocument> layout_document(Engine& engine, const Content& content, StyleChain styles) {
  TimingScope timing("layout document");
  return memoized_layout(
      document_cache(), document_key(content, styles), engine, nullptr,
      [&](Engine& tracked, const Locator&) { return layout_document_impl(tracked, content, styles, nullptr); });
}

SourceResult<PagedDocument> layout_document_once(Engine& engine, const Content& content, StyleChain styles,
                                                 OnceLayout once) {
  TimingScope timing("layout document");
  return layout_document_impl(engine, content, styles, &once);
}

SourceResult<PagedDocument> create(Engine& engine, const Content& content, StyleChain styles) {
  return layout_document(engine, content, styles);
}

}  // namespace runel
