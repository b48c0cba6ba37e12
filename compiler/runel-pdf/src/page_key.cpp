// What identifies a page between exports: its frame hashed by the identity of its leaves, with
// the item hashes of large frames kept from the last export.
#include <bit>
#include <optional>
#include <unordered_map>

#include "convert.h"
#include "runel/memo/store_impl.h"

namespace runel::pdf_export {

namespace {

void write_raw(StableHasher& h, double v) { h.write_u64(std::bit_cast<uint64_t>(v)); }

void hash_items(StableHasher& h, const Frame& frame);

// The frame by the identity of its leaves: texts, shapes, images and link targets are immutable
// and shared between compiles, and a kept page holds its own alive, so their addresses stand for
// their contents without hashing every glyph again. Groups are hashed by what they hold.
void hash_by_identity(StableHasher& h, const Frame& frame) {
  write_raw(h, frame.width().to_raw());
  write_raw(h, frame.height().to_raw());
  h.write_u8(static_cast<uint8_t>(frame.kind()));
  h.write_u8(frame.baseline() ? 1 : 0);
  if (frame.baseline()) write_raw(h, frame.baseline()->to_raw());
  hash_items(h, frame);
}

void hash_items_now(StableHasher& h, const Frame& frame) {
  h.write_length_prefix(frame.items().size());
  for (const auto& [pos, item] : frame.items()) {
    write_raw(h, pos.x.to_raw());
    write_raw(h, pos.y.to_raw());
    h.write_u8(static_cast<uint8_t>(item.kind()));
    switch (item.kind()) {
      case FrameItem::Kind::Group: {
        const GroupItem& g = *item.as_group();
        hash_by_identity(h, g.frame);
        const Transform& t = g.transform;
        for (double v : {t.sx.get(), t.ky.get(), t.kx.get(), t.sy.get(), t.tx.to_raw(), t.ty.to_raw()}) write_raw(h, v);
        h.write_usize(reinterpret_cast<uintptr_t>(g.clip.get()));
        h.write_u8(g.label ? 1 : 0);
        if (g.label) g.label->hash(h);
        h.write_u8(g.parent ? 1 : 0);
        if (g.parent) {
          h.write_u128(g.parent->location.raw());
          h.write_usize(g.parent->mode);
        }
        break;
      }
      case FrameItem::Kind::Text: h.write_usize(reinterpret_cast<uintptr_t>(item.as_text())); break;
      case FrameItem::Kind::Shape: h.write_usize(reinterpret_cast<uintptr_t>(item.as_shape())); break;
      case FrameItem::Kind::Image: {
        const ImageItem& image = *item.as_image();
        h.write_usize(reinterpret_cast<uintptr_t>(image.image.get()));
        write_raw(h, image.size.x.to_raw());
        write_raw(h, image.size.y.to_raw());
        h.write_u64(image.span);
        break;
      }
      case FrameItem::Kind::Link: {
        const LinkItem& link = *item.as_link();
        h.write_usize(reinterpret_cast<uintptr_t>(link.dest.get()));
        write_raw(h, link.size.x.to_raw());
        write_raw(h, link.size.y.to_raw());
        break;
      }
      case FrameItem::Kind::Tag: item.as_tag()->hash(h); break;
    }
  }
}

// The item hashes of the frames the last export met, by their item record: an edit hands most
// pages' groups over as the same records, which copy on write, so a record held here keeps its
// items and hash. What an export does not meet again is dropped after it, and eviction drops
// what is older than the caches keep. The pages of an export are keyed on the pool, so the
// records are split into shards by address, each under its own lock, and a record is hashed with
// no lock held.
class ItemHashes {
 public:
  void hash(StableHasher& h, const Frame& frame) {
    const FrameEntry* items = frame.items().data();
    const uint64_t word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(items)) * 0x9E3779B97F4A7C15ULL;
    std::optional<u128> hash;
    {
      auto reader = m_store.read(word);
      const Store::Entry* found = reader.find(items);
      if (found != nullptr && found->value.frame.shares_items_with(frame)) {
        hash = found->value.hash;
        reader.use(*found);
        reader.mark(*found);
      }
    }
    if (hash) {
      m_store.hit();
    } else {
      m_store.miss();
      StableHasher own;
      hash_items_now(own, frame);
      hash = own.finish128();
      // A frame the entry held before is released once the lock is.
      m_store.write(word).assign(items, Entry{frame, *hash});
    }
    h.write_length_prefix(frame.items().size());
    h.write_u128(*hash);
  }

  // Drops the item hashes no page of the export met.
  void sweep() { m_store.turn(1, nullptr); }

 private:
  struct Entry {
    Frame frame;
    u128 hash = 0;
  };
  // Marked by the exports that meet them; a turn starts each export's sweep.
  using Store = memo::Store<std::unordered_map<const FrameEntry*, memo::Held<Entry>>, 16>;
  Store m_store{"pdf_item_hash"};
};

ItemHashes& item_hashes() {
  static auto* hashes = new ItemHashes;
  return *hashes;
}

void hash_items(StableHasher& h, const Frame& frame) {
  // Small records cost less to hash than to look up.
  if (frame.items().size() < 8) return hash_items_now(h, frame);
  item_hashes().hash(h, frame);
}

}  // namespace

void sweep_item_hashes() { item_hashes().sweep(); }

// What the page's content depends on besides the document's records: its frame, fill, bleed and
// size, and the settings that change what is written.
u128 page_key(const Page& page, const pw::Settings& settings) {
  StableHasher h;
  hash_by_identity(h, page.frame);
  h.write_u8(page.fill.is_auto() ? 0 : page.fill.custom_value() ? 1 : 2);
  if (!page.fill.is_auto() && page.fill.custom_value()) page.fill.custom_value()->hash(h);
  for (Abs side : {page.bleed.left, page.bleed.top, page.bleed.right, page.bleed.bottom}) write_raw(h, side.to_raw());
  h.write_u8(settings.ua);
  h.write_u8(settings.pdfa);
  h.write_u8(settings.version);
  h.write_u8(settings.tagged ? 1 : 0);
  return h.finish128();
}

}  // namespace runel::pdf_export
