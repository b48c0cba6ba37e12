#include "runel/library/layout/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>

#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel/utils/fatal.h"

namespace runel {

// Every laid-out page holds these by the thousand: a change that grows them is meant, not found.
static_assert(sizeof(Frame) <= 48);
static_assert(sizeof(FrameItem) == 8);
static_assert(sizeof(FrameEntry) == 24);
// The header in front of a list's entries, in the same block.
static_assert(sizeof(FrameItems) == 48 && alignof(FrameItems) == 16);
// With its count a group takes 104 bytes, where it took 184: one per frame of more than a few items.
static_assert(sizeof(GroupItem) <= 96);
static_assert(sizeof(GroupTransform) == sizeof(void*) && sizeof(GroupParentSlot) == sizeof(void*));
static_assert(offsetof(FrameItems, tail) == 40);

namespace {

// A payload's block: room for its count, then the payload, whose address the item keeps; the count
// is the word just before it.
template <class T>
constexpr size_t kHeadBytes = alignof(T) > sizeof(RefCount) ? alignof(T) : sizeof(RefCount);

template <class T, class... Args>
uintptr_t new_payload(FrameItem::Kind kind, Args&&... args) {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && sizeof(RefCount) == 8);
  char* block = static_cast<char*>(::operator new(kHeadBytes<T> + sizeof(T)));
  T* payload = new (block + kHeadBytes<T>) T(std::forward<Args>(args)...);
  new (block + kHeadBytes<T> - sizeof(RefCount)) RefCount();
  return reinterpret_cast<uintptr_t>(payload) | (static_cast<uintptr_t>(kind) + 1);
}

template <class T>
void free_payload(uintptr_t bits) {
  T* payload = reinterpret_cast<T*>(bits & ~uintptr_t{7});
  payload->~T();
  char* block = reinterpret_cast<char*>(payload) - kHeadBytes<T>;
  ::operator delete(static_cast<void*>(block), kHeadBytes<T> + sizeof(T));
}

// A run's block holds its glyph records and source stretches behind the run, compact where that
// pays: one block per run, where the run, its records and its stretches took three.
uintptr_t new_run_payload(TextItem&& text) {
  static_assert(kHeadBytes<TextItem> == sizeof(RefCount) && sizeof(TextItem) % 8 == 0);
  // Kept per thread: its records would be cleared on every run.
  thread_local TextGlyphs::Plan plan;
  text.glyphs.plan(plan);
  const size_t glyph_bytes = TextGlyphs::placed_bytes(plan);
  const size_t span_bytes = text.spans.placed_bytes();
  char* block = static_cast<char*>(::operator new(sizeof(RefCount) + sizeof(TextItem) + glyph_bytes + span_bytes));
  auto* payload = new (block + sizeof(RefCount)) TextItem(std::move(text));
  new (block) RefCount();
  char* tail = reinterpret_cast<char*>(payload + 1);
  payload->glyphs.place(plan, tail);
  payload->spans.place(tail + glyph_bytes);
  return reinterpret_cast<uintptr_t>(payload) | (static_cast<uintptr_t>(FrameItem::Kind::Text) + 1);
}

// Its size follows from the records, but a block freed unsized needs no walk over them.
void free_run_payload(uintptr_t bits) {
  auto* payload = reinterpret_cast<TextItem*>(bits & ~uintptr_t{7});
  payload->~TextItem();
  ::operator delete(static_cast<void*>(reinterpret_cast<char*>(payload) - sizeof(RefCount)));
}

}  // namespace

// Tags keep the low bits of their address clear for the kind.
static_assert(alignof(Tag::Start) >= 8 && alignof(Tag::End) >= 8);

GroupTransform& GroupTransform::operator=(const Transform& transform) {
  // Only the exact identity goes without a block: any other, a negative zero too, is kept as given.
  static_assert(sizeof(Transform) == 6 * sizeof(double));
  const Transform identity = Transform::identity();
  if (std::memcmp(&transform, &identity, sizeof(Transform)) == 0) {
    m_value.reset();
  } else {
    m_value = std::make_unique<const Transform>(transform);
  }
  return *this;
}

FrameItem FrameItem::group(GroupItem g) {
  FrameItem item;
  item.m_bits = new_payload<GroupItem>(Kind::Group, std::move(g));
  return item;
}
FrameItem::FrameItem(TextItem&& text) : m_bits(new_run_payload(std::move(text))) {}
FrameItem::FrameItem(const TextItem& text) : m_bits(new_run_payload(TextItem(text))) {}
FrameItem::FrameItem(Shape&& shape) : m_bits(new_payload<Shape>(Kind::Shape, std::move(shape))) {}
FrameItem::FrameItem(const Shape& shape) : m_bits(new_payload<Shape>(Kind::Shape, shape)) {}
FrameItem::FrameItem(ImageItem image) : m_bits(new_payload<ImageItem>(Kind::Image, std::move(image))) {}
FrameItem::FrameItem(LinkItem link) : m_bits(new_payload<LinkItem>(Kind::Link, std::move(link))) {}

void FrameItem::destroy(uintptr_t bits) {
  switch (low(bits)) {
    case 0: Tag::destroy(reinterpret_cast<const Tag::Head*>(bits)); break;
    case 1: free_payload<GroupItem>(bits); break;
    case 2: free_run_payload(bits); break;
    case 3: free_payload<Shape>(bits); break;
    case 4: free_payload<ImageItem>(bits); break;
    case 5: free_payload<LinkItem>(bits); break;
    default: break;
  }
}

GroupItem& FrameItem::group_mut() {
  if (kind() != Kind::Group || (m_bits & ~kKindBits) == 0) fatal("internal error: a change of a group that is not one");
  if (!is_unique()) *this = group(*as_group());
  return *const_cast<GroupItem*>(as_group());
}

namespace {

size_t items_block_bytes(size_t cap) {
  return std::max(sizeof(FrameItems), offsetof(FrameItems, tail) + cap * sizeof(FrameEntry));
}

// An empty record with room for `cap` entries.
FrameItems* new_items(size_t cap) {
  // The count is 32 bits: past it the list would wrap, which no page reaches.
  if (cap > UINT32_MAX) fatal("internal error: a frame of more than 2^32 items");
  void* block = ::operator new(items_block_bytes(cap));
  auto* items = new (block) FrameItems();
  items->cap = static_cast<uint32_t>(cap);
  return items;
}

// Frees the block of a record whose entries are already gone.
void free_items(FrameItems* items) {
  size_t bytes = items_block_bytes(items->cap);
  items->~FrameItems();
  ::operator delete(static_cast<void*>(items), bytes);
}

// A record with room for `cap` entries holding `items`' entries, moved when `move` and copied
// otherwise, with its hash and its set of starting kinds.
FrameItems* copy_items(FrameItems& items, size_t cap, bool move) {
  FrameItems* fresh = new_items(cap);
  FrameEntry* to = fresh->entries();
  if (move) {
    for (FrameEntry& entry : items.list()) new (to++) FrameEntry(std::move(entry));
  } else {
    for (const FrameEntry& entry : items.list()) new (to++) FrameEntry(entry);
  }
  fresh->size = items.size;
  fresh->hash = items.hash;
  fresh->starts.store(items.starts.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return fresh;
}

void destroy_entries(FrameItems& items) {
  for (FrameEntry& entry : items.list()) entry.~FrameEntry();
  items.size = 0;
}

// What a vector of `size` and `cap` would grow to for `extra` more.
size_t grown_cap(size_t size, size_t cap, size_t extra) {
  if (size + extra <= cap) return cap;
  return std::max(size + extra, size + std::max(size, extra));
}

}  // namespace

void Frame::destroy(FrameItems* items) {
  // Lists that only this one reaches are moved out of their groups onto a list of pending lists
  // and released from there, each finding its own nested lists already taken.
  std::vector<FrameItems*> pending;
  FrameItems* next = items;
  while (next != nullptr) {
    for (FrameEntry& entry : next->list()) {
      if (entry.second.as_group() == nullptr || !entry.second.is_unique()) continue;
      FrameItems*& nested = const_cast<GroupItem*>(entry.second.as_group())->frame.m_items;
      if (nested != nullptr && nested->refs.get() == 1) pending.push_back(std::exchange(nested, nullptr));
    }
    destroy_entries(*next);
    free_items(next);
    next = nullptr;
    if (!pending.empty()) {
      next = pending.back();
      pending.pop_back();
    }
  }
}

Frame Frame::new_(Size size, FrameKind kind) {
  if (!size.x.is_finite() || !size.y.is_finite()) fatal("assertion failed: size.is_finite()");
  Frame frame;
  frame.m_size = size;
  frame.m_kind = kind;
  return frame;
}

bool Frame::is_empty() const { return m_items == nullptr || m_items->size == 0; }
size_t Frame::layer() const { return m_items != nullptr ? m_items->size : 0; }
std::span<const FrameEntry> Frame::items() const {
  return m_items != nullptr ? m_items->list() : std::span<const FrameEntry>();
}

FrameItems& Frame::make_mut(size_t extra) {
  // Only the owner mutates; a count of one means nobody else can see the record.
  if (m_items == nullptr) {
    m_items = new_items(extra);
  } else if (m_items->refs.get() != 1) {
    // A copy takes what it holds, as a vector's copy does, then grows as a vector grows.
    FrameItems* fresh = copy_items(*m_items, grown_cap(m_items->size, m_items->size, extra), false);
    release(std::exchange(m_items, fresh));
  } else if (m_items->size + extra > m_items->cap) {
    FrameItems* fresh = copy_items(*m_items, grown_cap(m_items->size, m_items->cap, extra), true);
    destroy_entries(*m_items);
    free_items(std::exchange(m_items, fresh));
  }
  m_items->hash.reset();
  m_items->starts.store(0, std::memory_order_relaxed);
  return *m_items;
}

namespace {

constexpr uint64_t kStartsKnown = FrameItems::kStartsKnown;

uint64_t kind_bit(const ContentVtable& kind) {
  auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&kind));
  return uint64_t{1} << ((address * 0x9E3779B97F4A7C15ull >> 32) % 63);
}

// The set of a list, known and empty for a frame without one.
uint64_t starts_of_list(const FrameItems* items) {
  return items != nullptr ? items->starts.load(std::memory_order_relaxed) : kStartsKnown;
}

}  // namespace

// The kinds an item adds to a list's set; 0 for a group whose own set is not known.
uint64_t Frame::starts_of_item(const FrameItem& item) {
  if (const GroupItem* group = item.as_group()) return starts_of_list(group->frame.m_items);
  if (const Tag* tag = item.as_tag()) {
    if (const Tag::Start* start = tag->as_start()) return kStartsKnown | kind_bit(start->elem.vtable());
  }
  return kStartsKnown;
}

bool Frame::may_start(const ContentVtable& kind) const {
  if (m_items == nullptr) return false;
  uint64_t starts = m_items->starts.load(std::memory_order_relaxed);
  if (starts == 0) {
    // Lists still to finish, innermost last: nesting of any depth costs heap, not stack. Each
    // finished list keeps its set, so that a later walk of a frame holding it stops there.
    struct Open {
      const FrameItems* items;
      size_t next;
      uint64_t bits;
    };
    std::vector<Open> open{{m_items, 0, kStartsKnown}};
    while (true) {
      Open& top = open.back();
      if (top.next == top.items->size) {
        starts = top.bits;
        top.items->starts.store(starts, std::memory_order_relaxed);
        open.pop_back();
        if (open.empty()) break;
        open.back().bits |= starts;
        continue;
      }
      const FrameItem& item = top.items->entries()[top.next++].second;
      if (uint64_t known = starts_of_item(item)) {
        top.bits |= known;
      } else {
        open.push_back({item.as_group()->frame.m_items, 0, kStartsKnown});
      }
    }
  }
  return (starts & kind_bit(kind)) != 0;
}

void Frame::keep_starts(uint64_t before, uint64_t added) {
  if (before != 0 && added != 0) m_items->starts.store(before | added, std::memory_order_relaxed);
}

void Frame::push(Point pos, FrameItem item) {
  const uint64_t before = starts_of_list(m_items);
  const uint64_t added = starts_of_item(item);
  FrameItems& items = make_mut(1);
  new (items.entries() + items.size) FrameEntry(pos, std::move(item));
  items.size++;
  keep_starts(before, added);
}

void Frame::insert(size_t index, Point pos, FrameItem item) {
  const uint64_t before = starts_of_list(m_items);
  const uint64_t added = starts_of_item(item);
  // Past the end would corrupt the list; a caller's bug, so stop rather than go on.
  if (index > layer()) fatal("assertion failed: index <= len");
  FrameItems& items = make_mut(1);
  FrameEntry* entries = items.entries();
  if (index == items.size) {
    new (entries + index) FrameEntry(pos, std::move(item));
  } else {
    new (entries + items.size) FrameEntry(std::move(entries[items.size - 1]));
    std::move_backward(entries + index, entries + items.size - 1, entries + items.size);
    entries[index] = FrameEntry(pos, std::move(item));
  }
  items.size++;
  keep_starts(before, added);
}

void Frame::prepend(Point pos, FrameItem item) { insert(0, pos, std::move(item)); }

void Frame::prepend_multiple(std::vector<FrameEntry> items) {
  if (items.empty()) return;
  FrameItems& old = make_mut();
  // Into a fresh record, the new items first, then the old ones.
  FrameItems* fresh = new_items(grown_cap(old.size, old.cap, items.size()));
  FrameEntry* to = fresh->entries();
  for (FrameEntry& entry : items) new (to++) FrameEntry(std::move(entry));
  for (FrameEntry& entry : old.list()) new (to++) FrameEntry(std::move(entry));
  fresh->size = static_cast<uint32_t>(items.size() + old.size);
  fresh->starts.store(0, std::memory_order_relaxed);
  destroy_entries(old);
  free_items(std::exchange(m_items, fresh));
}

namespace {

// Soft frames merge into an empty frame or when small; others become one group.
bool merges(size_t layer, const Frame& frame) {
  return frame.kind() == FrameKind::Soft && (layer == 0 || frame.layer() <= 5);
}

}  // namespace

size_t Frame::layer_after_push(size_t layer, const Frame& frame) {
  return layer + (merges(layer, frame) ? frame.layer() : 1);
}

void Frame::reserve(size_t count) {
  if (m_items != nullptr && m_items->refs.get() == 1) {
    if (count > m_items->cap) {
      FrameItems* fresh = copy_items(*m_items, count, true);
      destroy_entries(*m_items);
      free_items(std::exchange(m_items, fresh));
    }
    return;
  }
  if (m_items == nullptr) {
    if (count > 0) m_items = new_items(count);
    return;
  }
  FrameItems* fresh = copy_items(*m_items, std::max<size_t>(count, m_items->size), false);
  release(std::exchange(m_items, fresh));
}

void Frame::push_frame(Point pos, Frame frame) {
  if (!merges(layer(), frame)) {
    push(pos, FrameItem::group(GroupItem(std::move(frame))));
    return;
  }
  if (frame.is_empty()) return;
  bool at_origin = pos.x.to_raw() == 0.0 && pos.y.to_raw() == 0.0;
  if (at_origin && m_items == nullptr) {
    m_items = std::exchange(frame.m_items, nullptr);
    return;
  }
  // The next layer is the end of the list: the items are appended, each placed as it is copied
  // or moved (a page body is often still shared with the memo that made it).
  const uint64_t before = starts_of_list(m_items);
  const uint64_t added = starts_of_list(frame.m_items);
  FrameItems& source = *frame.m_items;
  // Grown as push would grow it, so that many small pushes stay linear.
  // A shared list is first copied at its length, as a vector is.
  size_t have = layer();
  size_t cap = m_items == nullptr ? 0 : m_items->refs.get() == 1 ? m_items->cap : have;
  size_t needed = have + source.size;
  if (cap < needed) reserve(std::max(needed, 2 * cap));
  FrameItems& items = make_mut(source.size);
  FrameEntry* to = items.entries() + items.size;
  // At the origin the positions are kept as they are (a negative zero stays one).
  auto place = [&](Point at) { return at_origin ? at : Point(at.x + pos.x, at.y + pos.y); };
  if (source.refs.get() == 1) {
    for (FrameEntry& entry : source.list()) new (to++) FrameEntry(place(entry.first), std::move(entry.second));
  } else {
    for (const FrameEntry& entry : source.list()) new (to++) FrameEntry(place(entry.first), entry.second);
  }
  items.size += source.size;
  keep_starts(before, added);
}

void Frame::translate(Point offset) {
  if (offset.x.to_raw() == 0.0 && offset.y.to_raw() == 0.0) return;
  if (m_baseline) *m_baseline += offset.y;
  translate_visual(offset);
}

void Frame::translate_visual(Point offset) {
  if (offset.x.to_raw() == 0.0 && offset.y.to_raw() == 0.0) return;
  if (m_items == nullptr) return;
  // Moved, the items start what they started.
  const uint64_t before = starts_of_list(m_items);
  for (auto& entry : make_mut().list()) {
    entry.first = Point(entry.first.x + offset.x, entry.first.y + offset.y);
  }
  keep_starts(before, kStartsKnown);
}

namespace {
Abs align_offset(AxisAlignment align, Abs d) {
  switch (align) {
    case AxisAlignment::Start: return Abs::zero();
    case AxisAlignment::Center: return d * 0.5;
    case AxisAlignment::End: return d;
  }
  return Abs::zero();
}
}  // namespace
Point Frame::resize(Size target, Axes<AxisAlignment> align) {
  if (m_size == target) return Point::zero();
  Point offset(align_offset(align.x, target.x - m_size.x), align_offset(align.y, target.y - m_size.y));
  m_size = target;
  translate(offset);
  return offset;
}

template <class F>
void Frame::wrap(F&& set_field) {
  Frame outer = Frame::soft(m_size);
  outer.m_baseline = m_baseline;
  GroupItem group(std::exchange(*this, Frame()));
  set_field(group);
  outer.push(Point::zero(), FrameItem::group(std::move(group)));
  *this = std::move(outer);
}

void Frame::transform(const Transform& transform) {
  if (is_empty()) return;
  wrap([&](GroupItem& g) { g.transform = transform; });
}

void Frame::clip(std::shared_ptr<const Curve> outline) {
  if (is_empty()) return;
  wrap([&](GroupItem& g) { g.clip = std::move(outline); });
}

void Frame::set_parent(GroupParent parent) {
  if (is_empty()) return;
  wrap([&](GroupItem& g) { g.parent = parent; });
}

void Frame::label(Label label) {
  wrap([&](GroupItem& g) { g.label = label; });
}

void Frame::hide() {
  if (m_items == nullptr) return;
  FrameItems& items = make_mut();
  // Kept in a record of the old length, as in a vector reserved for all of them.
  FrameItems* kept = new_items(items.size);
  FrameEntry* to = kept->entries();
  for (auto& entry : items.list()) {
    FrameItem& item = entry.second;
    if (item.kind() == FrameItem::Kind::Tag) {
      new (to++) FrameEntry(std::move(entry));
    } else if (item.as_group() != nullptr) {
      // The group record may be shared with a clone: group_mut copies it before the change.
      GroupItem& group = item.group_mut();
      group.frame.hide();
      if (!group.frame.is_empty()) new (to++) FrameEntry(std::move(entry));
    }
  }
  kept->size = static_cast<uint32_t>(to - kept->entries());
  kept->starts.store(0, std::memory_order_relaxed);
  destroy_entries(items);
  free_items(std::exchange(m_items, kept));
}

std::string Frame::debug() const {
  std::string out = "Frame [";
  bool first = true;
  for (const auto& entry : items()) {
    if (!first) out += ", ";
    first = false;
    out += entry.second.debug();
  }
  return out + "]";
}
namespace {

// The count at the front of every tag block.
struct TagBlock {
  RefCount refs;
};
struct LoneStartBlock : TagBlock {
  Tag::Start start;
};
struct LoneEndBlock : TagBlock {
  Tag::End end;
  Location location{0};
};
struct TagPairBlock : TagBlock {
  Tag::Start start;
  Tag::End end;
};

// A pair is the most numerous block: one per located element in the document.
static_assert(sizeof(Tag) == sizeof(void*));
static_assert(sizeof(TagPairBlock) <= 64);

template <class B>
uint8_t offset_in(const B* block, const Tag::Head* head) {
  return static_cast<uint8_t>(reinterpret_cast<const char*>(head) -
                              reinterpret_cast<const char*>(static_cast<const TagBlock*>(block)));
}

const TagBlock* block_of(const Tag::Head* head) {
  return reinterpret_cast<const TagBlock*>(reinterpret_cast<const char*>(head) - head->offset);
}

LoneStartBlock* new_lone_start(Content elem, TagFlags flags) {
  auto* block = new LoneStartBlock{{}, Tag::Start{{Tag::Kind::Start, flags}, std::move(elem)}};
  block->start.offset = offset_in(block, &block->start);
  return block;
}

}  // namespace

Location Tag::End::location() const {
  const TagBlock* block = block_of(this);
  if (!paired) return static_cast<const LoneEndBlock*>(block)->location;
  return *static_cast<const TagPairBlock*>(block)->start.elem.header().location;
}

void Tag::destroy(const Head* value) {
  const TagBlock* block = block_of(value);
  if (value->paired) {
    delete static_cast<const TagPairBlock*>(block);
  } else if (value->kind == Kind::Start) {
    delete static_cast<const LoneStartBlock*>(block);
  } else {
    delete static_cast<const LoneEndBlock*>(block);
  }
}

Tag::Tag() {
  // Shared by every default tag: a member filled in later need not allocate first. The block
  // keeps its first count for good.
  static const Head* const empty = &new_lone_start(Content(), {})->start;
  m_value = empty;
  retain(m_value);
}

Tag Tag::start(Content elem, TagFlags flags) { return Tag(&new_lone_start(std::move(elem), flags)->start); }

Tag Tag::end(Location location, u128 key, TagFlags flags) {
  auto* block = new LoneEndBlock{};
  block->end.kind = Kind::End;
  block->end.flags = flags;
  block->end.offset = offset_in(block, &block->end);
  block->end.m_key_lo = static_cast<uint64_t>(key);
  block->end.m_key_hi = static_cast<uint64_t>(key >> 64);
  block->location = location;
  return Tag(&block->end);
}

std::pair<Tag, Tag> Tag::pair(Content elem, u128 key, TagFlags flags) {
  if (!elem.header().location) fatal("internal error: a start tag's element has no location");
  auto* block = new TagPairBlock{{}, Start{{Kind::Start, flags, true}, std::move(elem)}, End{}};
  block->start.offset = offset_in(block, &block->start);
  block->end.kind = Kind::End;
  block->end.flags = flags;
  block->end.paired = true;
  block->end.offset = offset_in(block, &block->end);
  block->end.m_key_lo = static_cast<uint64_t>(key);
  block->end.m_key_hi = static_cast<uint64_t>(key >> 64);
  // The block's first count is the start's; the end takes a second.
  block->refs.retain();
  return {Tag(&block->start), Tag(&block->end)};
}

Location Tag::location() const {
  if (const End* end = as_end()) return end->location();
  const BoxLocation& location = as_start()->elem.header().location;
  if (!location) fatal("internal error: a start tag's element has no location");
  return *location;
}

std::string Tag::debug() const {
  if (const End* end = as_end()) return "End(" + end->location().debug() + ")";
  const BoxLocation& location = as_start()->elem.header().location;
  return "Start(" + (location ? location->debug() : std::string("unlocated")) + ")";
}

std::string FrameItem::debug() const {
  switch (kind()) {
    case Kind::Group: return as_group() != nullptr ? "Group " + as_group()->frame.debug() : "Group";
    case Kind::Text: return "Text(..)";
    case Kind::Shape: return "Shape(..)";
    case Kind::Image: return "Image(..)";
    case Kind::Link: return "Link(..)";
    case Kind::Tag: return as_tag()->debug();
  }
  return {};
}

}  // namespace runel
