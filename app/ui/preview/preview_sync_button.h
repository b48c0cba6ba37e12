// PreviewSyncButton: the toolbar button that switches following of edits on and off ("dot.scope"
// in the accent colour while following, "scope" in the secondary colour otherwise). Its context
// menu chooses whether the preview follows caret moves too. It keeps no state: the flag is the
// controller's and the choice the settings'. Main thread.
#pragma once

#include <QToolButton>

class AppSettings;
class PreviewController;
class QMenu;

class PreviewSyncButton : public QToolButton {
  Q_OBJECT
public:
  // Both must outlive the button.
  PreviewSyncButton(PreviewController* controller, AppSettings* settings, QWidget* parent = nullptr);

  QString symbolName() const;
  QColor symbolColor() const;
  // The "Sync" menu, its two choices marked by the setting; the caller owns it.
  QMenu* makeSyncMenu();

private:
  void refresh();

  PreviewController* controller_;
  AppSettings* settings_;
};
