/*
 * Builds a message box for one finished update check and shows it without blocking, with text and
 * buttons chosen by the result's kind. VorelApp calls it when its updater reports a result,
 * passing the active window as parent. The box deletes itself on closing, so the returned pointer
 * must not be used after that.
 */
#include "ui/shell/update_dialogs.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include "core/shell/updater_backend.h"

namespace UpdateDialogs {

QMessageBox* show(QWidget* parent, const UpdateCheckResult& result) {
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QStringLiteral("Check for Updates"));
  switch (result.kind) {
    case UpdateCheckResult::Kind::upToDate:
      box->setIcon(QMessageBox::Information);
      box->setText(QStringLiteral("You're up to date!"));
      box->setInformativeText(QStringLiteral("Vorel %1 is currently the newest version available.").arg(result.currentVersion));
      box->addButton(QMessageBox::Ok);
      break;
    case UpdateCheckResult::Kind::available: {
      box->setIcon(QMessageBox::Information);
      box->setText(QStringLiteral("A new version of Vorel is available!"));
      // Both versions go into one arg call, so a percent sign followed by a digit in the first is
      // not taken for a place marker.
      box->setInformativeText(QStringLiteral("Vorel %1 is now available; you have %2. Your package manager installs it.")
                                  .arg(result.entry.version, result.currentVersion));
      // Detailed text adds a button that unfolds it, so it is set only when there are notes to
      // show.
      if (!result.entry.notes.isEmpty()) box->setDetailedText(result.entry.notes);
      // The feed's page is kept only when it is https; anything else gets no button.
      if (result.entry.page.scheme() == u"https") {
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        // The click comes after this function has returned, when the result may be gone, so the
        // handler holds its own copy of the address.
        const QUrl page = result.entry.page;
        QObject::connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
      }
      box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
      break;
    }
    case UpdateCheckResult::Kind::failed:
      box->setIcon(QMessageBox::Warning);
      box->setText(QStringLiteral("Vorel couldn't check for updates."));
      box->setInformativeText(result.error);
      box->addButton(QMessageBox::Ok);
      break;
  }
  // Unlike exec, this returns at once and the caller gets the box while it is still open.
  box->show();
  return box;
}

}  // namespace UpdateDialogs
