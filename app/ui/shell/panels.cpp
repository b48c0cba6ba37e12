#include "ui/shell/panels.h"

#include <QFileDialog>

namespace {
class QtPanels final : public Panels {
public:
  std::optional<QString> chooseProjectFolder(QWidget* parent) override {
    QFileDialog dialog(parent, QStringLiteral("Open Folder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
  }
};
}  // namespace

Panels& Panels::qt() {
  static QtPanels panels;
  return panels;
}
