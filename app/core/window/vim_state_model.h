// VimStateModel: the Vim mode a project window's editor is in, for the bottom bar's badge. No
// mode while Vim keys are off; the editor's Vim layer sets it. Main thread.
#pragma once

#include <QObject>
#include <optional>

#include "core/editor/services/vim/vim_types.h"

class VimStateModel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  const std::optional<VimMode>& mode() const { return mode_; }
  void setMode(std::optional<VimMode> mode) {
    if (mode == mode_) return;
    mode_ = mode;
    Q_EMIT modeChanged();
  }

Q_SIGNALS:
  void modeChanged();

private:
  std::optional<VimMode> mode_;
};
