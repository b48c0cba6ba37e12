// The spine of the export: the writer's document, the exported pages, named destinations and the
// page loop (the frame walk is frame_walk.cpp's, the pages' keys page_key.cpp's).
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "convert.h"
#include "page_tags.h"
#include "runel/library/model/heading.h"
#include "runel/library/visualize/cmyk_profile.h"
#include "runel/library/visualize/curve.h"
#include "runel/memo/cache.h"
#include "runel/memo/release.h"
#include "runel/parallel/parallel.h"
#include "runel/timing/timing.h"
#include "runel/utils/prefetch.h"
#include "runel/utils/shrink.h"
#include "runel/utils/spin_pause.h"
#include "runel/utils/version.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export {

namespace {

Diagnostics detached_error(std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), message)};
}

// PDF/UA-1 and the accessible levels of PDF/A are about the structure tree: they always have one.
bool tagged_output(const PdfOptions& options) {
  const PdfConfiguration& c = options.configuration;
  std::optional<PdfA> a = c.pdfa();
  return options.tagged || c.ua() || a == PdfA::A1a || a == PdfA::A2a || a == PdfA::A3a;
}

pw::Settings writer_settings(const PdfOptions& options) {
  pw::Settings s;
  const PdfConfiguration& c = options.configuration;
  s.ua = c.ua() ? 1 : 0;
  s.pdfa = c.pdfa() ? static_cast<uint8_t>(*c.pdfa()) : 11;
  s.version = static_cast<uint8_t>(c.version());
  s.tagged = tagged_output(options);
  s.compress = !options.readable_output;
  s.ascii_compatible = options.readable_output;
  s.pretty = options.readable_output;
  s.no_device_cs = true;
  s.cmyk_profile = &cmyk_profile_bytes;
  s.document_id = options.document_id;
  s.file = options.file;
  s.keep_structure_streams = options.keep_pages;
  return s;
}

void register_destinations(ExportContext& ec, pw::Document& writer,
                           std::span<const std::pair<Location, SharedString>> extra) {
  if (ec.page_map.empty()) return;
  QueryResult headings = ec.document.introspector->query(Selector::elem(HeadingElem::vtable()));
  std::vector<std::pair<Location, std::string>> candidates;
  candidates.reserve(extra.size() + headings.size());
  for (const auto& [location, name] : extra) candidates.emplace_back(location, std::string(name.view()));
  for (const Content& heading : headings) {
    std::optional<Location> location = heading.header().location;
    std::optional<Label> label = heading.header().label;
    if (location && label) candidates.emplace_back(*location, std::string(label->resolve().as_str()));
  }
  // A name is its first candidate's. Found by sorting: a set would cost an allocation a name, and
  // an edit's export registers every labelled heading again.
  std::vector<uint32_t> by_name(candidates.size());
  for (size_t i = 0; i < by_name.size(); ++i) by_name[i] = static_cast<uint32_t>(i);
  std::stable_sort(by_name.begin(), by_name.end(),
                   [&](uint32_t a, uint32_t b) { return candidates[a].second < candidates[b].second; });
  std::vector<bool> first(candidates.size(), false);
  for (size_t k = 0; k < by_name.size(); ++k)
    if (k == 0 || candidates[by_name[k]].second != candidates[by_name[k - 1]].second) first[by_name[k]] = true;
  ec.destinations.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!first[i]) continue;
    auto& [location, name] = candidates[i];
    std::optional<pw::Xyz> at = position_to_xyz(ec.page_map, position_or_first_page(ec, location));
    if (!at) continue;
    ec.destinations.emplace(location, writer.add_named_destination(pw::NamedDestination{std::move(name), *at}));
  }
}


float page_extent(double size, double a, double b) {
  double sum = sum_or_zero(sum_or_zero(size, a), b);
  return std::max(static_cast<float>(sum / 127.0), 3.0f);
}

std::optional<Paint> fill_or_transparent(const Page& page) {
  if (page.fill.is_auto()) return std::nullopt;
  return page.fill.custom_value();
}

// A page walked on its own, drawn into the export's document from its record, and kept to draw an
// equal page of a later export from: its frame (whose items the steps point into), its content
// without what the steps write, and what it does to the document.
struct KeptPage {
  Frame frame;
  std::string literal;
  std::vector<KeptStep> steps;
  std::vector<KeptLink> links;
  std::vector<PageRecorder::Font> fonts;
  std::vector<tags::TagEvent> tag_events;
  // What tagging reads of the page, for a tagged page kept between exports.
  std::optional<PageTagKey> tags;
  pw::PageEffects effects;
  // The content its last replay gave, for a page kept between exports.
  std::shared_ptr<pw::ReplayMemo> replayed;
};
using Kept = std::shared_ptr<const KeptPage>;

std::atomic<uint64_t> g_pages_walked{0};
std::atomic<uint64_t> g_pages_kept{0};

memo::Cache<Kept>& page_cache() {
  static auto* cache = new memo::Cache<Kept>("pdf_page");
  return *cache;
}

// The structure a drawn tag tree resolved to, kept by what the resolution read: an edit that
// leaves the structure alone writes the kept records. It holds the contents its key names by
// identity.
struct KeptStructure {
  std::shared_ptr<const pdf_writer::serial::StructureRecords> records;
  std::optional<Locale> lang;
  // The element nodes with the groups whose spans name them, by node.
  std::vector<std::pair<uint32_t, uint32_t>> located;
  std::vector<Content> pinned;
};

// Each group's span, by group.
std::vector<uint64_t> group_spans(const tags::Tagging& state) {
  std::vector<uint64_t> spans;
  spans.reserve(state.groups.list.size());
  for (const tags::Group& g : state.groups.list) spans.push_back(g.span.raw());
  return spans;
}

// Where the kept structure's nodes stand in the source, by the spans of the groups that made them:
// the key leaves spans out.
std::function<std::optional<uint64_t>(uint32_t)> kept_locations(std::shared_ptr<const KeptStructure> kept,
                                                                  std::vector<uint64_t> spans) {
  return [kept = std::move(kept), spans = std::move(spans)](uint32_t node) -> std::optional<uint64_t> {
    auto at = std::lower_bound(kept->located.begin(), kept->located.end(), std::pair<uint32_t, uint32_t>{node, 0});
    if (at == kept->located.end() || at->first != node || at->second >= spans.size()) return std::nullopt;
    return spans[at->second];
  };
}

memo::Cache<std::shared_ptr<const KeptStructure>>& structure_cache() {
  static auto* cache = new memo::Cache<std::shared_ptr<const KeptStructure>>("pdf_structure");
  return *cache;
}

// What tagging did in an export whose every page was drawn from its record, kept by the document's
// tag key: an export of the same key writes each page's tagging and the structure from it, and
// builds no tree. It holds the records whose contents and faces the key names by identity.
struct TagTrace {
  u128 key = 0;
  // The key's head and words, and where each page's words end: an export drawing on the trace
  // before its last page is recorded checks each page's words as it comes.
  u128 head = 0;
  std::vector<uint32_t> words;
  std::vector<uint32_t> ends;
  std::vector<Kept> pages;
  std::vector<PageTrace> traces;
  std::shared_ptr<const KeptStructure> structure;
  // The groups' spans then, which name errors alone: an export that reported one kept nothing.
  std::vector<uint64_t> spans;
};

memo::Cache<std::shared_ptr<const TagTrace>>& trace_cache() {
  static auto* cache = new memo::Cache<std::shared_ptr<const TagTrace>>("pdf_tag_trace");
  return *cache;
}

// The trace an export follows, or the one it makes while drawing, kept once the file is written.
struct Tracing {
  std::shared_ptr<const TagTrace> followed;
  std::shared_ptr<TagTrace> made;
  // The export drew on a guessed trace, and a page tags otherwise: it starts again without it,
  // and the records it made meanwhile are still its own (`fresh`), not kept from another export.
  bool missed = false;
  std::vector<Kept> fresh;
};

// The trace the last export followed or made, held by the cache alone.
struct LastTrace {
  std::mutex mutex;
  std::weak_ptr<const TagTrace> trace;
};

LastTrace& last_trace() {
  static auto* last = new LastTrace;
  return *last;
}

void remember_trace(const std::shared_ptr<const TagTrace>& trace) {
  LastTrace& last = last_trace();
  std::lock_guard lock(last.mutex);
  last.trace = trace;
}

// An edit's export most likely tags as the last one did: it draws on that trace as the pages'
// records come, where deciding on a trace by the document's key waits for the last of them, most
// often the one the edit changed. Only an export that may follow a trace, and asks no resolver of
// late links, whose answers the drawing would ask twice when it starts again.
std::shared_ptr<const TagTrace> guessed_trace(const PdfOptions& options, const LateLinkResolver* late_links) {
  if (!tagged_output(options) || !options.keep_pages || late_links || options.page_ranges) return nullptr;
  std::shared_ptr<const TagTrace> trace;
  {
    LastTrace& last = last_trace();
    std::lock_guard lock(last.mutex);
    trace = last.trace.lock();
  }
  if (!trace || !trace_cache().contains(trace->key)) return nullptr;
  return trace;
}

// The pages the last export with kept pages recorded anew, by index: an edit most often changes
// the page the one before it changed, whose recording the drawing would otherwise wait for.
struct LastFresh {
  std::mutex mutex;
  std::vector<uint32_t> pages;
};

LastFresh& last_fresh() {
  static auto* last = new LastFresh;
  return *last;
}

// What was written since `before`.
PageTrace::Part written_since(const pw::Surface& surface, size_t before) {
  return PageTrace::Part{std::string(surface.content().substr(before)), surface.marked()};
}

// The recorded page's steps run between its pieces of content; `record`, when given, receives
// what they wrote.
SourceResult<void> replay_page(FrameContext& fc, const Kept& record_of, pw::Surface& surface, ExportContext& ec,
                               PageTrace* record) {
  const KeptPage& kept = *record_of;
  pw::PageReplay replay(surface, kept.effects, kept.literal, kept.replayed.get(), kept.steps.size());
  // Putting the content together is the page's compression's work, on the pool: here, on the one
  // thread that draws every page, it was half of drawing one.
  replay.assemble_later(record_of);
  tags::Tagging* tagging = ec.active_tagging();
  std::vector<bool> marks;
  size_t next_link = 0;
  for (const KeptStep& step : kept.steps) {
    replay.draw_to(step.literal_end);
    if (!tagging && step.kind != KeptStep::Kind::Link) return Err(tags::internal("kept page replayed untagged"));
    switch (step.kind) {
      case KeptStep::Kind::TagStart: RUNEL_TRY(tags::tag_start(*tagging, fc.page_size, surface)); break;
      case KeptStep::Kind::TagEnd: RUNEL_TRY(tags::tag_end(*tagging, fc.page_size, surface)); break;
      case KeptStep::Kind::EnterGroup: RUNEL_TRY(tags::enter_group_item(*tagging, fc.page_size, surface)); break;
      case KeptStep::Kind::LeaveGroup: RUNEL_TRY(tags::leave_group_item(*tagging, surface)); break;
      case KeptStep::Kind::TextHook: marks.push_back(tags::text_hook(*tagging, *step.text, surface)); break;
      case KeptStep::Kind::ShapeHook: marks.push_back(tags::shape_hook(*tagging, step.artifact, surface)); break;
      case KeptStep::Kind::EndMarked:
        if (marks.empty()) return Err(tags::internal("kept page ends a sequence it did not start"));
        if (marks.back()) surface.end_tagged();
        marks.pop_back();
        break;
      case KeptStep::Kind::Link: {
        if (next_link == kept.links.size()) return Err(tags::internal("kept page lost a link"));
        const KeptLink& link = kept.links[next_link++];
        RUNEL_TRY(handle_link(ec, fc, *link.dest, link.rect, record ? &record->links.emplace_back() : nullptr));
        break;
      }
    }
  }
  replay.draw_to(kept.literal.size());
  // With a memo the pieces wait for `finish`: what the steps wrote is the content so far, and the
  // pieces say where they stood.
  if (record && kept.replayed) {
    record->steps = PageTrace::Part{std::string(replay.steps_written()), surface.marked()};
    const std::vector<std::pair<uint64_t, uint64_t>>& pieces = replay.pieces();
    record->before.reserve(pieces.size());
    for (size_t k = 0; k + 1 < pieces.size(); ++k) record->before.push_back(static_cast<uint32_t>(pieces[k].second));
  }
  replay.finish();
  if (record && kept.replayed) record->steps_key = replay.steps_key();
  return {};
}

// The recorded page drawn with the tagging an earlier export wrote for it, without the tag tree:
// its steps' operators at once, then its links. `same` says the trace was made with this record,
// whose replay it knows the steps of.
SourceResult<void> replay_traced(FrameContext& fc, const Kept& record_of, const PageTrace& trace, bool same,
                                 pw::Surface& surface, ExportContext& ec,
                                 std::span<std::optional<pw::LinkTarget>> targets) {
  const KeptPage& kept = *record_of;
  size_t n = kept.steps.size();
  if (trace.before.size() != n || trace.links.size() != kept.links.size())
    return Err(tags::internal("kept tag trace of another page"));
  pw::PageReplay replay(surface, kept.effects, kept.literal, kept.replayed.get(), n);
  replay.assemble_later(record_of);
  // The pieces go between the trace's steps as they did when it was made; a replay that finds its
  // content in the memo never asks for them.
  struct Between {
    const KeptPage& kept;
    const PageTrace& trace;
  } between{kept, trace};
  auto make_pieces = [](const void* context, std::vector<std::pair<uint64_t, uint64_t>>& into) {
    const Between& at = *static_cast<const Between*>(context);
    const size_t count = at.kept.steps.size();
    into.reserve(count + 1);
    for (size_t k = 0; k < count; ++k) into.emplace_back(at.kept.steps[k].literal_end, at.trace.before[k]);
    into.emplace_back(at.kept.literal.size(), at.trace.steps.ops.size());
  };
  replay.draw_all(trace.steps.ops, make_pieces, &between, same && trace.steps_key ? &*trace.steps_key : nullptr);
  surface.write_marked({}, trace.steps.marked);
  replay.finish();
  return replay_links(ec, fc, kept.links, trace.links, targets);
}

// A page's box in the writer's terms and its size with the bleed in raw units.
struct PageBox {
  pw::PageSettings settings;
  Size full;
};

std::optional<PageBox> page_box(const Page& page) {
  const Frame& frame = page.frame;
  const Sides<Abs>& bleed = page.bleed;
  double w = frame.width().to_raw(), h = frame.height().to_raw();
  double l = bleed.left.to_raw(), t = bleed.top.to_raw(), r = bleed.right.to_raw(), b = bleed.bottom.to_raw();
  std::optional<pw::PageSettings> settings = pw::PageSettings::from_wh(page_extent(w, l, r), page_extent(h, t, b));
  if (!settings) return std::nullopt;
  if (l != 0 || t != 0 || r != 0 || b != 0) {
    auto pt = [](double raw) { return std::isnan(raw) ? 0.0f : static_cast<float>(raw / 127.0); };
    settings->trim_box = std::array<float, 4>{pt(l), pt(t), pt(sum_or_zero(l, w)), pt(sum_or_zero(t, h))};
  }
  Size full(Abs::raw(sum_or_zero(sum_or_zero(w, l), r)), Abs::raw(sum_or_zero(sum_or_zero(h, t), b)));
  return PageBox{std::move(*settings), full};
}

void start_frame_context(FrameContext& fc, const PageBox& box, size_t pdf_index) {
  fc.states.push_back(DrawState{Transform::identity(), Transform::identity(), box.full,
                                pw::Transform{1, 0, 0, -1, 0, box.settings.height}});
  fc.page_index = pdf_index;
  fc.page_size = std::array<float, 2>{box.settings.width, box.settings.height};
}

// Walks the page in a context and document of its own, on any thread: its content and the steps
// and effects that draw it into the export's document in page order. Nothing when the page must be
// walked in that document: it draws what only that document holds, or fails there.
// `tagging` stands for the export's tag tree, which walking only asks whether it is there and
// which profiles it checks: it may not be built yet.
Kept record_page(const ExportContext& ec, const pw::Settings& settings, const Page& page, size_t pdf_index,
                 const std::shared_ptr<tags::Tagging>& tagging) {
  std::optional<PageBox> box = page_box(page);
  if (!box) return Kept();
  pw::Document alone(settings);
  pw::Surface surface = alone.start_page(box->settings);
  FrameContext fc;
  start_frame_context(fc, *box, pdf_index);
  ExportContext own{ec.document, ec.options, {}, 0, {}, 0, {}, {}, tagging, {}, nullptr, nullptr};
  PageRecorder recorder;
  recorder.base = surface.content().size();
  own.recorder = &recorder;
  auto record = std::make_shared<KeptPage>();
  surface.record(&record->effects);
  SourceResult<void> walked = walk_frame(fc, page.frame, fill_or_transparent(page), page.fill_span, page.bleed,
                                         surface, own);
  surface.record(nullptr);
  if (walked.is_err() || !recorder.keepable || !record->effects.keepable) return Kept();
  g_pages_walked.fetch_add(1, std::memory_order_relaxed);
  record->frame = page.frame;
  if (tagging && ec.options.keep_pages)
    record->tags = page_tag_key(recorder, {box->settings.width, box->settings.height});
  record->literal = std::string(surface.content().substr(recorder.base));
  // Kept for as long as the page lives: no room for growth.
  shrink_exact(recorder.steps);
  shrink_exact(record->effects.runs);
  shrink_exact(record->effects.pieces);
  shrink_exact(record->effects.texts);
  shrink_exact(record->effects.names);
  record->steps = std::move(recorder.steps);
  record->links = std::move(recorder.links);
  record->fonts = std::move(recorder.fonts);
  shrink_exact(recorder.tag_events);
  record->tag_events = std::move(recorder.tag_events);
  if (ec.options.keep_pages) record->replayed = pw::new_replay_memo();
  return Kept(std::move(record));
}

// A page's record for the export: kept by an earlier one, or made now (`fresh`).
struct Prepared {
  Kept kept;
  bool fresh = false;
  // The targets of the record's links, found beside the drawing for a page it replays with a trace,
  // which takes them.
  std::vector<std::optional<pw::LinkTarget>> targets;
};

Prepared prepare_page(const ExportContext& ec, const pw::Settings& settings, const Page& page, size_t pdf_index,
                      const std::shared_ptr<tags::Tagging>& tagging) {
  Prepared out;
  if (!ec.options.keep_pages) {
    out.kept = record_page(ec, settings, page, pdf_index, tagging);
    out.fresh = true;
    return out;
  }
  out.kept = page_cache().call(page_key(page, settings), [&] {
    out.fresh = true;
    return record_page(ec, settings, page, pdf_index, tagging);
  });
  return out;
}

// Whether the record's fonts are the export's own: the record names them by address.
bool fonts_fit(ExportContext& ec, const KeptPage& kept) {
  bool fits = true;
  for (const PageRecorder::Font& font : kept.fonts) {
    SourceResult<const pw::FontRef*> known = writer_font(ec, font.instance, font.span);
    if (known.is_err() || known.value()->get() != font.font.get()) fits = false;
  }
  return fits;
}

// What tagging a page is drawn with: an earlier export's (`follow`, and no tree), or the tree's,
// written down in `record` when given. A page walked again clears `record`.
struct PageTagging {
  const PageTrace* follow = nullptr;
  // Whether `follow` was made with the page's record.
  bool same = false;
  PageTrace* record = nullptr;
  // Set when the page is drawn from a record an earlier export made.
  bool kept = false;
};

// Asks for what drawing the prepared page reads, most of it last read an export ago: its record,
// the targets of its links and the trace it follows, if any.
void prefetch_page(const Prepared& prepared, const PageTrace* trace) {
  const KeptPage& kept = *prepared.kept;
  prefetch_lines(&kept, sizeof(KeptPage));
  prefetch_lines(kept.links.data(), kept.links.size() * sizeof(KeptLink));
  prefetch_lines(prepared.targets.data(), prepared.targets.size() * sizeof(prepared.targets[0]));
  pw::PageReplay::prefetch(kept.effects, kept.replayed.get());
  if (!trace) return;
  prefetch_lines(trace, sizeof(PageTrace));
  // What the steps wrote is read only where the memo misses.
  for (const PageTrace::Part* part : {&trace->head, &trace->tail}) prefetch_lines(part->ops.data(), part->ops.size());
  prefetch_lines(trace->links.data(), trace->links.size() * sizeof(LinkTrace));
}

// The page's body: drawn from its record when there is one and its fonts are the export's own, else
// walked.
SourceResult<void> draw_page(FrameContext& fc, const Page& page, pw::Surface& surface, ExportContext& ec,
                             Prepared& prepared, PageTagging& tagging) {
  // A followed trace found every record's fonts fit already.
  bool fits = prepared.kept && (tagging.follow || fonts_fit(ec, *prepared.kept));
  if (!fits) {
    if (tagging.follow) return Err(tags::internal("kept tag trace of a walked page"));
    tagging.record = nullptr;
    g_pages_walked.fetch_add(1, std::memory_order_relaxed);
    return walk_frame(fc, page.frame, fill_or_transparent(page), page.fill_span, page.bleed, surface, ec);
  }
  tagging.kept = !prepared.fresh;
  // What the steps wrote is read off the memo's pieces.
  if (!prepared.kept->replayed) tagging.record = nullptr;
  if (tagging.follow) return replay_traced(fc, prepared.kept, *tagging.follow, tagging.same, surface, ec, prepared.targets);
  return replay_page(fc, prepared.kept, surface, ec, tagging.record);
}

// `page_tagging.record` is cleared unless the page is drawn from its record with the tree.
SourceResult<void> convert_page(ExportContext& ec, pw::Document& writer, const Page& page, size_t index,
                                size_t pdf_index, Prepared& prepared, PageTagging& page_tagging) {
  std::optional<PageBox> box = page_box(page);
  if (!box) return Err(diag::internal_error("invalid page size").into_diagnostics(Span::detached()));
  box->settings.label = page_label(page, ec.skipped_pages != 0, index + 1);
  pw::Surface surface = writer.start_page(box->settings);
  FrameContext fc;
  start_frame_context(fc, *box, pdf_index);
  tags::Tagging* tagging = ec.active_tagging();
  const PageTrace* follow = page_tagging.follow;
  if (!tagging) page_tagging.record = nullptr;
  size_t before = surface.content().size();
  if (follow) surface.write_marked(follow->head.ops, follow->head.marked);
  if (tagging) tags::page_start(*tagging, surface);
  if (page_tagging.record) page_tagging.record->head = written_since(surface, before);
  SourceResult<void> walked = draw_page(fc, page, surface, ec, prepared, page_tagging);
  before = surface.content().size();
  if (follow && walked.is_ok()) surface.write_marked(follow->tail.ops, follow->tail.marked);
  if (tagging && walked.is_ok()) tags::page_end(*tagging, surface);
  if (page_tagging.record) page_tagging.record->tail = written_since(surface, before);
  surface.finish();
  writer.encode_page(surface);
  // A one-shot export's glyph runs serve the page they are drawn on: kept for the whole document,
  // the runs of the pages walked here were 50 MB at 1,000 sections.
  if (!ec.options.keep_pages) ec.runs.clear();
  RUNEL_TRY(std::move(walked));
  return emit_link_annotations(fc, writer, pdf_index, ec.tagging.get());
}

// The items of a frame and of the groups in it: what a page's record holds grows with them.
size_t item_weight(const Frame& frame) {
  size_t weight = frame.items().size();
  for (const auto& [pos, item] : frame.items())
    if (item.kind() == FrameItem::Kind::Group) weight += item_weight(item.as_group()->frame);
  return weight;
}

// Converts the exported pages in order. Pages are walked on their own on the pool ahead of the
// one being drawn into the document (a third of a cold export is walking them), and drawn from
// their records in page order, which alone reads and changes the export's state: so the file is the
// same on any number of threads. Without a pool, a one-shot export walks each page in place.
// The drawing job builds the tag tree from the pages' records as they come, as walking only asks
// whether there is one and which profiles it checks: so no pass walks every frame once more. With
// kept pages, an export that tags as a kept trace says follows it and builds no tree, and one that
// builds the tree makes a trace of what it drew (`tracing`). Given a `guess` of the trace, it draws
// on it at once, checking each page before it is drawn, and gives up at the first page that tags
// otherwise (`Tracing::missed`). `made_before` are the records an export that gave up made.
SourceResult<void> convert_pages(ExportContext& ec, pw::Document& writer, Tracing& tracing,
                                 const std::shared_ptr<const TagTrace>& guess,
                                 std::span<const Kept> made_before,
                                 std::span<const std::pair<Location, SharedString>> extra) {
  TimingScope scope("convert pages");
  auto build_tags = [&]() -> SourceResult<void> {
    if (!writer.settings().tagged) return {};
    TimingScope tagging("build tag tree");
    ec.tagging = RUNEL_TRY(tags::build_tag_tree(ec.document, ec.options.configuration.profiles(),
                                                static_cast<uint8_t>(ec.options.configuration.version())));
    return {};
  };
  const auto& pages = ec.document.pages;
  std::vector<size_t> exported;
  for (size_t i = 0; i < pages.size(); ++i)
    if (ec.page_map.contains(i)) exported.push_back(i);
  const pw::Settings& settings = writer.settings();
  size_t slots = parallel_slots();
  // Validating profiles place their errors in the export's document, and PDF/UA-1 measures boxes
  // into the tag tree while walking.
  bool alone = settings.ua == 0 && settings.pdfa == 11 && (ec.options.keep_pages || slots > 1);
  if (!alone) {
    register_destinations(ec, writer, extra);
    RUNEL_TRY(build_tags());
    for (size_t i : exported) {
      PageTagging untraced;
      Prepared walked;
      RUNEL_TRY(convert_page(ec, writer, pages[i], i, ec.page_map.at(i), walked, untraced));
      // With no pool to compress the pages later beside anything, each is compressed as it is
      // drawn: the same work, and the document never holds every page's plain content.
      if (slots == 1 && !ec.options.keep_pages)
        while (writer.encode_queued()) {
        }
    }
    return {};
  }
  // What the walkers see of the tree: the profiles alone.
  std::shared_ptr<tags::Tagging> placeholder;
  if (settings.tagged) {
    placeholder = std::make_shared<tags::Tagging>(std::nullopt);
    placeholder->profiles = ec.options.configuration.profiles();
  }
  size_t count = exported.size();
  std::vector<Prepared> prepared(count);
  std::vector<std::atomic<uint8_t>> ready(count);
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  // Pages drawn so far; once the drawing job runs, walkers record at most `ahead` pages past it, as
  // records waiting to be drawn hold a page's content each and walking outruns drawing.
  std::atomic<size_t> drawn{0};
  std::atomic<bool> drawing{false};
  const size_t ahead = 4 * slots;
  // A record holds what its page draws, which grows with the page's items: a page of an outline,
  // each dot of its leaders an item, holds thirty times what a page of prose does, and at 1,000
  // sections the outline's twenty pages recorded at once were the export's peak. Without kept
  // pages, walkers also keep the items of the pages taken and not drawn yet to a budget; the page
  // the drawing waits for is always taken, as every page before it is drawn. A page of prose holds
  // about 230 items, so the budget leaves prose its pages ahead, and an outline six of its pages.
  constexpr size_t kItemBudget = 32000;
  std::vector<uint32_t> weights;
  if (!ec.options.keep_pages) {
    weights.resize(count);
    for_each_index(count, [&](size_t j) {
      weights[j] = static_cast<uint32_t>(std::min<size_t>(item_weight(pages[exported[j]].frame), UINT32_MAX));
    });
  }
  std::mutex claiming;
  size_t pending = 0;  // under `claiming`
  constexpr size_t kWakeEvery = 4;
  // Whether the drawing may follow a kept trace; then the walkers find where each kept page's links
  // go, which is most of replaying a page of references. A resolver of late links is the caller's,
  // and is asked on the drawing's thread only.
  const bool traceable = settings.tagged && ec.options.keep_pages && count == pages.size();
  const bool find_targets = traceable && !ec.late_links;
  // Drawing on a guessed trace, each page's key words are checked against the trace's before the
  // page is drawn.
  std::optional<GuessCheck> guessed_key;
  if (guess && traceable && guess->traces.size() == count && guess->ends.size() == count &&
      guess->pages.size() == count && DocumentTagKey(ec.document, settings, count, 0).head() == guess->head) {
    std::vector<const PageTagKey*> guessed;
    guessed.reserve(count);
    for (const Kept& page : guess->pages)
      if (page && page->tags) guessed.push_back(&*page->tags);
    if (guessed.size() == count) guessed_key.emplace(ec.document, settings, std::move(guessed), guess->words, guess->ends);
  }
  const bool guessing = guessed_key.has_value();
  // Whether page `j`, recorded, tags as the guessed trace says, the pages before it having done so
  // (each is checked once, in order).
  auto tags_as_guessed = [&](size_t j) {
    const Kept& kept = prepared[j].kept;
    if (!kept || !kept->tags) return false;
    return guessed_key->next_fits(*kept->tags);
  };
  // Links go to the named destinations, which the first job to need them registers while the
  // others wait: a page recorded before needs none.
  std::once_flag registering;
  auto registered = [&] { std::call_once(registering, [&] { register_destinations(ec, writer, extra); }); };
  // The pages the last export recorded anew are what walkers record first, beside the drawing of
  // the pages before them: taken in order, they came after dozens of kept pages, and the drawing
  // waited for them. The drawing takes them in order, as it takes any page it reaches unrecorded:
  // taken first, the recording held it up where no walker came for the pages before. `taken` says
  // which pages are a job's already.
  std::vector<uint32_t> hinted;
  if (ec.options.keep_pages) {
    LastFresh& last = last_fresh();
    std::lock_guard lock(last.mutex);
    for (uint32_t j : last.pages)
      if (j < count) hinted.push_back(j);
  }
  std::vector<std::atomic<uint8_t>> taken(hinted.empty() ? 0 : count);
  // Records page `j`, taken by this job.
  auto record = [&](size_t j) {
    if (!stop.load(std::memory_order_relaxed)) {
      size_t i = exported[j];
      prepared[j] = prepare_page(ec, settings, pages[i], ec.page_map.at(i), placeholder);
      if (!prepared[j].fresh && std::find(made_before.begin(), made_before.end(), prepared[j].kept) != made_before.end())
        prepared[j].fresh = true;
      if (find_targets && prepared[j].kept) {
        registered();
        const std::vector<KeptLink>& links = prepared[j].kept->links;
        prepared[j].targets.reserve(links.size());
        for (const KeptLink& link : links) prepared[j].targets.push_back(link_target(ec, *link.dest));
      }
    }
    ready[j].store(1, std::memory_order_release);
    ready[j].notify_all();
  };
  // Records a hinted page nobody took; false when none is left.
  auto claim_hinted = [&] {
    for (uint32_t j : hinted) {
      if (taken[j].exchange(1, std::memory_order_relaxed)) continue;
      record(j);
      return true;
    }
    return false;
  };
  // Takes the next page nobody took and records it; false when none is left, or while the pages
  // taken and not drawn hold the budget's items. Pages are hinted only where no budget holds.
  auto claim = [&] {
    size_t j = 0;
    if (weights.empty()) {
      do {
        j = next.fetch_add(1, std::memory_order_relaxed);
        if (j >= count) return false;
      } while (!taken.empty() && taken[j].exchange(1, std::memory_order_relaxed));
    } else {
      std::lock_guard lock(claiming);
      j = next.load(std::memory_order_relaxed);
      if (j >= count) return false;
      if (pending != 0 && pending + weights[j] > kItemBudget && drawing.load(std::memory_order_relaxed)) return false;
      pending += weights[j];
      next.store(j + 1, std::memory_order_relaxed);
    }
    record(j);
    return true;
  };
  // Until page `j` is recorded, records the next free one, waiting only for a page another job is
  // recording, so that no schedule deadlocks.
  auto await = [&](size_t j) {
    while (!ready[j].load(std::memory_order_acquire)) {
      if (claim()) continue;
      // A kept page's record comes in microseconds, sooner than a sleeping thread is woken: the
      // drawing, which waits for one page after the other, spins a while first.
      for (int spins = 0; spins < 1024 && !ready[j].load(std::memory_order_acquire); ++spins) spin_pause();
      ready[j].wait(0, std::memory_order_acquire);
    }
  };
  // The pages are checked against the guess in order by whichever job comes first: a walker runs
  // ahead of the drawing, which checks a page itself where the walker has not got yet, as that one
  // may not have started. 1: the page tags as guessed; 2: otherwise.
  std::vector<std::atomic<uint8_t>> verdicts(guessing ? count : 0);
  std::mutex checking;
  size_t checked = 0;  // under `checking`
  // Checks the next page; false once none is left. Past a page that tags otherwise none is.
  auto check_next = [&] {
    std::lock_guard lock(checking);
    if (checked >= count) return false;
    size_t j = checked++;
    await(j);
    bool fits = tags_as_guessed(j);
    if (!fits) checked = count;
    verdicts[j].store(fits ? 1 : 2, std::memory_order_release);
    return true;
  };
  auto document_key = [&](const auto& page_key) {
    std::vector<const PageTagKey*> keys;
    keys.reserve(count);
    for (size_t j = 0; j < count; ++j) keys.push_back(page_key(j));
    return document_tag_key(ec.document, settings, keys);
  };
  // The key needs every page's record: the drawing waits for them while they mostly come from the
  // cache, as an edit's do. Pages recorded anew hold the drawing back, and many rarely tag alike.
  auto follow_trace = [&]() -> bool {
    if (!traceable || trace_cache().size() == 0) return false;
    constexpr size_t kFreshPages = 4;
    size_t fresh = 0;
    for (size_t j = 0; j < count; ++j) {
      await(j);
      if (!prepared[j].kept || !prepared[j].kept->tags) return false;
      if (prepared[j].fresh && ++fresh > kFreshPages) return false;
    }
    u128 key = document_key([&](size_t j) { return &*prepared[j].kept->tags; });
    if (!trace_cache().contains(key)) return false;
    std::shared_ptr<const TagTrace> trace = trace_cache().call(key, [] { return std::shared_ptr<const TagTrace>(); });
    if (!trace || trace->traces.size() != count) return false;
    for (size_t j = 0; j < count; ++j)
      if (!fonts_fit(ec, *prepared[j].kept)) return false;
    tracing.followed = std::move(trace);
    return true;
  };
  // The tag tree in page order, from a page's record where it has one, which says what the page
  // adds without walking its frame again. Alone, the job records each page before building from
  // it, which is the same work with one walk less. Beside walkers it takes the records they have
  // made and walks the other frames: waiting for them would hold the drawing until every page is
  // recorded, where it otherwise draws the first pages while the walkers record the last.
  auto build_recorded = [&]() -> SourceResult<void> {
    if (!settings.tagged) return {};
    if (count != pages.size()) return build_tags();
    {
      TimingScope tagging("build tag tree");
      if (follow_trace()) return {};
    }
    if (traceable) {
      tracing.made = std::make_shared<TagTrace>();
      tracing.made->pages.reserve(count);
      tracing.made->traces.reserve(count);
    }
    std::unique_ptr<tags::Tagging> state = tags::start_tag_tree(
        ec.document, ec.options.configuration.profiles(), static_cast<uint8_t>(ec.options.configuration.version()));
    for (size_t j = 0; j < count; ++j) {
      if (std::min(slots, count) == 1) await(j);
      const Kept* kept = ready[j].load(std::memory_order_acquire) ? &prepared[j].kept : nullptr;
      TimingScope tagging("build tag tree");
      if (kept && *kept)
        RUNEL_TRY(tags::build_recorded_tags(*state, (*kept)->tag_events));
      else
        RUNEL_TRY(tags::build_page_tags(*state, pages[exported[j]].frame));
    }
    TimingScope tagging("build tag tree");
    RUNEL_TRY(tags::finish_tag_tree(*state));
    ec.tagging = std::move(state);
    return {};
  };
  SourceResult<void> drawn_result;
  // Counted once the export is sure to be made from what it drew.
  uint64_t kept_pages = 0;
  // The pages recorded anew, the next export's hints: a few, as an edit that moves many pages
  // moves others the next time.
  constexpr size_t kHints = 4;
  std::vector<uint32_t> fresh_at;
  // Draws the pages in order once the tree is built.
  auto draw = [&] {
    registered();
    // Records made while the tree is built wait for the drawing, a page's content each: without
    // kept pages, where most are made anew, walkers keep to `ahead` pages from the start. At 1,000
    // sections they would otherwise record every page before the first is drawn, a tenth of the
    // export's peak.
    if (!ec.options.keep_pages) drawing.store(true, std::memory_order_relaxed);
    // Walkers stop and wait no more, the drawing having failed or given up its guess.
    auto end_early = [&] {
      stop.store(true, std::memory_order_relaxed);
      drawn.store(SIZE_MAX / 2, std::memory_order_release);
      drawn.notify_all();
    };
    // On a guess, walkers go once every page is recorded, as they do while a followed trace is
    // decided: waking a dozen of them every few pages for the drawn pages' compression costs the
    // drawing more than compressing them beside the export's tail.
    if (guessing) {
      tracing.followed = guess;
    } else {
      drawn_result = build_recorded();
      if (drawn_result.is_err()) return end_early();
      drawing.store(true, std::memory_order_relaxed);
    }
    for (size_t j = 0; j < count; ++j) {
      await(j);
      if (guessing) {
        while (!verdicts[j].load(std::memory_order_acquire) && check_next()) {
        }
      }
      if (guessing && (verdicts[j].load(std::memory_order_acquire) != 1 || !fonts_fit(ec, *prepared[j].kept))) {
        tracing.missed = true;
        return end_early();
      }
      if (guessing && prepared[j].fresh) tracing.fresh.push_back(prepared[j].kept);
      // The next page's record, if a walker has it, is fetched while this one is drawn.
      if (j + 1 < count && ready[j + 1].load(std::memory_order_acquire) && prepared[j + 1].kept)
        prefetch_page(prepared[j + 1], tracing.followed ? &tracing.followed->traces[j + 1] : nullptr);
      size_t i = exported[j];
      PageTagging page_tagging;
      if (tracing.followed) {
        page_tagging.follow = &tracing.followed->traces[j];
        page_tagging.same = tracing.followed->pages[j] == prepared[j].kept;
      }
      if (tracing.made) page_tagging.record = &tracing.made->traces.emplace_back();
      drawn_result = convert_page(ec, writer, pages[i], i, ec.page_map.at(i), prepared[j], page_tagging);
      if (page_tagging.kept) ++kept_pages;
      // On a guess the walkers are gone by now: a page drawn anew, whose compression misses the
      // cache, is compressed on the pool while the rest are drawn, not after the last.
      else if (guessing) writer.encode_queued_soon();
      // A trace needs every page drawn from a record that says what tagging reads of it.
      if (tracing.made) {
        if (page_tagging.record && prepared[j].kept && prepared[j].kept->tags)
          tracing.made->pages.push_back(prepared[j].kept);
        else
          tracing.made = nullptr;
      }
      if (prepared[j].fresh && fresh_at.size() < kHints) fresh_at.push_back(static_cast<uint32_t>(j));
      prepared[j] = Prepared();
      // A drawn page holds its record until it is compressed: when the walkers fall behind (a
      // loaded machine), the drawing compresses what waits beyond `ahead` pages itself.
      if (!ec.options.keep_pages)
        while (writer.encode_queued(ahead)) {
        }
      if (!weights.empty()) {
        std::lock_guard lock(claiming);
        pending -= weights[j];
      }
      if (drawn_result.is_err()) stop.store(true, std::memory_order_relaxed);
      // Past every page once the drawing ends, so that no walker waits for it.
      bool last = drawn_result.is_err() || j + 1 == count;
      drawn.store(last ? SIZE_MAX / 2 : j + 1, std::memory_order_release);
      // Waking the waiting walkers is a system call on the drawing's path, which wakes them all for
      // a page to record and one to compress: they are woken every few pages, which the pages they
      // keep ahead cover.
      if (last || (j + 1) % kWakeEvery == 0) drawn.notify_all();
      if (drawn_result.is_err()) return;
    }
  };
  // Walkers stay `ahead` pages past the drawing at most, and compress the pages it drew meanwhile.
  // A walker waits only for a drawing job that runs: one that has not started may wait for a slot.
  auto walk = [&] {
    for (;;) {
      size_t done = drawn.load(std::memory_order_acquire);
      bool running = drawing.load(std::memory_order_relaxed);
      // Without kept pages, more than a page per slot drawn and waiting are compressed before
      // more are recorded ahead: each holds its page's record, and hundreds of them waited at
      // 1,000 sections.
      if (!ec.options.keep_pages && done != SIZE_MAX / 2 && writer.encode_queued(slots)) continue;
      if ((!running || next.load(std::memory_order_relaxed) < done + ahead) && claim()) continue;
      // What is left once the drawing ends is compressed with the rest, beside the export's tail.
      if (done == SIZE_MAX / 2) return;
      if (writer.encode_queued()) continue;
      if (!running) return;
      drawn.wait(done, std::memory_order_acquire);
    }
  };
  for_each_index(std::min(slots, count), [&](size_t k) {
    if (k == 0) return draw();
    while (claim_hinted()) {
    }
    if (k == 1 && guessing)
      while (check_next()) {
      }
    walk();
  });
  if (tracing.missed) {
    for (size_t j = 0; j < count; ++j)
      if (ready[j].load(std::memory_order_acquire) && prepared[j].fresh && prepared[j].kept)
        tracing.fresh.push_back(prepared[j].kept);
    return {};
  }
  g_pages_kept.fetch_add(kept_pages, std::memory_order_relaxed);
  // An export that recorded nothing anew leaves the hints: the next edit is likely where the last
  // one was.
  if (ec.options.keep_pages && drawn_result.is_ok() && !fresh_at.empty()) {
    LastFresh& last = last_fresh();
    std::lock_guard lock(last.mutex);
    last.pages = std::move(fresh_at);
  }
  // The guessed trace is used as one found by its key would be.
  if (guessing && drawn_result.is_ok()) trace_cache().call(guess->key, [&] { return guess; });
  if (tracing.made && drawn_result.is_ok()) {
    TagTrace& made = *tracing.made;
    size_t locations = 0;
    for (const Kept& page : made.pages) locations += page->tags->locations.size();
    DocumentTagKey key(ec.document, settings, count, locations);
    made.ends.reserve(count);
    for (const Kept& page : made.pages) {
      key.add(*page->tags);
      made.ends.push_back(static_cast<uint32_t>(key.words().size()));
    }
    made.key = key.finish();
    made.head = key.head();
    made.words = key.take_words();
  } else {
    tracing.made = nullptr;
  }
  return drawn_result;
}
// The writer's date of a datetime: none for a time alone or a year before 0.
std::optional<pw::Date> writer_date(const Datetime& value) {
  if (value.kind() == Datetime::Kind::Time || *value.year() < 0) return std::nullopt;
  pw::Date date;
  date.year = static_cast<uint16_t>(std::min<int64_t>(*value.year(), 9999));
  date.month = static_cast<uint8_t>(std::min<int64_t>(*value.month(), 12));
  date.day = static_cast<uint8_t>(std::min<int64_t>(*value.day(), 31));
  if (value.kind() == Datetime::Kind::Datetime)
    date.time = std::array<uint8_t, 3>{static_cast<uint8_t>(*value.hour()), static_cast<uint8_t>(*value.minute()),
                                       static_cast<uint8_t>(*value.second())};
  return date;
}

}  // namespace

pw::Metadata document_metadata(const ExportContext& ec, const std::optional<Locale>& language) {
  const DocumentInfo& info = ec.document.info;
  const PdfOptions& options = ec.options;
  pw::Metadata m;
  Locale locale = language.value_or(Locale{Lang::english(), std::nullopt});
  m.language = std::string(locale.rfc_3066().view());
  m.right_to_left = locale.lang.is_rtl();
  if (info.title) m.title = std::string(info.title->view());
  for (const Str& author : info.author) m.authors.emplace_back(author.view());
  if (info.description) m.description = std::string(info.description->view());
  for (const Str& keyword : info.keywords) m.keywords.emplace_back(keyword.view());
  switch (options.creator.kind) {
    case PdfCreator::Kind::None: break;
    case PdfCreator::Kind::Automatic: m.creator = "Runel " + std::string(version::version().text); break;
    case PdfCreator::Kind::Custom: m.creator = options.creator.custom; break;
  }
  if (info.date.is_auto()) {
    if (options.timestamp) {
      m.creation_date = writer_date(options.timestamp->datetime);
      if (m.creation_date) {
        const PdfTimestamp& t = *options.timestamp;
        int8_t hours = t.utc ? 0 : std::clamp<int8_t>(t.hours, -23, 23);
        int8_t minutes = t.utc ? 0 : std::min<int8_t>(t.minutes, 59);
        m.creation_date->offset = std::pair{hours, minutes};
      }
    }
  } else if (const std::optional<Datetime>& date = info.date.custom_value()) {
    m.creation_date = writer_date(*date);
  }
  return m;
}

namespace {

// The export, drawing on `guess` if given. Where a page tags otherwise than the guess, nothing is
// made and `tracing` says so; made again with that `tracing`, the export knows which records it
// made in the first try.
SourceResult<std::vector<uint8_t>> convert_once(const PagedDocument& document, const PdfOptions& options,
                                                std::span<const std::pair<Location, SharedString>> extra,
                                                const LateLinkResolver* late_links, Sink* warnings,
                                                const std::shared_ptr<const TagTrace>& guess,
                                                Tracing& tracing) {
  pw::Document writer(writer_settings(options));
  ExportContext ec{document, options, {}, 0, {}, 0, {}, {}, {}, {}, warnings, late_links};

  size_t n = document.pages.size();
  for (size_t i = 0; i < n; ++i) {
    if (!options.page_ranges || options.page_ranges->includes_page_index(i))
      ec.page_map.emplace(i, i - ec.skipped_pages);
    else
      ++ec.skipped_pages;
  }
  if (tagged_output(options) && options.page_ranges)
    return Err(detached_error("cannot enable tagged PDF and export a page range"));

  std::vector<Kept> made_before = std::move(tracing.fresh);
  tracing = Tracing();
  // The bookmarks read only the document and the page map: they are made beside the pages.
  std::vector<pw::OutlineItem> outline;
  SourceResult<void> converted;
  for_each_index(2, [&](size_t k) {
    if (k == 0)
      converted = convert_pages(ec, writer, tracing, guess, made_before, extra);
    else
      outline = build_outline(ec);
  });
  RUNEL_TRY(std::move(converted));
  if (tracing.missed) return std::vector<uint8_t>();
  sweep_item_hashes();
  // Every page is drawn: the pool compresses them while the tag tree is resolved.
  writer.start_encoding();
  RUNEL_TRY(embed_attachments(ec, writer));
  // What follows reads the document's information and introspector, not its frames.
  if (options.drop_drawn_pages) {
    SharedVec<Page> pages = std::exchange(*options.drop_drawn_pages, SharedVec<Page>());
    // Their frames are hundreds of thousands of records: freed a page to a job, they are gone
    // before the tag tree comes in without holding up the export's thread.
    if (pages.is_unique()) {
      std::span<Page> each = pages.make_mut();
      for_each_index(each.size(), [&](size_t i) { each[i].frame = Frame(); });
    }
  }
  // Untagged, the tag tree has no nodes and the document's own language.
  std::optional<Locale> language;
  if (!document.info.locale.is_auto()) language = document.info.locale.custom_value();
  if (tracing.followed) {
    const TagTrace& trace = *tracing.followed;
    language = trace.structure->lang;
    writer.set_structure(trace.structure->records, kept_locations(trace.structure, trace.spans));
  } else if (ec.tagging) {
    TimingScope resolve("resolve tag tree");
    // Validating profiles read the tree itself.
    bool keep = ec.options.keep_pages && writer.settings().ua == 0 && writer.settings().pdfa == 11;
    std::vector<Content> pinned;
    std::optional<u128> key = keep ? tags::resolve_key(*ec.tagging, pinned) : std::nullopt;
    std::shared_ptr<const KeptStructure> kept;
    if (key) {
      std::optional<Diagnostics> failed;
      kept = structure_cache().call(*key, [&]() -> std::shared_ptr<const KeptStructure> {
        SourceResult<tags::ResolvedTree> resolved = tags::resolve_tag_tree(*ec.tagging);
        if (resolved.is_err()) {
          failed = std::move(resolved.error());
          return nullptr;
        }
        auto made = std::make_shared<KeptStructure>();
        made->records = pw::flatten_tag_tree(std::move(resolved.value().tree));
        made->lang = std::move(resolved.value().lang);
        made->located = std::move(resolved.value().located);
        made->pinned = std::move(pinned);
        return made;
      });
      if (failed) return Err(std::move(*failed));
    }
    if (kept) {
      language = kept->lang;
      std::vector<uint64_t> spans = group_spans(*ec.tagging);
      if (tracing.made) {
        tracing.made->structure = kept;
        tracing.made->spans = spans;
      }
      writer.set_structure(kept->records, kept_locations(kept, std::move(spans)));
    } else {
      // The node list comes in at once, megabytes of it: a one-shot export first gives back what
      // the pages' drawing freed, so that the two do not add up.
      if (!ec.options.keep_pages) memo::return_freed_pages_now();
      tags::ResolvedTree resolved = RUNEL_TRY(tags::resolve_tag_tree(*ec.tagging));
      language = std::move(resolved.lang);
      writer.set_tag_tree(std::move(resolved.tree));
    }
  }
  writer.set_outline(std::move(outline));
  writer.set_metadata(document_metadata(ec, language));

  // The tag tree is read no more: freeing its hundreds of thousands of records is the releasing
  // thread's work, not the export's.
  memo::release_later(memo::Dropped{std::move(ec.tagging)});
  TimingScope finish("finish export");
  auto finished = std::move(writer).finish();
  if (finished.is_err()) return Err(writer_error_diagnostics(finished.error(), ec));
  if (tracing.made && tracing.made->structure) {
    std::shared_ptr<const TagTrace> made = std::move(tracing.made);
    trace_cache().call(made->key, [&] { return made; });
    remember_trace(made);
  } else if (tracing.followed) {
    remember_trace(tracing.followed);
  }
  return finished.release_value();
}

}  // namespace

SourceResult<std::vector<uint8_t>> convert_document(const PagedDocument& document, const PdfOptions& options,
                                                    std::span<const std::pair<Location, SharedString>> extra,
                                                    const LateLinkResolver* late_links, Sink* warnings) {
  TimingScope scope("convert document");
  // Pages drawn on a guess that missed are kept pages, which never warn, and what they made goes
  // with its writer; their records stay for the export made again.
  Tracing tracing;
  std::shared_ptr<const TagTrace> guess = guessed_trace(options, late_links);
  SourceResult<std::vector<uint8_t>> made = convert_once(document, options, extra, late_links, warnings, guess, tracing);
  if (!tracing.missed) return made;
  return convert_once(document, options, extra, late_links, warnings, nullptr, tracing);
}

}  // namespace runel::pdf_export

namespace runel::runel_pdf {

PageCounts page_counts() {
  return {pdf_export::g_pages_walked.load(std::memory_order_relaxed),
          pdf_export::g_pages_kept.load(std::memory_order_relaxed)};
}

}  // namespace runel::runel_pdf
