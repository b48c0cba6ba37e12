#include "ui/shell/shell_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "core/shell/window_frame.h"
#include "ui/window/project_window_view.h"

std::function<void()>& captureFinderOpen() {
  static std::function<void()> capture;
  return capture;
}

namespace {

void runCaptureFinderOpen() {
  // The hook may open windows, which replace it: run a copy.
  if (const std::function<void()> capture = captureFinderOpen()) capture();
}

}  // namespace

WelcomeWindow::WelcomeWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Welcome to Vorel"));
  // A hidden title bar: the window moves by its background.
  setWindowFlag(Qt::FramelessWindowHint);
  setFixedSize(size);
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  auto* title = new QLabel(QStringLiteral("Welcome to Vorel"), content);
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * 2);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  openFolder_ = new QPushButton(QStringLiteral("Open Folder…"), content);
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(openFolder_, 0, Qt::AlignCenter);
  layout->addStretch();
  setCentralWidget(content);
  connect(openFolder_, &QPushButton::clicked, this, &WelcomeWindow::openFolderRequested);
}

void WelcomeWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  QMainWindow::mousePressEvent(event);
}

void WelcomeWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  runCaptureFinderOpen();
}

StandInWindow::StandInWindow(const QString& title, QSize size, bool hiddenTitleBar, QWidget* parent)
    : QMainWindow(parent) {
  setWindowTitle(title);
  setWindowFlag(Qt::FramelessWindowHint, hiddenTitleBar);
  setFixedSize(size);
  auto* label = new QLabel(title, this);
  label->setAlignment(Qt::AlignCenter);
  setCentralWidget(label);
}

void StandInWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  QMainWindow::mousePressEvent(event);
}

ProjectWindow::ProjectWindow(QString canonicalFolder, Panels& panels, QWidget* parent)
    : QMainWindow(parent),
      folder_(std::move(canonicalFolder)),
      view_(new ProjectWindowView(QUrl::fromLocalFile(folder_), panels, AppSettings::shared(), this)) {
  setWindowTitle(view_->windowTitleText());
  setMinimumSize(minimumProjectWindowSize.toSize());
  setCentralWidget(view_);
  view_->onTitleChanged = [this](const QString& title) { setWindowTitle(title); };
  view_->onRecordsChanged = [this](const FocusedRecords& records) { setRecords(records); };

  std::optional<QSizeF> screen;
  if (QScreen* primary = QGuiApplication::primaryScreen()) screen = QSizeF(primary->availableSize());
  const QSizeF size = defaultWindowSize(screen, DefaultsStore::standard().string(QStringLiteral("projectWindowFrame")));
  resize(size.toSize());
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    QRect area = primary->availableGeometry();
    std::optional<QRectF> saved = rectFromString(DefaultsStore::standard().string(QStringLiteral("projectWindowFrame")).value_or(QString()));
    if (saved && saved->width() > 0 && saved->height() > 0)
      setGeometry(clampFrame(*saved, QRectF(area)).toRect());
    else
      move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void ProjectWindow::setRecords(FocusedRecords records) {
  records_ = std::move(records);
  Q_EMIT recordsChanged();
}

void ProjectWindow::closeEvent(QCloseEvent* event) {
  view_->windowWillDisappear();
  saveFrame();
  QMainWindow::closeEvent(event);
}

void ProjectWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  runCaptureFinderOpen();
}

void ProjectWindow::saveFrame() {
  const QString text = stringFromRect(QRectF(geometry()));
  DefaultsStore& store = DefaultsStore::standard();
  if (store.string(QStringLiteral("projectWindowFrame")) != text) store.set(QStringLiteral("projectWindowFrame"), text);
}
