/*
 * Asks the shell's questions and shows its warnings as blocking Qt dialogs, each built on the
 * stack for a single call. The choosers set up a QFileDialog and hand it to run, which turns the
 * outcome into a path or none. The message boxes, and run itself, go through exec, which gives the
 * focus back to the owner window. QtPanels holds no state, so callers of Panels::qt() share one
 * instance.
 */
#include "ui/shell/panels.h"

#include <QFileDialog>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/window/pdf_export.h"

namespace {

// Runs the panel, then gives the keyboard back to the window it was over: without a window
// manager nobody activates that window again, and the keys that follow went nowhere.
int exec(QDialog& dialog) {
  // The parent may be a widget deep inside a window, so its top-level window is taken. A dialog
  // without a parent gives null, and nothing is activated afterwards.
  QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  const int result = dialog.exec();
  if (owner && owner->isVisible()) owner->activateWindow();
  return result;
}

// Gives none when the dialog is cancelled or accepted with nothing selected, otherwise the first
// selected path. The choosers rely on this function for Qt's own dialog: one that called exec
// directly would get the platform's, where there is one.
std::optional<QString> run(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

class QtPanels final : public Panels {
public:
  std::optional<QString> chooseProjectFolder(QWidget* parent) override {
    QFileDialog dialog(parent, QStringLiteral("Choose a Runel project folder"));
    // Directory mode makes the result a folder; ShowDirsOnly also keeps files out of the listing.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    return run(dialog);
  }

  // Set up like the project folder chooser. The name/version layout is only asked for in the
  // title: the chosen folder is returned without being checked for it.
  std::optional<QString> chooseNamespaceFolder(QWidget* parent) override {
    QFileDialog dialog(parent, QStringLiteral("Choose a folder containing your packages (laid out as name/version/)"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Register"));
    return run(dialog);
  }

  std::optional<QString> chooseNewProjectLocation(QWidget* parent) override {
    QFileDialog dialog(parent, QStringLiteral("Choose where to create the new Runel project"));
    // AnyFile lets a name through that does not exist yet, and nothing is created here. Keeping
    // the suggested name in /home/a returns /home/a/Untitled.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Create"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Project name:"));
    dialog.selectFile(QStringLiteral("Untitled"));
    // An existing file there is replaced (trashed) by the caller: the panel asks first, as its
    // overwrite question does; typing an existing folder's name opens that folder instead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    return run(dialog);
  }

  void showCreationError(QWidget* parent, const QString& message) override {
    const QString title = QCoreApplication::translate("Panels", "Couldn’t Create Project");
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    QPushButton* ok = box.addButton(QCoreApplication::translate("Panels", "OK"), QMessageBox::RejectRole);
    // As both default and escape button, OK answers Return as well as Escape.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // Window modality blocks the parent's window and leaves other windows usable. Without a parent
    // it is not set, and exec then makes the box modal for the whole application.
    if (parent) box.setWindowModality(Qt::WindowModal);
    exec(box);
  }

  std::optional<QString> chooseProjectFile(QWidget* parent) override {
    QFileDialog dialog(parent, QStringLiteral("Choose a Runel file. Its containing folder opens as the project."));
    // Accepts one file that exists. The path returned is the file's own; finding its containing
    // folder is left to the caller.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Runel files (*.rnl *.RNL)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    return run(dialog);
  }

  ConflictChoice askAboutDiskConflict(QWidget* parent, const QUrl& url) override {
    QMessageBox box(QMessageBox::Warning, conflictAlertMessage(url), conflictAlertMessage(url), QMessageBox::NoButton,
                    parent);
    box.setInformativeText(conflictAlertInformativeText());
    box.setWindowModality(Qt::WindowModal);
    QPushButton* keep = box.addButton(keepMyEditsTitle(), QMessageBox::AcceptRole);
    QPushButton* reload = box.addButton(reloadFromDiskTitle(), QMessageBox::DestructiveRole);
    // Return keeps the edits, so a key typed without reading the question does not reload the
    // file.
    box.setDefaultButton(keep);
    exec(box);
    // Reloading needs a click on that very button. Any other outcome, including no clicked button
    // at all, counts as keeping the edits.
    return box.clickedButton() == reload ? ConflictChoice::reloadFromDisk : ConflictChoice::keepMyEdits;
  }

  std::optional<QString> chooseExportDestination(QWidget* parent, const QString& folder,
                                                 const QString& fileName) override {
    QFileDialog dialog(parent, QStringLiteral("Export PDF"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF documents (*.pdf)"));
    // Added only when the typed name has no suffix: "thesis" comes back as "thesis.pdf", but
    // "thesis.txt" stays as it is. The overwrite question is left at its default, so the panel
    // asks before it accepts an existing file.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export PDF"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Export As:"));
    dialog.setToolTip(QStringLiteral("Export the current document as a PDF."));
    dialog.selectFile(fileName);
    return run(dialog);
  }

  void showExportError(QWidget* parent, const QString& message) override {
    QMessageBox box(QMessageBox::Warning, exportFailedTitle(), exportFailedTitle(), QMessageBox::Ok, parent);
    box.setInformativeText(message);
    if (parent) box.setWindowModality(Qt::WindowModal);
    exec(box);
  }

  bool confirmMoveToTrash(QWidget* parent, const QString& title) override {
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setInformativeText(QCoreApplication::translate("Panels", "This operation cannot be undone."));
    if (parent) box.setWindowModality(Qt::WindowModal);
    QPushButton* trash = box.addButton(QCoreApplication::translate("Panels", "Move to Trash"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QCoreApplication::translate("Panels", "Cancel"), QMessageBox::RejectRole);
    // Cancel takes both Return and Escape, so only a deliberate choice of the other button moves
    // anything to the Trash.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    exec(box);
    // For buttons added by text and role, the number exec returns does not say which one was
    // pressed, so the clicked button itself is compared.
    return box.clickedButton() == trash;
  }

  // Works like confirmMoveToTrash, but the caller supplies the message and the destructive
  // button's label. Both are shown as given, so they must arrive already translated.
  bool confirmDeleteRecords(QWidget* parent, const QString& title, const QString& button, const QString& message) override {
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    if (parent) box.setWindowModality(Qt::WindowModal);
    QPushButton* destroy = box.addButton(button, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QCoreApplication::translate("Panels", "Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    exec(box);
    return box.clickedButton() == destroy;
  }
};

}  // namespace

// Built on the first call and kept until the program ends, so the reference may be held for as
// long as the shell runs.
Panels& Panels::qt() {
  static QtPanels panels;
  return panels;
}
