// The fonts of every compile: the program's faces, then the machine's, from the one store per
// process that the kit builds (a face's book index is its slot index).
#include "arena.h"
#include "runel/kit/project_world.h"

namespace runel::bridge {

namespace {

const kit::ProjectFonts& bridge_fonts() { return kit::project_fonts(true); }

}  // namespace

std::optional<Font> ArenaWorld::font(size_t index) const { return m_state.fonts->font(index); }

void attach_fonts(BridgeState& state) {
  const kit::ProjectFonts& fonts = bridge_fonts();
  state.fonts = &fonts.store;
  state.book = fonts.book;
}

}  // namespace runel::bridge
