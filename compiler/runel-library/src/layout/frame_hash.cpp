// The frame's hashing stream.
#include <bit>
#include <utility>
#include <vector>

#include "runel/library/foundations/value_hash.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/shape.h"

namespace runel {

namespace {

template <class H>
void write_abs(H& h, Abs v) {
  h.write_u64(std::bit_cast<uint64_t>(v.to_raw()));
}

template <class H>
void write_size(H& h, Size s) {
  write_abs(h, s.x);
  write_abs(h, s.y);
}

template <class H>
void write_frame_header(H& h, const Frame& frame) {
  write_size(h, frame.size());
  h.write_usize(frame.baseline() ? 1 : 0);
  if (frame.baseline()) write_abs(h, *frame.baseline());
  h.write_u128(frame.items_hash());
  h.write_usize(static_cast<uint64_t>(frame.kind()));
}

template <class H>
void write_ratio(H& h, Ratio r) {
  h.write_u64(std::bit_cast<uint64_t>(r.get()));
}

void hash_shape(StableHasher& h, const Shape& shape) {
  h.write_usize(shape.geometry.value.index());
  switch (shape.geometry.kind()) {
    case Geometry::Kind::Line: {
      const Point& end = std::get<Point>(shape.geometry.value);
      write_abs(h, end.x);
      write_abs(h, end.y);
      break;
    }
    case Geometry::Kind::Rect: write_size(h, std::get<Size>(shape.geometry.value)); break;
    case Geometry::Kind::Curve: std::get<std::shared_ptr<const Curve>>(shape.geometry.value)->hash(h); break;
  }
  h.write_usize(shape.fill ? 1 : 0);
  if (shape.fill) shape.fill->hash(h);
  h.write_usize(static_cast<uint64_t>(shape.fill_rule));
  h.write_usize(shape.stroke ? 1 : 0);
  if (shape.stroke) shape.stroke->hash(h);
  h.write_u64(shape.span.raw());
}

void hash_items(StableHasher& h, std::span<const FrameEntry> entries) {
  h.write_length_prefix(entries.size());
  for (const auto& [pos, item] : entries) {
    write_abs(h, pos.x);
    write_abs(h, pos.y);
    h.write_usize(static_cast<size_t>(item.kind()));
    switch (item.kind()) {
      case FrameItem::Kind::Group: {
        const GroupItem& g = *item.as_group();
        write_frame_header(h, g.frame);
        const Transform& t = g.transform;
        write_ratio(h, t.sx);
        write_ratio(h, t.ky);
        write_ratio(h, t.kx);
        write_ratio(h, t.sy);
        write_abs(h, t.tx);
        write_abs(h, t.ty);
        h.write_usize(g.clip ? 1 : 0);
        if (g.clip) g.clip->hash(h);
        h.write_usize(g.label ? 1 : 0);
        if (g.label) g.label->hash(h);
        h.write_usize(g.parent ? 1 : 0);
        if (g.parent) {
          h.write_u128(g.parent->location.raw());
          h.write_usize(g.parent->mode);
        }
        break;
      }
      case FrameItem::Kind::Text: item.as_text()->hash(h); break;
      case FrameItem::Kind::Shape: hash_shape(h, *item.as_shape()); break;
      case FrameItem::Kind::Image: {
        const ImageItem& image = *item.as_image();
        h.write_u128(image.image ? image.image->hash128() : u128{0});
        write_size(h, image.size);
        h.write_u64(image.span);
        break;
      }
      case FrameItem::Kind::Link: {
        const LinkItem& link = *item.as_link();
        link.dest->hash(h);
        write_size(h, link.size);
        break;
      }
      case FrameItem::Kind::Tag: {
        item.as_tag()->hash(h);
        break;
      }
    }
  }
}

}  // namespace

void Destination::hash(StableHasher& h) const {
  h.write_usize(value.index());
  switch (kind()) {
    case Kind::Url: return h.write_str(std::get<SharedString>(value).view());
    case Kind::Position: {
      const PagedPosition& position = std::get<PagedPosition>(value);
      h.write_usize(position.page.get());
      write_abs(h, position.point.x);
      return write_abs(h, position.point.y);
    }
    case Kind::Location: return h.write_u128(std::get<Location>(value).raw());
  }
}

std::string Destination::debug() const {
  switch (kind()) {
    case Kind::Url: return "Url(" + std::string(std::get<SharedString>(value).view()) + ")";
    case Kind::Position: {
      const PagedPosition& position = std::get<PagedPosition>(value);
      return "Position(" + std::to_string(position.page.get()) + ", " + position.point.x.debug() + ", " +
             position.point.y.debug() + ")";
    }
    case Kind::Location: return std::get<Location>(value).debug();
  }
  return {};
}

void Tag::hash(StableHasher& h) const {
  h.write_usize(static_cast<uint64_t>(kind()));
  if (const Start* start = as_start()) {
    h.write_u128(content_digest(start->elem));
  } else {
    h.write_u128(as_end()->location().raw());
    h.write_u128(as_end()->key());
  }
  h.write_u8(flags().introspectable ? 1 : 0);
  h.write_u8(flags().tagging ? 1 : 0);
}

namespace {
// How many item-list hashes this thread computes inside one another. Past the limit the nested
// lists are hashed first, deepest first, from a list, so that a deep group chain needs no stack.
thread_local int t_frame_hash_depth = 0;
constexpr int kFrameHashNesting = 64;
}  // namespace

u128 Frame::items_hash() const {
  // Out of line, so that the cached read, which nearly every call takes, saves no registers.
  auto compute_all = [this]() __attribute__((noinline)) {
    if (m_items == nullptr) {
      static const u128 empty = [] {
        StableHasher h;
        hash_items(h, {});
        return h.finish128();
      }();
      return empty;
    }
    auto compute = [](const FrameItems& items) {
      return items.hash.get_or_insert_with([&] {
        StableHasher h;
        hash_items(h, items.list());
        return h.finish128();
      });
    };
    if (t_frame_hash_depth >= kFrameHashNesting) {
      // Each list is hashed once its groups' lists are, so none of them recurses further.
      std::vector<std::pair<const FrameItems*, bool>> stack = {{m_items, false}};
      while (!stack.empty()) {
        auto [items, expanded] = stack.back();
        stack.pop_back();
        if (items->hash.load() != 0) continue;
        if (expanded) {
          compute(*items);
          continue;
        }
        stack.emplace_back(items, true);
        for (const FrameEntry& entry : items->list()) {
          const GroupItem* group = entry.second.as_group();
          const FrameItems* nested = group != nullptr ? group->frame.m_items : nullptr;
          if (nested != nullptr && nested->hash.load() == 0) stack.emplace_back(nested, false);
        }
      }
      const u128 cached = m_items->hash.load();
      if (cached != 0) return cached;
    }
    t_frame_hash_depth++;
    const u128 hash = compute(*m_items);
    t_frame_hash_depth--;
    return hash;
  };
  if (m_items != nullptr) {
    const u128 cached = m_items->hash.load();
    if (cached != 0) [[likely]] return cached;
  }
  return compute_all();
}

template <class H>
void hash_frame(H& h, const Frame& frame) {
  write_frame_header(h, frame);
}

template void hash_frame<StableHasher>(StableHasher&, const Frame&);
template void hash_frame<DynHasher>(DynHasher&, const Frame&);

}  // namespace runel
