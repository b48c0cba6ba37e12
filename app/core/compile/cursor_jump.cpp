/*
 * Narrows the caret offset to the bridge's unsigned 32-bit form, asks for page and point, and
 * widens the answer; 4294967295 is still asked, 4294967296 is not.
 */
#include "core/compile/cursor_jump.h"

#include <limits>

#include "core/compile/bridge_api.h"

std::optional<CursorJump> jumpFromCursor(qint64 offset, quint32 version) {
  if (offset < 0 || offset > std::numeric_limits<quint32>::max()) return std::nullopt;
  uint64_t page = 0;
  float x = 0, y = 0;
  if (!BridgeApi::current().jumpFromCursor(quint32(offset), version, &page, &x, &y)) return std::nullopt;
  if (page > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
  return CursorJump{qint64(page), double(x), double(y)};
}
