// What a key press is to the Vim engine. Ctrl stands for the Mac's Command and Meta for its
// Control, so Ctrl shortcuts stay the editor's, except Ctrl+R, Ctrl+D and Ctrl+U (and Meta+R, D,
// U) while the engine takes Control keys; the arrows are h, j, k and l; Backspace is 0x7F.
#pragma once

#include "core/editor/services/vim/vim_engine.h"

class QKeyEvent;

namespace VimKeyInput {

// The engine's key for `event`; none for keys it never takes (Return, Tab, Home, End, the page
// keys, Delete, other shortcuts).
std::optional<VimKey> key(const QKeyEvent& event, bool controlKeys);
VimEngine::KeyPress press(const QKeyEvent& event, const VimEngine& engine);

}  // namespace VimKeyInput
