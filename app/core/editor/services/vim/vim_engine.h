// VimEngine: the optional Vim mode of one editor. It reads key presses (already turned into
// VimKeys by the widget), runs the parser, a pure function of (state, key), and carries out the
// commands on the editor core it refers to weakly. It owns its state and the one unnamed
// register, which outlives mode changes, resets and document switches. Main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "core/editor/services/vim/vim_types.h"

class EditorCore;

struct VimTransition {
  VimState state;
  QList<VimCommand> commands;
};

class VimEngine {
public:
  // Counts stop growing here: a further digit is ignored, and a product of two counts saturates.
  static constexpr int64_t maxCount = 999'999;

  VimEngine();
  ~VimEngine();

  bool enabled = false;
  VimState state;
  std::optional<VimRegister> register_;
  // The mode after every mode change; none while the engine is off.
  std::function<void(std::optional<VimMode>)> onModeChange;
  std::function<void()> onOpenFind;
  // Asked before Escape is taken in normal or visual mode; true leaves it to the view.
  std::function<bool()> shouldDeferEscape;
  // Whether the completion popup shows; Escape in insert mode then belongs to it.
  std::function<bool()> isPopupShown;
  // Places the caret view anew, so its shape follows the mode.
  std::function<void()> updateCaret;
  QPointer<EditorCore> textView;

  // A key press as the widget reads it: Escape, or the key it gives (none: not a Vim key).
  struct KeyPress {
    bool escape = false;
    std::optional<VimKey> key;
  };
  // True when the engine took the press; the view then does nothing else with it.
  bool handleKeyDown(const KeyPress& press);
  // Whether Control keys go to the engine: on and not inserting.
  bool takesControlKeys() const { return enabled && state.mode.kind != VimMode::Kind::insert; }

  void feed(const VimKey& key);
  static VimTransition transition(const VimState& state, const VimKey& key);
  void execute(const VimCommand& command);
  void notifyModeChange();
  // The code view's switch: on a change, back to normal mode with nothing pending, and reported.
  void setEnabled(bool on);

  // Bookkeeping between commands: where a line selection's anchor line starts, and, while visual
  // "p" replaces the selection, what the register held before the deletion refilled it.
  std::optional<qint64> lineVisualAnchor;
  bool replacingSelection = false;
  std::optional<VimRegister> registerBeforeReplace;

private:
  // The mode the key being fed arrived in (the state already holds the one it leads to).
  VimMode keyMode_;
};
