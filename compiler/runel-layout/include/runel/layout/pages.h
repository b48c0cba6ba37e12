// Page layout: realized content cut into page runs, the runs laid out in parallel into pages, and
// the pages finalised in document order into a PagedDocument.
//
// `create` is the paged target's output entry. The runs share only read-only data; everything
// after them (parity pages, pending tags, the page counter, finalisation) runs on the calling
// thread, so pages and diagnostics come out in document order at any thread count.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/layout/paged_document.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/page.h"
#include "runel/library/layout/sides.h"
#include "runel/memo/eviction.h"

namespace runel {

struct Engine;

// One page as its run laid it out, before finalisation settles what depends on its place in the
// document. Margins and bleed are left, top, right, bottom, not yet mirrored.
struct RunPage {
  Frame body;
  std::optional<Frame> header;
  std::optional<Frame> footer;
  std::optional<Frame> background;
  std::optional<Frame> foreground;
  Smart<std::optional<Paint>> fill = Smart<std::optional<Paint>>::auto_();
  Span fill_span = Span::detached();
  std::optional<Numbering> numbering;
  Content supplement;
  Sides<Abs> margin;
  Sides<Abs> bleed;
  bool two_sided = false;
  bool bleed_two_sided = false;
  page::Binding binding = page::Binding::Left;
};

// The output entry of the paged target: the document laid out, or the diagnostics of the first
// failure. Warnings travel through the engine's sink.
SourceResult<PagedDocument> create(Engine& engine, const Content& content, StyleChain styles);

// Realizes the document, collects its page runs, lays them out in parallel and finalises the pages.
SourceResult<PagedDocument> layout_document(Engine& engine, const Content& content, StyleChain styles);
// What a one-shot layout lets go as it goes. With `drop_unused`, the memo entries that the page
// runs did not use go to the releasing thread as soon as the runs end: an iteration after the
// compile's first has then asked for every entry it reuses, and the rest need not stay while it
// finalises its pages and its introspector on top of them. The memos named in `emptied` are
// emptied then too, whatever they were used for. Those named in `realized_emptied` are emptied
// as soon as the document is realized, before the runs: memos that only the realization reads.
// `read_no_more` holds what only the layout reads, such as the introspector it asks: it is freed
// once the pages are finalised, before the new introspector is built. The names must outlive the
// call.
struct OnceLayout {
  bool drop_unused = false;
  std::vector<std::string_view> emptied;
  std::vector<std::string_view> realized_emptied;
  memo::Dropped read_no_more;
};
// `layout_document` without its memo, for the iterations of a compile that keeps no entry past
// itself: each reads answers the one before it did not give, so the document's entry would never
// be met again, while keying it hashes the whole content (10 ms at 1,000 sections) and the entry
// holds the iteration's pages until the caches are aged.
SourceResult<PagedDocument> layout_document_once(Engine& engine, const Content& content, StyleChain styles,
                                                 OnceLayout once);

// One run's pages: the page settings from the run's styles, the children flowed into page-sized
// regions, and each page's furniture. At least one page.
SourceResult<std::vector<RunPage>> layout_page_run(Engine& engine, std::span<const std::pair<const Content*, StyleChain>> children,
                                                   const Locator& locator, StyleChain initial);
// `layout_page_run` without its memo, for a document's only run: the document's memo stands for
// it already, and keying it would hash every child once more in each iteration.
SourceResult<std::vector<RunPage>> layout_only_page_run(Engine& engine,
                                                        std::span<const std::pair<const Content*, StyleChain>> children,
                                                        const Locator& locator, StyleChain initial);

// Turns a run page into a page at the counter's position: two-sided margins and bleed mirrored,
// pending tags placed first, the page frame assembled, the counter's updates applied and stepped.
SourceResult<Page> finalize_page(Engine& engine, ManualPageCounter& counter, std::vector<Tag>& tags, RunPage page);

}  // namespace runel
