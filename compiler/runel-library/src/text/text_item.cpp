/*
 * Stores runs of shaped glyphs in little memory and computes their width, box and hash.
 * `TextGlyphs` keeps its records spread out while it is edited and can then be packed as a palette
 * with one-byte names: `plan` chooses the form, and `compact` or `place` writes it. `GlyphSpans`
 * holds a lone stretch inline, and `RunExtras` allocates only for a run with a stroke, offsets or
 * exact advances. `TextItem` keeps advances in whole font units until one does not fit, then moves
 * them all to an exact list. Blocks passed to `place` stay the caller's to free.
 */
#include "runel/library/text/text_item.h"

#include <bit>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "runel/memo/cache.h"
#include "runel/utils/fatal.h"

namespace runel {

// `TextItem::hash` writes glyph and offset records whole: a padding byte would make equal items
// hash apart.
static_assert(sizeof(TextGlyph) == sizeof(int16_t) + sizeof(uint16_t) + sizeof(TextGlyph::Range));
static_assert(sizeof(TextGlyphs::Packed) == sizeof(int16_t) + sizeof(uint16_t));
static_assert(sizeof(TextGlyph::Range) == 2 * sizeof(uint16_t));
static_assert(sizeof(GlyphOffsets) == 3 * sizeof(Em));
static_assert(sizeof(GlyphSpan) == sizeof(uint32_t) + sizeof(int32_t) + sizeof(Span));

namespace {

// Font units at `size`: 0 where the product is not finite.
Abs units_at(double units, double units_per_em, Abs size) { return Em(units / units_per_em).at(size); }

}  // namespace


// Ranges lie directly behind the records in one block allocated as `Packed`, so both types must
// have the same alignment. Both are also 4 bytes, which lets block sizes be counted in words.
static_assert(alignof(TextGlyphs::Packed) == alignof(TextGlyph::Range));

// A compact list is copied as it is and stays compact. A spread one is copied at its size, without
// the spare capacity.
TextGlyphs::TextGlyphs(const TextGlyphs& other) {
  if (other.m_size == 0) return;
  if (other.has_palette()) {
    const size_t words = other.block_words();
    m_data = std::allocator<Packed>().allocate(words);
    std::memcpy(static_cast<void*>(m_data), other.m_data, words * sizeof(Packed));
    m_size = other.m_size;
    // The copy owns its block even if the source's was placed; with the flag kept, `release` would
    // not free it.
    m_cap = other.m_cap & ~kPlaced;
    return;
  }
  // `m_size` is still 0, so `regrow` only allocates; the records are copied next and the size is
  // set last.
  regrow(other.m_size, other.has_ranges());
  std::copy_n(other.m_data, other.m_size, m_data);
  if (other.has_ranges()) std::copy_n(other.range_data(), other.m_size, range_data());
  m_size = other.m_size;
}

// Leaves `m_size` alone, so a caller that does not install a new block must see to it. The block's
// size is worked out before `m_cap`, which holds the flags, is cleared.
void TextGlyphs::release() {
  if (m_data == nullptr) return;
  if ((m_cap & kPlaced) == 0) std::allocator<Packed>().deallocate(m_data, block_words());
  m_data = nullptr;
  m_cap = 0;
}

// Moves the list into an owned, spread-out block with room for `cap` glyphs, and for their ranges
// if asked. It reads through `packed_at` and `range_of`, so the old block may have any form.
void TextGlyphs::regrow(size_t cap, bool ranges) {
  cap = std::max(cap, size_t{m_size});
  // The capacity shares its word with the flag. No run comes near (its text alone would take
  // gigabytes), and a capacity run into the flag would free its block at the wrong size.
  if (cap > kCapMask) fatal("internal error: a glyph list of more than 2^29 glyphs");
  // One word for each record and one for each range: a capacity of 8 with ranges takes 16 words,
  // and the ranges start at word 8, not behind the last glyph in use.
  Packed* grown = std::allocator<Packed>().allocate(cap * (ranges ? 2 : 1));
  for (size_t i = 0; i < m_size; i++) grown[i] = packed_at(i);
  auto* grown_ranges = reinterpret_cast<TextGlyph::Range*>(grown + cap);
  if (ranges) {
    for (size_t i = 0; i < m_size; i++) grown_ranges[i] = range_of(i);
  }
  // Not earlier, because the loops above still read the old block.
  release();
  m_data = grown;
  // The palette, starts and placed flags are dropped on purpose: the new block is spread out and
  // owned.
  m_cap = static_cast<uint32_t>(cap) | (ranges ? kRanges : 0);
}

// Spreads first, since only a spread list can be indexed as records. Ranges are stored only once
// some glyph's range differs from the one its index implies; the first such glyph makes `regrow`
// write them for the whole list.
void TextGlyphs::set(size_t i, const TextGlyph& glyph) {
  spread();
  if (!has_ranges() && !(glyph.range == in_order_range(i))) regrow(capacity(), true);
  m_data[i] = Packed{.advance = glyph.advance, .id = glyph.id};
  if (has_ranges()) range_data()[i] = glyph.range;
}

// A compact list is full (its capacity is its size): the growth spreads it out.
void TextGlyphs::push_back(const TextGlyph& glyph) {
  const bool ranges = has_ranges() || !(glyph.range == in_order_range(m_size));
  // Capacity goes 4, 8, 16 and so on. If there is room but this is the first glyph to need a
  // range, the block is rebuilt at the same capacity with the range half added.
  if (m_size == capacity())
    regrow(m_size < 4 ? 4 : 2 * size_t{m_size}, ranges);
  else if (ranges && !has_ranges())
    regrow(capacity(), true);
  m_data[m_size] = Packed{.advance = glyph.advance, .id = glyph.id};
  if (ranges) range_data()[m_size] = glyph.range;
  m_size++;
}

// Works out the smallest form without changing the list. A compact block is a count word, the
// palette, a one-byte name for each glyph, then starts or ranges if kept. For 100 glyphs with 10
// distinct records and no ranges that is 1 + 10 + 25 = 36 words against 100. The list must not
// change before the plan is written.
void TextGlyphs::plan(Plan& plan) const {
  plan.compact = false;
  plan.count = 0;
  plan.starts = false;
  const bool ranges = has_ranges();
  const size_t spread_words = m_size * (ranges ? 2 : 1);
  // The size of the form the list has now, which stands if the function returns early.
  plan.words = has_palette() ? block_words() : spread_words;
  // A short list gains nothing; past 255 distinct records a byte cannot name them, and a longer
  // line than the names' room here is left as it is.
  if (has_palette() || m_size < 8 || m_size > plan.names.size()) return;
  constexpr size_t kSlots = 512;
  constexpr uint8_t kFree = 0xFF;
  // Left uninitialised: an entry is read only where `slot_names` shows its slot as taken.
  std::array<uint32_t, kSlots> words;
  std::array<uint8_t, kSlots> slot_names;
  slot_names.fill(kFree);
  bool starts = ranges;
  // When every range ends where the next one starts, the starts and the last end say it all:
  // {0,1}, {1,3}, {3,4} can be kept as 0, 1, 3, 4.
  for (size_t i = 0; starts && i + 1 < m_size; i++) starts = range_data()[i].end == range_data()[i + 1].start;
  size_t count = 0;
  for (size_t i = 0; i < m_size; i++) {
    // Advance and id together make the key, so a glyph with two different advances takes two
    // palette entries.
    const auto word = std::bit_cast<uint32_t>(m_data[i]);
    // The top nine bits of the product pick one of the 512 slots. On a collision the search moves
    // to the next slot, and it ends because the names can never fill the table.
    size_t slot = (word * 0x9E3779B1u) >> (32 - 9);
    while (slot_names[slot] != kFree && words[slot] != word) slot = (slot + 1) % kSlots;
    if (slot_names[slot] == kFree) {
      // Gives up as soon as the palette is full or one more entry would make the compact form no
      // smaller than the spread one. `plan.compact` is still false then.
      if (count == plan.palette.size() || compact_words(m_size, count + 1, ranges, starts) >= spread_words) return;
      words[slot] = word;
      slot_names[slot] = static_cast<uint8_t>(count);
      plan.palette[count++] = m_data[i];
    }
    plan.names[i] = slot_names[slot];
  }
  plan.compact = true;
  plan.count = count;
  plan.starts = starts;
  plan.words = compact_words(m_size, count, ranges, starts);
}

// `block` needs room for `plan.words` words, and `plan` must have been made from this list as it
// is now.
void TextGlyphs::write_planned(const Plan& plan, Packed* block) const {
  if (!plan.compact) {
    if (has_palette()) {
      std::memcpy(static_cast<void*>(block), m_data, plan.words * sizeof(Packed));
      return;
    }
    // Drops the spare capacity: the ranges go right behind the last glyph, so the new block's
    // capacity has to be recorded as its size.
    std::copy_n(m_data, m_size, block);
    if (has_ranges()) std::copy_n(range_data(), m_size, reinterpret_cast<TextGlyph::Range*>(block + m_size));
    return;
  }
  const size_t count = plan.count;
  block[0] = Packed{.advance = 0, .id = static_cast<uint16_t>(count)};
  std::copy_n(plan.palette.data(), count, block + 1);
  auto* names_out = reinterpret_cast<uint8_t*>(block + 1 + count);
  std::copy_n(plan.names.data(), m_size, names_out);
  if (plan.starts) {
    // An odd number of names is followed by one unused byte, since the 16-bit values after them
    // need an even address: 9 names take 10 bytes.
    auto* starts_out = reinterpret_cast<uint16_t*>(names_out + m_size + (m_size & 1));
    for (size_t i = 0; i < m_size; i++) starts_out[i] = range_data()[i].start;
    starts_out[m_size] = range_data()[m_size - 1].end;
  } else if (has_ranges()) {
    auto* ranges_out = reinterpret_cast<TextGlyph::Range*>(names_out + m_size + (m_size & 1));
    std::copy_n(range_data(), m_size, ranges_out);
  }
}

void TextGlyphs::compact() {
  Plan plan;
  this->plan(plan);
  if (!plan.compact) return;
  Packed* block = std::allocator<Packed>().allocate(plan.words);
  write_planned(plan, block);
  // Read before `release`, which clears the flags that `has_ranges` depends on.
  const uint32_t size = m_size;
  const bool ranges = has_ranges();
  release();
  m_data = block;
  m_size = size;
  // The capacity is set to the size, so the next `push_back` finds the list full and spreads it
  // out again.
  m_cap = size | kPalette | (ranges ? kRanges : 0) | (plan.starts ? kStarts : 0);
}

// Moves the list into memory that the caller provides, which needs room for `plan.words` words and
// must outlive its use here. An empty list takes none of it.
void TextGlyphs::place(const Plan& plan, void* at) {
  if (m_size == 0) {
    release();
    return;
  }
  auto* block = static_cast<Packed*>(at);
  write_planned(plan, block);
  const uint32_t size = m_size;
  const bool ranges = has_ranges();
  // If the plan is not compact the block was copied in its present form, so its form flags carry
  // over.
  const uint32_t form = plan.compact ? kPalette | (plan.starts ? kStarts : 0) : m_cap & (kPalette | kStarts);
  release();
  m_data = block;
  m_size = size;
  m_cap = size | form | (ranges ? kRanges : 0) | kPlaced;
}

void TextGlyphs::append(const TextGlyph* from, size_t count) {
  reserve(m_size + count);
  for (size_t i = 0; i < count; i++) push_back(from[i]);
}

void TextGlyphs::assign(size_t count, const TextGlyph& glyph) {
  clear();
  reserve(count);
  for (size_t i = 0; i < count; i++) push_back(glyph);
}

// Compares glyph by glyph, so a compact list equals a spread one with the same glyphs.
bool operator==(const TextGlyphs& a, const TextGlyphs& b) {
  if (a.m_size != b.m_size) return false;
  for (size_t i = 0; i < a.m_size; i++) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

void RunFill::destroy(Block* block) { delete block; }

RunFill::RunFill(Paint paint) {
  // A run's fill is nearly always the one of the run before it on the same thread.
  thread_local CountedPtr<Block, &RunFill::destroy> last;
  // A run with the same paint shares the block; another paint puts a new block in `last`, while
  // runs that hold the old one keep it alive.
  if (!last || !(last.get()->paint == paint)) last = CountedPtr<Block, &RunFill::destroy>(new Block{{}, std::move(paint)});
  m_block = last;
}

const RunStroke& RunExtras::no_stroke() {
  static const RunStroke none;
  return none;
}

RunExtras::Block& RunExtras::block() {
  if (!m_block) m_block = std::make_unique<Block>();
  return *m_block;
}

// Called after each of the setters below, so that clearing the last extra frees the block.
void RunExtras::drop_if_empty() {
  if (m_block && !m_block->stroke && m_block->offsets.empty() && m_block->exact_advances.empty()) m_block.reset();
}

void RunExtras::set_stroke(RunStroke stroke) {
  // Clearing what was never set must not allocate a block. The other setters do the same.
  if (!stroke && !m_block) return;
  block().stroke = std::move(stroke);
  drop_if_empty();
}

void RunExtras::set_offsets(std::vector<GlyphOffsets> offsets) {
  if (offsets.empty() && !m_block) return;
  block().offsets = std::move(offsets);
  drop_if_empty();
}

void RunExtras::set_exact_advances(std::vector<Em> advances) {
  if (advances.empty() && !m_block) return;
  block().exact_advances = std::move(advances);
  drop_if_empty();
}

GlyphSpans::GlyphSpans(std::initializer_list<GlyphSpan> list) { assign(list.begin(), list.size()); }

GlyphSpans::GlyphSpans(const std::vector<GlyphSpan>& list) { assign(list.data(), list.size()); }

GlyphSpans::GlyphSpans(const GlyphSpans& other) { assign(other.data(), other.size()); }

GlyphSpans::GlyphSpans(GlyphSpans&& other) noexcept { take(other); }

GlyphSpans& GlyphSpans::operator=(const GlyphSpans& other) {
  // Without this check `release` would free the array about to be copied.
  if (this == &other) return *this;
  release();
  assign(other.data(), other.size());
  return *this;
}

GlyphSpans& GlyphSpans::operator=(GlyphSpans&& other) noexcept {
  if (this == &other) return *this;
  release();
  take(other);
  return *this;
}

// Does not free what this value held, so callers release first. Emptying `other` leaves the array
// with one owner.
void GlyphSpans::take(GlyphSpans& other) noexcept {
  m_store = other.m_store;
  other.hold_many(0, 0, nullptr);
}

// An inline stretch and a placed array are not freed here; an empty value holds null, which
// `delete[]` accepts.
void GlyphSpans::release() {
  if (!holds_one() && !placed()) delete[] m_store.many.data;
  hold_many(0, 0, nullptr);
}

// Into an empty value: at its size, inline for one.
void GlyphSpans::assign(const GlyphSpan* from, size_t count) {
  if (count == 0) return;
  // A start with the `kMany` bit set cannot be held inline, so even a lone stretch then goes into
  // an array.
  if (count == 1 && (from[0].start & kMany) == 0) {
    hold_one(from[0]);
    return;
  }
  grow_to(static_cast<uint32_t>(count));
  std::copy(from, from + count, m_store.many.data);
  m_store.many.size = static_cast<int32_t>(count);
}

void GlyphSpans::clear() { release(); }

// With nothing to place, an inline stretch stays as it is and any other value is emptied.
// Otherwise the stretches are copied before the old array is released, and `kPlaced` marks the new
// one as not owned.
void GlyphSpans::place(void* at) {
  const size_t count = placed_bytes() / sizeof(GlyphSpan);
  if (count == 0) {
    if (!holds_one()) release();
    return;
  }
  auto* placed = static_cast<GlyphSpan*>(at);
  std::uninitialized_copy_n(m_store.many.data, count, placed);
  release();
  hold_many(kPlaced | static_cast<uint32_t>(count), count, placed);
}

// Starts a stretch only where span or offset changes: glyphs 0 to 4 from one place and 5 to 7 from
// another leave stretches at 0 and 5. Indices must come in rising order, as the search in
// `stretch_of_searching` needs sorted starts.
void GlyphSpans::note(size_t index, Span span, int32_t offset) {
  if (!empty() && back().span == span && back().offset == offset) return;
  push_back(GlyphSpan{.start = static_cast<uint32_t>(index), .offset = offset, .span = span});
}

// Moves the stretches into an array of `cap`.
void GlyphSpans::grow_to(uint32_t cap) {
  // Read before `release` resets it to 0.
  size_t count = size();
  auto* grown = new GlyphSpan[cap];
  std::copy(data(), data() + count, grown);
  release();
  hold_many(cap, count, grown);
}

// The first stretch is held inline; the second moves both into an array of 4, which doubles when
// full.
void GlyphSpans::push_back(const GlyphSpan& stretch) {
  if (empty() && cap() == 0 && (stretch.start & kMany) == 0) {
    hold_one(stretch);
    return;
  }
  size_t count = size();
  if (holds_one() || count == cap()) grow_to(count < 2 ? 4 : static_cast<uint32_t>(2 * count));
  m_store.many.data[m_store.many.size++] = stretch;
}

bool operator==(const GlyphSpans& a, const GlyphSpans& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// Finds the last stretch that starts at or before `i`: with starts 0 and 5, glyph 4 gets the first
// and glyph 5 the second. Null if `i` lies before them all.
const GlyphSpan* TextItem::stretch_of_searching(size_t i) const {
  auto after = std::upper_bound(spans.begin(), spans.end(), i,
                                [](size_t at, const GlyphSpan& stretch) { return at < stretch.start; });
  return after == spans.begin() ? nullptr : std::prev(after);
}

// Keeps a pointer into the item's exact advances, so it must not be used after they change.
TextItem::Advances::Advances(const TextItem& item)
    : m_glyphs(item.glyphs),
      m_exact(item.exact_advances().data()),
      m_exact_count(item.exact_advances().size()),
      m_units_per_em(item.font.metrics().units_per_em) {}

std::optional<int16_t> TextItem::whole_units(Em advance, double units_per_em) {
  const double units = std::nearbyint(advance.get() * units_per_em);
  // Written as a negation so that NaN is refused along with values out of range.
  if (!(std::abs(units) <= std::numeric_limits<int16_t>::max())) return std::nullopt;
  const auto whole = static_cast<int16_t>(units);
  // Bit for bit, so that a negative zero or a fraction of a unit stays exact.
  if (std::bit_cast<uint64_t>(from_units(whole, units_per_em).get()) != std::bit_cast<uint64_t>(advance.get()))
    return std::nullopt;
  return whole;
}

namespace {

// Moves the advances of the records past `exact`'s end into it: every record's the first time.
void keep_exact(TextGlyphs& glyphs, std::vector<Em>& exact, double units_per_em) {
  exact.reserve(glyphs.capacity());
  for (size_t k = exact.size(); k < glyphs.size(); k++) {
    exact.push_back(TextItem::from_units(glyphs.advance_of(k), units_per_em));
    // Zeroed as in `append_glyph`, so that items built either way have the same records.
    glyphs.set_advance(k, 0);
  }
}

}  // namespace

void TextItem::append_glyph(TextGlyphs& glyphs, std::vector<Em>& exact, TextGlyph glyph, Em advance,
                            const FontInstance& font) {
  const double units_per_em = font.metrics().units_per_em;
  std::optional<int16_t> whole = exact.empty() ? whole_units(advance, units_per_em) : std::nullopt;
  glyph.advance = whole.value_or(0);
  // Once `exact` has an entry every later advance goes there, whole or not, which keeps one entry
  // per glyph. `keep_exact` runs before the new glyph is added and so converts only the earlier
  // ones.
  if (!whole) {
    if (exact.empty()) keep_exact(glyphs, exact, units_per_em);
    exact.push_back(advance);
  }
  glyphs.push_back(glyph);
}

void TextItem::set_advance(size_t i, Em advance) {
  const double units_per_em = font.metrics().units_per_em;
  if (exact_advances().empty()) {
    if (std::optional<int16_t> whole = whole_units(advance, units_per_em)) {
      glyphs.set_advance(i, *whole);
      return;
    }
  }
  // The first time, every glyph's advance moves over; later, those of the glyphs added since.
  if (exact_advances().size() < glyphs.size()) {
    // A copy, because the span returned by `exact_advances` points into the list that is about to
    // be replaced.
    std::vector<Em> exact(exact_advances().begin(), exact_advances().end());
    keep_exact(glyphs, exact, units_per_em);
    set_exact_advances(std::move(exact));
  }
  extras.set_exact_advance(i, advance);
}

// Adds up in ems and applies the size once at the end. An item without glyphs has width 0.
Abs TextItem::width() const {
  Em sum;
  Advances advance = advances();
  for (size_t i = 0; i < glyphs.size(); i++) sum += advance[i];
  return sum.at(size);
}

namespace {

// Keyed by the whole item's hash and untracked: equal items share one trace of their outlines.
memo::Cache<TextItem::Rect>& bbox_cache() {
  static auto* cache = new memo::Cache<TextItem::Rect>("text_item_bbox");
  return *cache;
}

TextItem::Rect outline_box(const TextItem& item) {
  const Abs size = item.size;
  const FontInstance& font = item.font;
  // Starting from infinities lets the first outline set all four bounds.
  const double inf = std::numeric_limits<double>::infinity();
  double min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  double upem = font.metrics().units_per_em;
  Abs pen_x, pen_y;
  TextItem::Advances advance = item.advances();
  for (size_t i = 0; i < item.glyphs.size(); i++) {
    const TextGlyph& glyph = item.glyphs[i];
    const GlyphOffsets shift = item.offsets_of(i);
    // A glyph without an outline (a space) has an empty box and adds nothing.
    if (std::optional<GlyphExtents> extents = font.outline_extents(glyph.id)) {
      const GlyphExtents& box = *extents;
      Abs left = units_at(box.x_bearing, upem, size);
      Abs right = units_at(box.x_bearing + box.width, upem, size);
      Abs bottom = units_at(box.y_bearing + box.height, upem, size);
      Abs top = units_at(box.y_bearing, upem, size);
      // Offsets shift this glyph alone; the advances at the end of the loop move the pen for those
      // that follow.
      Abs x = pen_x + shift.x_offset.at(size);
      Abs y = pen_y + shift.y_offset.at(size);
      // Both sides enter both bounds, so a negative width or height in the extents does no harm.
      min_x = std::min({min_x, (x + left).to_raw(), (x + right).to_raw()});
      max_x = std::max({max_x, (x + left).to_raw(), (x + right).to_raw()});
      min_y = std::min({min_y, (y + bottom).to_raw(), (y + top).to_raw()});
      max_y = std::max({max_y, (y + bottom).to_raw(), (y + top).to_raw()});
    }
    pen_x += advance[i].at(size);
    pen_y += shift.y_advance.at(size);
  }
  // The sign of y is turned for the result: outlines from -2 to 7 give the first point y = 2 and
  // the second y = -7, so the first y is the larger.
  return TextItem::Rect{Point(Abs::raw(min_x), Abs::raw(-min_y)), Point(Abs::raw(max_x), Abs::raw(-max_y))};
}

}  // namespace

std::vector<GlyphOffsets> kept_offsets(std::vector<GlyphOffsets> offsets) {
  // Compares bits, so a negative zero counts as an offset and the list is kept.
  auto zero = [](Em em) { return std::bit_cast<uint64_t>(em.get()) == 0; };
  bool any = std::any_of(offsets.begin(), offsets.end(), [&](const GlyphOffsets& glyph) {
    return !zero(glyph.x_offset) || !zero(glyph.y_advance) || !zero(glyph.y_offset);
  });
  if (!any) return {};
  return offsets;
}

TextItem::Rect TextItem::bbox() const {
  // The cache knows an item by its hash alone, so `hash` must cover whatever `outline_box` reads:
  // font, size, glyphs, offsets and exact advances.
  return bbox_cache().call(hash128(*this), [&] { return outline_box(*this); });
}

void TextItem::hash(StableHasher& h) const {
  font.hash(h);
  h.write_u64(std::bit_cast<uint64_t>(size.to_raw()));
  fill.hash(h);
  const RunStroke& run_stroke = stroke();
  // Optional parts are preceded by a flag and lists by their length, so that neighbouring fields
  // cannot run into each other.
  h.write_usize(run_stroke ? 1 : 0);
  if (run_stroke) run_stroke->hash(h);
  h.write_length_prefix(lang.bytes.size());
  h.write(lang.bytes.data(), lang.bytes.size());
  h.write_u8(lang.len);
  h.write_usize(region ? 1 : 0);
  if (region) {
    h.write_length_prefix(region->bytes.size());
    h.write(region->bytes.data(), region->bytes.size());
  }
  h.write_str(text.view());
  // The records as they lie in memory, in one write each: without padding, their bytes are the
  // fields' own words, and a line of glyphs costs a few rounds per glyph rather than a write per field.
  h.write_length_prefix(glyphs.size());
  if (const TextGlyphs::Packed* packed = glyphs.packed()) {
    h.write(packed, glyphs.size() * sizeof(TextGlyphs::Packed));
  } else {
    // Spread out as they would lie, so that a compact list hashes like its records.
    const TextGlyphs::Reader records(glyphs);
    std::array<TextGlyphs::Packed, 64> chunk;
    for (size_t i = 0; i < glyphs.size(); i += chunk.size()) {
      const size_t n = std::min(chunk.size(), glyphs.size() - i);
      for (size_t k = 0; k < n; k++) chunk[k] = records.packed(i + k);
      h.write(chunk.data(), n * sizeof(TextGlyphs::Packed));
    }
  }
  // Clusters kept apart only where some glyph is out of order, so that equal lists hash alike.
  const TextGlyphs::Reader clusters(glyphs);
  // A list may keep ranges that are all in order again after an edit; it then hashes like one that
  // never kept any. Without kept ranges the loop does not run.
  bool in_order = true;
  for (size_t i = 0; glyphs.keeps_ranges() && in_order && i < glyphs.size(); i++)
    in_order = clusters.range(i) == TextGlyphs::in_order_range(i);
  h.write_u8(in_order ? 0 : 1);
  std::array<TextGlyph::Range, 64> range_chunk;
  for (size_t i = 0; !in_order && i < glyphs.size(); i += range_chunk.size()) {
    const size_t n = std::min(range_chunk.size(), glyphs.size() - i);
    for (size_t k = 0; k < n; k++) range_chunk[k] = clusters.range(i + k);
    h.write(range_chunk.data(), n * sizeof(TextGlyph::Range));
  }
  const std::span<const GlyphOffsets> glyph_offsets = offsets();
  h.write_length_prefix(glyph_offsets.size());
  h.write(glyph_offsets.data(), glyph_offsets.size() * sizeof(GlyphOffsets));
  h.write_length_prefix(spans.size());
  h.write(spans.data(), spans.size() * sizeof(GlyphSpan));
  const std::span<const Em> exact = exact_advances();
  h.write_length_prefix(exact.size());
  h.write(exact.data(), exact.size() * sizeof(Em));
}

}  // namespace runel
