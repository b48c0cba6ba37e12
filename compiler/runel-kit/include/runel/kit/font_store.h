// FontStore: an embedder's fonts by book index, each loaded on its first request and then kept.
//
// The store lists each face in its own book and keeps one slot per face in book order, so a face's
// book index is its slot index. A slot owns its FontSource and a once-only cell with the load's
// answer, a font or none. Fill the store with `push` before sharing it; afterwards any number of
// threads may call `font`: a slot's source is asked exactly once, concurrent first callers wait for
// that load and share its answer, and different slots load independently. Fonts stay in their slots
// for the life of the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runel/kit/fonts.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"

namespace runel::kit {

// A font that can be loaded when it is first needed.
class FontSource {
 public:
  virtual ~FontSource() = default;
  // None when the font cannot be had; the store never asks again.
  virtual std::optional<Font> load() const = 0;
};

// Face `index` of the file at `path`, mapped read-only when loaded. A file that vanished, shrank,
// was replaced by something that is no font or cannot be mapped loads as none.
class MappedFontSource final : public FontSource {
 public:
  MappedFontSource(std::string path, uint32_t index) : m_path(std::move(path)), m_index(index) {}
  std::optional<Font> load() const override;

 private:
  std::string m_path;
  uint32_t m_index;
};

class FontStore {
 public:
  FontStore();
  FontStore(FontStore&&) noexcept;
  FontStore& operator=(FontStore&&) noexcept;
  ~FontStore();

  size_t len() const { return m_slots.size(); }
  // Lists the face in the book and appends its slot; its index is the number of slots before.
  void push(FontInfo info, std::unique_ptr<FontSource> source);
  // One info per slot, in slot order.
  const FontBook& book() const { return m_book; }

  // The slot's font, loaded on the first request; none at or past `len()` or when the load failed.
  std::optional<Font> font(size_t index) const;
  // `world_answer::font` of `font(index)`, kept with the slot when it loads.
  u128 font_answer(size_t index) const;

 private:
  struct Slot {
    std::unique_ptr<FontSource> source;
    mutable uint8_t state = 0;  // a `lazy_build_once` guard over `font`
    mutable std::optional<Font> font;
    mutable u128 answer = 0;
  };
  static void load(const void* slot);

  FontBook m_book;
  std::vector<Slot> m_slots;
};

// Appends one slot per scanned face, in the scan's order, each mapped from its file when first asked.
void add_system_fonts(FontStore& store, const std::vector<fonts::ScanItem>& scan);

}  // namespace runel::kit
