/*
 * A dialog around one text editor that hands its trimmed text to the add_ callback. An empty
 * answer clears and accepts the sheet; a message keeps it open for another try. The dialog is
 * reusable: reset() returns it to its blank state before the next open.
 */
#include "ui/bibliography/bib_paste_sheet.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/sidebar/sidebar_style.h"

namespace {

// Shares the translation context of the library view, so both sets of texts are looked up
// together.
QString sheetText(const char* key) { return QCoreApplication::translate("BibLibraryView", key); }

}  // namespace

BibPasteSheet::BibPasteSheet(std::function<std::optional<QString>(const QString&)> add, QWidget* parent)
    : QDialog(parent), add_(std::move(add)) {
  setWindowTitle(sheetText("Add Raw BibTeX"));
  setFixedWidth(sheetWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  auto* title = new QLabel(sheetText("Add Raw BibTeX"));
  title->setFont(SidebarStyle::font(13, QFont::DemiBold));
  column->addWidget(title);
  auto* explanation = new QLabel(sheetText("Paste one or more entries — they're appended to the file as-is."));
  explanation->setFont(SidebarStyle::font(11));
  QPalette secondary = explanation->palette();
  secondary.setColor(QPalette::WindowText, SidebarStyle::color(NamedColor::secondaryLabel));
  explanation->setPalette(secondary);
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  editor_ = new QPlainTextEdit;
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  editor_->setFont(mono);
  editor_->setMinimumHeight(220);
  // Named so that the border applies to the editor alone and not to its scroll bars or other
  // children.
  editor_->setObjectName(QStringLiteral("rawInput"));
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit#rawInput { border: 1px solid %1; border-radius: 6px; }")
                             .arg(SidebarStyle::color(NamedColor::separator).name(QColor::HexArgb)));
  column->addWidget(editor_, 1);
  error_ = new QLabel;
  error_->setFont(SidebarStyle::font(11));
  QPalette red = error_->palette();
  red.setColor(QPalette::WindowText, SidebarStyle::color(NamedColor::systemRed));
  error_->setPalette(red);
  error_->setWordWrap(true);
  error_->hide();
  column->addWidget(error_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancelButton_ = new QPushButton(sheetText("Cancel"));
  addButton_ = new QPushButton(sheetText("Add"));
  addButton_->setDefault(true);
  addButton_->setAutoDefault(true);
  buttons->addWidget(cancelButton_);
  buttons->addWidget(addButton_);
  column->addLayout(buttons);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(addButton_, &QPushButton::clicked, this, &BibPasteSheet::submit);
  // Runs for programmatic changes as well, so clearing the editor in reset() also disables "Add".
  // Text such as "  \n" counts as blank.
  connect(editor_, &QPlainTextEdit::textChanged, this,
          [this] { addButton_->setEnabled(!editor_->toPlainText().trimmed().isEmpty()); });
  // The editor has not changed yet, so textChanged has not set this first state.
  addButton_->setEnabled(false);
  // Return in the editor breaks the line (the default button takes it elsewhere); Ctrl+Return adds.
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  // The shortcut bypasses the button, so it has to check the button's state itself.
  connect(shortcut, &QShortcut::activated, this, [this] {
    if (addButton_->isEnabled()) submit();
  });
}

void BibPasteSheet::reset() {
  editor_->clear();
  error_->clear();
  error_->hide();
}

// Public and so callable without the button, hence its own test for blank text.
void BibPasteSheet::submit() {
  const QString text = editor_->toPlainText().trimmed();
  if (text.isEmpty()) return;
  // A value here means failure: the message is shown and the text stays for correction. An empty
  // optional falls through to the reset.
  if (const std::optional<QString> message = add_(text)) {
    error_->setText(*message);
    error_->show();
    return;
  }
  reset();
  accept();
}
