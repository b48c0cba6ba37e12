/*
 * Sends a click to the controller as a request and redraws when the controller reports the change,
 * so the icon follows the flag whoever sets it. A right click builds a new menu from the current
 * setting, and picking an entry writes the setting back.
 */
#include "ui/preview/preview_sync_button.h"

#include <QActionGroup>
#include <QMenu>

#include "core/settings/app_settings.h"
#include "ui/preview/preview_colors.h"
#include "ui/preview/preview_controller.h"
#include "ui/symbols/symbol_catalog.h"

PreviewSyncButton::PreviewSyncButton(PreviewController* controller, AppSettings* settings, QWidget* parent)
    : QToolButton(parent), controller_(controller), settings_(settings) {
  setAutoRaise(true);
  setIconSize(QSize(13, 13));
  setToolTip(tr("Follow editing in preview — right-click to choose when it follows"));
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QToolButton::clicked, this, [this] { controller_->setFollowCursor(!controller_->followCursor()); });
  connect(controller_, &PreviewController::followCursorChanged, this, [this] { refresh(); });
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = makeSyncMenu();
    // A new menu is made for each right click, and popup() returns while it is still open, so the
    // menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(at));
  });
  refresh();
}

QString PreviewSyncButton::symbolName() const {
  return controller_->followCursor() ? QStringLiteral("dot.scope") : QStringLiteral("scope");
}

QColor PreviewSyncButton::symbolColor() const {
  return controller_->followCursor() ? accentColor(palette()) : secondaryLabelColor(palette());
}

void PreviewSyncButton::refresh() { setIcon(SymbolCatalog::icon(symbolName(), symbolColor(), 13)); }

QMenu* PreviewSyncButton::makeSyncMenu() {
  auto* menu = new QMenu(this);
  menu->addSection(tr("Sync"));
  // A QActionGroup is exclusive by default, so checking one choice unchecks the other; as the
  // menu's child it is deleted with it.
  auto* group = new QActionGroup(menu);
  const std::pair<QString, bool> choices[] = {{tr("Sync on edits only"), false}, {tr("Sync with caret position"), true}};
  for (const auto& [text, value] : choices) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(settings_->previewSyncOnCaretMove() == value);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, value = value] { settings_->setPreviewSyncOnCaretMove(value); });
  }
  return menu;
}
