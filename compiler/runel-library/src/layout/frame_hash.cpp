// The frame's hashing stream. Payloads whose records are still stand-ins feed only what this
// file knows of them (the variant index and the sizes beside them).
#include <bit>

#include "runel/library/layout/frame.h"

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
  h.write_u8(frame.baseline() ? 1 : 0);
  if (frame.baseline()) write_abs(h, *frame.baseline());
  h.write_u128(frame.items_hash());
  h.write_usize(static_cast<uint64_t>(frame.kind()));
}

template <class H>
void write_ratio(H& h, Ratio r) {
  h.write_u64(std::bit_cast<uint64_t>(r.get()));
}

void hash_items(StableHasher& h, std::span<const FrameEntry> entries) {
  h.write_length_prefix(entries.size());
  for (const auto& [pos, item] : entries) {
    write_abs(h, pos.x);
    write_abs(h, pos.y);
    h.write_usize(item.value.index());
    switch (item.tag()) {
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
        // Clip outlines are stand-ins: only presence is known.
        h.write_u8(g.clip ? 1 : 0);
        h.write_u8(g.label ? 1 : 0);
        if (g.label) g.label->hash(h);
        h.write_u8(g.parent ? 1 : 0);
        if (g.parent) {
          h.write_u128(g.parent->location.raw());
          h.write_usize(g.parent->mode);
        }
        break;
      }
      case FrameItem::Kind::Text:
      case FrameItem::Kind::Shape: break;
      case FrameItem::Kind::Image: {
        const auto& image = std::get<ImageItem>(item.value);
        write_size(h, image.size);
        h.write_u64(image.span);
        break;
      }
      case FrameItem::Kind::Link: write_size(h, std::get<LinkItem>(item.value).size); break;
      case FrameItem::Kind::Tag: {
        std::get<Tag>(item.value).hash(h);
        break;
      }
    }
  }
}

}  // namespace

void Tag::hash(StableHasher& h) const {
  h.write_usize(static_cast<uint64_t>(kind()));
  if (const Start* start = as_start()) {
    start->elem.hash(h);
  } else {
    h.write_u128(as_end()->location.raw());
    h.write_u128(as_end()->key);
  }
  h.write_u8(flags().introspectable ? 1 : 0);
  h.write_u8(flags().tagging ? 1 : 0);
}

u128 Frame::items_hash() const {
  return m_items->hash.get_or_insert_with([&] {
    StableHasher h;
    hash_items(h, m_items->entries);
    return h.finish128();
  });
}

template <class H>
void hash_frame(H& h, const Frame& frame) {
  write_frame_header(h, frame);
}

template void hash_frame<StableHasher>(StableHasher&, const Frame&);
template void hash_frame<DynHasher>(DynHasher&, const Frame&);

}  // namespace runel
