// jumpFromCursor: where the text at a caret offset of the edited source lies in the compiled
// document, asked of the bridge on the caller's thread.
#pragma once

#include <QtGlobal>
#include <optional>

struct CursorJump {
  qint64 page = 0;
  double x = 0;  // points from the page's top left
  double y = 0;
};

// None for a negative offset (the bridge is not asked), one beyond 32 bits, or a position the
// bridge does not find. `version` is the compiler version's index, 0 for the built-in one.
std::optional<CursorJump> jumpFromCursor(qint64 offset, quint32 version);
