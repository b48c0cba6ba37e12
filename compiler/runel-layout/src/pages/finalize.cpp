// Page finalisation: what depends on a page's place in the document, settled in document order.

#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "runel/layout/pages.h"

#include "kept_records.h"
#include "runel/memo/eviction.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

Abs sum_or_zero(Abs a, Abs b) {
  Abs sum = a + b;
  return std::isnan(sum.to_raw()) ? Abs::zero() : sum;
}

// A part of a page frame where the page places it: background, header, body, footer, foreground.
struct PagePart {
  Point pos;
  Frame frame;
};

uint64_t abs_bits(Abs v) { return std::bit_cast<uint64_t>(v.to_raw()); }

bool same_part(const PagePart& a, const PagePart& b) {
  auto same_abs = [](Abs x, Abs y) { return abs_bits(x) == abs_bits(y); };
  const Frame& f = a.frame;
  const Frame& g = b.frame;
  return same_abs(a.pos.x, b.pos.x) && same_abs(a.pos.y, b.pos.y) && f.shares_items_with(g) &&
         same_abs(f.width(), g.width()) && same_abs(f.height(), g.height()) && f.kind() == g.kind() &&
         f.baseline().has_value() == g.baseline().has_value() &&
         (!f.baseline() || same_abs(*f.baseline(), *g.baseline()));
}

// A page frame kept with the parts it was made of.
struct KeptFrame {
  Size size;
  // Held, so that their items are known by address.
  std::vector<PagePart> parts;
  Frame frame;
  mutable std::atomic<uint32_t> age{0};
  // Whether the frame holds page-counter updates, once a page of it was counted.
  static constexpr uint8_t kUnknown = 0, kNone = 1, kSome = 2;
  mutable std::atomic<uint8_t> updates{kUnknown};

  bool matches(Size other, const std::vector<PagePart>& others) const {
    if (abs_bits(size.x) != abs_bits(other.x) || abs_bits(size.y) != abs_bits(other.y)) return false;
    if (parts.size() != others.size()) return false;
    for (size_t i = 0; i < parts.size(); i++) {
      if (!same_part(parts[i], others[i])) return false;
    }
    return true;
  }
};

// The page frames of recent compiles by the parts they were made of: an edit leaves most pages
// made of the same kept parts, and such a page takes the frame made before, so that what keeps
// frames by their items (the introspector's walks, the export's page hashes) finds it again.
// Aged with the memo caches; hits and misses count pages. Never destroyed: it stays registered
// for eviction until the process ends.
KeptRecords<KeptFrame>& kept_page_frames() {
  static auto* const cache = new KeptRecords<KeptFrame>("page_frame");
  return *cache;
}

// The frame of the page of this size made of these parts, building it when none is kept; with the
// record that keeps it.
struct MadeFrame {
  Frame frame;
  std::shared_ptr<const KeptFrame> kept;
};
MadeFrame page_frame(Size size, std::vector<PagePart> parts) {
  // A compile with no next one makes every page anew each iteration and drops the kept ones
  // between them: keeping would only hold each page's parts beside its frame until then.
  if (memo::drops_stale()) {
    Frame frame = Frame::hard(size);
    size_t count = 0;
    for (const PagePart& part : parts) count = Frame::layer_after_push(count, part.frame);
    frame.reserve(count);
    for (PagePart& part : parts) frame.push_frame(part.pos, std::move(part.frame));
    return {std::move(frame), nullptr};
  }
  uint64_t mix = abs_bits(size.x) * 0x9E3779B97F4A7C15ull ^ abs_bits(size.y);
  for (const PagePart& part : parts) {
    for (uint64_t word : {reinterpret_cast<uintptr_t>(part.frame.items().data()), abs_bits(part.pos.x),
                          abs_bits(part.pos.y), abs_bits(part.frame.width()), abs_bits(part.frame.height())}) {
      mix = (mix ^ word) * 0x9E3779B97F4A7C15ull;
      mix ^= mix >> 29;
    }
  }
  KeptRecords<KeptFrame>& cache = kept_page_frames();
  if (auto kept = cache.find(mix, [&](const KeptFrame& k) { return k.matches(size, parts); })) {
    return {kept->frame, kept};
  }
  auto kept = std::make_shared<KeptFrame>();
  kept->size = size;
  kept->frame = Frame::hard(size);
  // Reserved, or the footer after the body would double the list.
  size_t count = 0;
  for (const PagePart& part : parts) count = Frame::layer_after_push(count, part.frame);
  kept->frame.reserve(count);
  for (PagePart& part : parts) kept->frame.push_frame(part.pos, part.frame);
  kept->parts = std::move(parts);
  MadeFrame out{kept->frame, kept};
  cache.keep(mix, std::move(kept));
  return out;
}

}  // namespace

SourceResult<Page> finalize_page(Engine& engine, ManualPageCounter& counter, std::vector<Tag>& tags, RunPage page) {
  // Left binding swaps on even pages, right binding on odd ones.
  bool swap = (static_cast<uint64_t>(page.binding) & 1) == (counter.physical.get() & 1);
  if (page.two_sided && swap) std::swap(page.margin.left, page.margin.right);
  if (page.bleed_two_sided && swap) std::swap(page.bleed.left, page.bleed.right);

  Size body = page.body.size();
  Size size(sum_or_zero(body.x, sum_or_zero(page.margin.left, page.margin.right)),
            sum_or_zero(body.y, sum_or_zero(page.margin.top, page.margin.bottom)));

  Point bleed_origin(-page.bleed.left, -page.bleed.top);
  std::vector<PagePart> parts;
  parts.reserve(5);
  if (page.background) parts.push_back({bleed_origin, std::move(*page.background)});
  if (page.header) parts.push_back({Point(page.margin.left, Abs::zero()), std::move(*page.header)});
  parts.push_back({Point(page.margin.left, page.margin.top), std::move(page.body)});
  if (page.footer) {
    Abs y = size.y - page.footer->height();
    parts.push_back({Point(page.margin.left, y), std::move(*page.footer)});
  }
  if (page.foreground) parts.push_back({bleed_origin, std::move(*page.foreground)});

  Frame frame;
  std::shared_ptr<const KeptFrame> kept;
  if (tags.empty()) {
    MadeFrame made = page_frame(size, std::move(parts));
    frame = std::move(made.frame);
    kept = std::move(made.kept);
  } else {
    frame = Frame::hard(size);
    size_t count = tags.size();
    for (const PagePart& part : parts) count = Frame::layer_after_push(count, part.frame);
    frame.reserve(count);
    for (Tag& tag : tags) frame.push(Point(), FrameItem{std::move(tag)});
    tags.clear();
    for (PagePart& part : parts) frame.push_frame(part.pos, std::move(part.frame));
  }

  // A kept frame that held no page-counter update holds none now: its items are shared, so
  // unchanged, and only the walk over them is saved.
  if (!kept || kept->updates.load(std::memory_order_acquire) != KeptFrame::kNone) {
    bool met = false;
    RUNEL_TRY(counter.visit(engine, frame, &met));
    if (kept) kept->updates.store(met ? KeptFrame::kSome : KeptFrame::kNone, std::memory_order_release);
  }
  uint64_t number = counter.logical;
  counter.step();
  return Page{std::move(frame), std::move(page.fill), page.fill_span, std::move(page.numbering),
              std::move(page.supplement), page.bleed, number};
}

}  // namespace runel
