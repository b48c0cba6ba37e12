#include "runel/library/layout/frame.h"

#include <algorithm>
#include <iterator>

#include "runel/utils/fatal.h"

namespace runel {

// Every laid-out page holds these by the thousand: a change that grows them is meant, not found.
static_assert(sizeof(Frame) <= 56);
static_assert(sizeof(FrameItem) <= 24);
static_assert(sizeof(FrameEntry) <= 40);

FrameItem FrameItem::group(GroupItem g) { return {std::make_shared<GroupItem>(std::move(g))}; }
FrameItem::FrameItem(ImageItem image) : value(std::make_shared<const ImageItem>(std::move(image))) {}
FrameItem::FrameItem(LinkItem link) : value(std::make_shared<const LinkItem>(std::move(link))) {}

Frame::Frame() : m_items(std::make_shared<FrameItems>()) {}

FrameItems::~FrameItems() {
  // Lists that only this one reaches are moved out of their groups onto a list of pending lists
  // and released from there, each finding its own nested lists already taken.
  std::vector<std::shared_ptr<FrameItems>> pending;
  auto take_nested = [&](std::vector<FrameEntry>& list) {
    for (FrameEntry& entry : list) {
      auto* group = std::get_if<0>(&entry.second.value);
      if (group == nullptr || *group == nullptr || group->use_count() != 1) continue;
      std::shared_ptr<FrameItems>& nested = (*group)->frame.m_items;
      if (nested != nullptr && nested.use_count() == 1) pending.push_back(std::move(nested));
    }
  };
  take_nested(entries);
  while (!pending.empty()) {
    std::shared_ptr<FrameItems> next = std::move(pending.back());
    pending.pop_back();
    take_nested(next->entries);
  }
}

Frame Frame::new_(Size size, FrameKind kind) {
  if (!size.x.is_finite() || !size.y.is_finite()) fatal("assertion failed: size.is_finite()");
  Frame frame;
  frame.m_size = size;
  frame.m_kind = kind;
  return frame;
}

bool Frame::is_empty() const { return m_items->entries.empty(); }
size_t Frame::layer() const { return m_items->entries.size(); }
std::span<const FrameEntry> Frame::items() const { return m_items->entries; }

std::vector<FrameEntry>& Frame::make_mut() {
  // Only the owner mutates; a count of one means nobody else can see the record.
  if (m_items.use_count() != 1) m_items = std::make_shared<FrameItems>(*m_items);
  m_items->hash.reset();
  m_items->starts.store(0, std::memory_order_relaxed);
  return m_items->entries;
}

namespace {

constexpr uint64_t kStartsKnown = FrameItems::kStartsKnown;

uint64_t kind_bit(const ContentVtable& kind) {
  auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&kind));
  return uint64_t{1} << ((address * 0x9E3779B97F4A7C15ull >> 32) % 63);
}

}  // namespace

// The kinds an item adds to a list's set; 0 for a group whose own set is not known.
uint64_t Frame::starts_of_item(const FrameItem& item) {
  if (const GroupItem* group = item.as_group()) return group->frame.m_items->starts.load(std::memory_order_relaxed);
  if (const Tag* tag = std::get_if<Tag>(&item.value)) {
    if (const Tag::Start* start = tag->as_start()) return kStartsKnown | kind_bit(start->elem.vtable());
  }
  return kStartsKnown;
}

bool Frame::may_start(const ContentVtable& kind) const {
  uint64_t starts = m_items->starts.load(std::memory_order_relaxed);
  if (starts == 0) {
    // Lists still to finish, innermost last: nesting of any depth costs heap, not stack. Each
    // finished list keeps its set, so that a later walk of a frame holding it stops there.
    struct Open {
      const FrameItems* items;
      size_t next;
      uint64_t bits;
    };
    std::vector<Open> open{{m_items.get(), 0, kStartsKnown}};
    while (true) {
      Open& top = open.back();
      if (top.next == top.items->entries.size()) {
        starts = top.bits;
        top.items->starts.store(starts, std::memory_order_relaxed);
        open.pop_back();
        if (open.empty()) break;
        open.back().bits |= starts;
        continue;
      }
      const FrameItem& item = top.items->entries[top.next++].second;
      if (uint64_t known = starts_of_item(item)) {
        top.bits |= known;
      } else {
        open.push_back({item.as_group()->frame.m_items.get(), 0, kStartsKnown});
      }
    }
  }
  return (starts & kind_bit(kind)) != 0;
}

void Frame::keep_starts(uint64_t before, uint64_t added) {
  if (before != 0 && added != 0) m_items->starts.store(before | added, std::memory_order_relaxed);
}

void Frame::push(Point pos, FrameItem item) {
  const uint64_t before = m_items->starts.load(std::memory_order_relaxed);
  const uint64_t added = starts_of_item(item);
  make_mut().emplace_back(pos, std::move(item));
  keep_starts(before, added);
}

void Frame::insert(size_t index, Point pos, FrameItem item) {
  const uint64_t before = m_items->starts.load(std::memory_order_relaxed);
  const uint64_t added = starts_of_item(item);
  auto& entries = make_mut();
  // Past the end would corrupt the list; a caller's bug, so stop rather than go on.
  if (index > entries.size()) fatal("assertion failed: index <= len");
  entries.emplace(entries.begin() + static_cast<std::ptrdiff_t>(index), pos, std::move(item));
  keep_starts(before, added);
}

void Frame::prepend(Point pos, FrameItem item) { insert(0, pos, std::move(item)); }

void Frame::prepend_multiple(std::vector<FrameEntry> items) {
  if (items.empty()) return;
  auto& entries = make_mut();
  entries.insert(entries.begin(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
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
  std::vector<FrameEntry>& entries = m_items->entries;
  if (m_items.use_count() == 1) {
    entries.reserve(count);
    return;
  }
  auto fresh = std::make_shared<FrameItems>();
  fresh->entries.reserve(std::max(count, entries.size()));
  fresh->entries.assign(entries.begin(), entries.end());
  fresh->hash = m_items->hash;
  fresh->starts.store(m_items->starts.load(std::memory_order_relaxed), std::memory_order_relaxed);
  m_items = std::move(fresh);
}

void Frame::push_frame(Point pos, Frame frame) {
  if (!merges(layer(), frame)) {
    push(pos, FrameItem::group(GroupItem(std::move(frame))));
    return;
  }
  if (frame.is_empty()) return;
  bool at_origin = pos.x.to_raw() == 0.0 && pos.y.to_raw() == 0.0;
  if (at_origin && is_empty() && m_items->entries.capacity() == 0) {
    m_items = std::move(frame.m_items);
    return;
  }
  // The next layer is the end of the list: the items are appended, each placed as it is copied
  // or moved (a page body is often still shared with the memo that made it).
  const uint64_t before = m_items->starts.load(std::memory_order_relaxed);
  const uint64_t added = frame.m_items->starts.load(std::memory_order_relaxed);
  auto& entries = make_mut();
  std::vector<FrameEntry>& source = frame.m_items->entries;
  // Grown as push would grow it, so that many small pushes stay linear.
  size_t needed = entries.size() + source.size();
  if (entries.capacity() < needed) entries.reserve(std::max(needed, 2 * entries.capacity()));
  // At the origin the positions are kept as they are (a negative zero stays one).
  auto place = [&](Point at) { return at_origin ? at : Point(at.x + pos.x, at.y + pos.y); };
  if (frame.m_items.use_count() == 1) {
    for (FrameEntry& entry : source) entries.emplace_back(place(entry.first), std::move(entry.second));
  } else {
    for (const FrameEntry& entry : source) entries.emplace_back(place(entry.first), entry.second);
  }
  keep_starts(before, added);
}

void Frame::translate(Point offset) {
  if (offset.x.to_raw() == 0.0 && offset.y.to_raw() == 0.0) return;
  if (m_baseline) *m_baseline += offset.y;
  translate_visual(offset);
}

void Frame::translate_visual(Point offset) {
  if (offset.x.to_raw() == 0.0 && offset.y.to_raw() == 0.0) return;
  // Moved, the items start what they started.
  const uint64_t before = m_items->starts.load(std::memory_order_relaxed);
  for (auto& entry : make_mut()) {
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
  auto& entries = make_mut();
  std::vector<FrameEntry> kept;
  kept.reserve(entries.size());
  for (auto& entry : entries) {
    auto& value = entry.second.value;
    if (std::holds_alternative<Tag>(value)) {
      kept.push_back(std::move(entry));
    } else if (auto* group = std::get_if<0>(&value)) {
      // The group record may be shared with a clone; copy it before changing its frame.
      if (group->use_count() != 1) *group = std::make_shared<GroupItem>(**group);
      (*group)->frame.hide();
      if (!(*group)->frame.is_empty()) kept.push_back(std::move(entry));
    }
  }
  entries = std::move(kept);
}

std::string Frame::debug() const {
  std::string out = "Frame [";
  bool first = true;
  for (const auto& entry : m_items->entries) {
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
  switch (tag()) {
    case Kind::Group: return "Group " + as_group()->frame.debug();
    case Kind::Text: return "Text(..)";
    case Kind::Shape: return "Shape(..)";
    case Kind::Image: return "Image(..)";
    case Kind::Link: return "Link(..)";
    case Kind::Tag: return std::get<Tag>(value).debug();
  }
  return {};
}

}  // namespace runel
