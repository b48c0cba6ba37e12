// EditorPreviewSplit: the editor on the leading side and the preview on the trailing one, with a
// 1-point divider whose drag area also covers the first 18 points of the preview. Dragging it
// sets the editor's share in the split's model, which keeps it while the preview is hidden and
// shown again; the panes follow the model. Without the preview the editor takes the whole width.
// Main thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/window/editor_split_model.h"

class EditorPreviewSplit : public QWidget {
  Q_OBJECT
public:
  static constexpr double dividerWidth = 1;
  static constexpr double dividerHitWidth = 18;

  // Takes `editor`; the preview comes and goes with setPreview. `model` must outlive the split.
  EditorPreviewSplit(QWidget* editor, EditorSplitModel& model, QWidget* parent = nullptr);

  // `preview` (taken; null: none, and the old one is deleted).
  void setPreview(QWidget* preview);
  QWidget* preview() const { return preview_; }
  QWidget* editor() const { return editor_; }
  QWidget* divider() const { return divider_; }
  QWidget* dragArea() const { return dragArea_; }
  EditorSplitModel& model() const { return model_; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void layoutPanes();

  QWidget* editor_;
  EditorSplitModel& model_;
  QPointer<QWidget> preview_;
  QWidget* divider_;
  QWidget* dragArea_;
};
