/*
 * Keeps a description and a source for each font, and loads a font only when it is first asked
 * for. A push appends to the book and to the slots together, so one index names the same face in
 * both. The first request for either the font or its answer fills both fields of the slot; later
 * requests only read them.
 */
#include "runel/kit/font_store.h"

#include "runel/kit/mapped_file.h"
#include "runel/library/engine/world_call.h"
#include "runel/utils/lazy.h"

namespace runel::kit {

std::optional<Font> MappedFontSource::load() const {
  std::optional<Bytes> bytes = map_file(m_path);
  if (!bytes) return std::nullopt;
  return Font::new_(std::move(*bytes), m_index);
}

FontStore::FontStore() = default;
FontStore::FontStore(FontStore&&) noexcept = default;
FontStore& FontStore::operator=(FontStore&&) noexcept = default;
FontStore::~FontStore() = default;

void FontStore::push(FontInfo info, std::unique_ptr<FontSource> source) {
  m_book.push(std::move(info));
  m_slots.push_back(Slot{std::move(source), 0, std::nullopt});
}

// Runs as the lazy builder of one slot. A source that fails leaves the font empty, and the answer
// is computed from that empty font.
void FontStore::load(const void* self) {
  const Slot& slot = *static_cast<const Slot*>(self);
  slot.font = slot.source->load();
  slot.answer = world_answer::font(slot.font);
  // The answer hashed every byte of the file; shaping and subsetting read only some of its pages.
  if (slot.font) release_pages(slot.font->data());
}

std::optional<Font> FontStore::font(size_t index) const {
  if (index >= m_slots.size()) return std::nullopt;
  const Slot& slot = m_slots[index];
  // The acquire load makes the finished font and answer visible to this thread and skips the
  // builder once they exist.
  if (__atomic_load_n(&slot.state, __ATOMIC_ACQUIRE) != detail::kLazyBuilt) {
    detail::lazy_build_once(slot.state, &FontStore::load, &slot);
  }
  return slot.font;
}

u128 FontStore::font_answer(size_t index) const {
  if (index >= m_slots.size()) return world_answer::font(std::nullopt);
  const Slot& slot = m_slots[index];
  if (__atomic_load_n(&slot.state, __ATOMIC_ACQUIRE) != detail::kLazyBuilt) {
    detail::lazy_build_once(slot.state, &FontStore::load, &slot);
  }
  return slot.answer;
}

void add_system_fonts(FontStore& store, const std::vector<fonts::ScanItem>& scan) {
  for (const fonts::ScanItem& item : scan) {
    store.push(item.info, std::make_unique<MappedFontSource>(item.path, item.index));
  }
}

}  // namespace runel::kit
