/*
 * Builds the welcome window from hand-painted parts and turns its clicks and keys into signals;
 * opening the project itself is left to whoever is connected. Picking a folder, a file or a recent
 * entry settles on a folder path, records it in the recent projects, emits openProjectRequested
 * and closes the window. The recent list is thrown away and rebuilt when RecentProjects reports a
 * change, so its rows hold no lasting state. Painted widgets look up their colours as they paint,
 * while labels keep theirs in a palette that applyAppearance() must refresh. Connect the signals
 * before showing the window, because showEvent() can already emit one.
 */
#include "ui/shell/welcome_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/editor/services/named_colors.h"
#include "core/shell/app_version.h"
#include "core/shell/display_path.h"
#include "core/shell/recent_projects.h"
#include "core/shell/release_notes.h"
#include "core/workspace/workspace.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/shell/panels.h"
#include "ui/shell/shell_windows.h"
#include "ui/shell/vorel_resources.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

// Resolves the name against the appearance at the time of the call, so a stored result goes stale
// when light and dark switch.
QColor welcomeColor(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }

QColor welcomeWithAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

// Sizes are in pixels, not points, so the text keeps its proportion to the window's fixed pixel
// layout whatever size the application font has.
QFont welcomeFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

void setWelcomeInk(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

// The two columns' backgrounds, read from the appearance on every paint, so a change shows at once.
class WelcomeBackground : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The recent column has a fixed width and the left one takes the rest: 760 - 280 puts the
    // split at 480. The layout in the window's constructor uses the same constant, so the colours
    // line up with the columns.
    const int split = width() - WelcomeWindow::recentColumnWidth;
    painter.fillRect(QRect(0, 0, split, height()), welcomeColor(NamedColor::textBackground));
    painter.fillRect(QRect(split, 0, width() - split, height()), WelcomeWindow::recentListColor(Appearance::isDark()));
  }
};

// An action: the symbol in the accent tint, the title, on a faint rounded plate that is the click
// shape.
class WelcomeActionButton : public QPushButton {
public:
  WelcomeActionButton(const QString& symbol, const QString& title, QWidget* parent)
      : QPushButton(title, parent), symbol_(symbol) {
    setFlat(true);
    setCursor(Qt::ArrowCursor);
    setFont(welcomeFont(13));
    setMaximumWidth(300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The symbol's 20 pixels set the least height, giving 11 + 20 + 11 = 42; only a font taller than
  // 20 makes the button grow.
  QSize sizeHint() const override { return {300, 11 + std::max(20, fontMetrics().height()) + 11}; }

protected:
  // Clicks follow the painted shape, not the widget's rectangle: the point (1, 1) lies about 11
  // from the corner's centre at (9, 9), beyond the radius of 9, and so misses.
  bool hitButton(const QPoint& pos) const override { return plate().contains(pos); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = welcomeColor(NamedColor::label);
    painter.setPen(Qt::NoPen);
    painter.setBrush(welcomeWithAlpha(primary, isDown() ? 0.12 : 0.06));
    painter.drawPath(plate());
    const QRect frame(14, (height() - 20) / 2, 22, 20);
    const QImage image =
        SymbolCatalog::image(symbol_, welcomeColor(NamedColor::controlAccent), 17, devicePixelRatioF());
    // The image is measured in device pixels, so dividing by its ratio gives the size to draw: 34
    // pixels at ratio 2 take up 17. Symbols differ in width, hence the centring in a common frame,
    // which keeps the titles of all three buttons aligned.
    const QSizeF drawn = QSizeF(image.size()) / image.devicePixelRatio();
    painter.drawImage(QRectF(frame.center().x() + 0.5 - drawn.width() / 2, frame.center().y() + 0.5 - drawn.height() / 2,
                             drawn.width(), drawn.height()),
                      image);
    painter.setPen(primary);
    painter.setFont(font());
    // The title starts 10 after the symbol's frame and stops 14 short of the right edge: at width
    // 300 it begins at 46 and is 240 wide, ending at 286.
    painter.drawText(QRect(frame.right() + 1 + 10, 0, width() - frame.right() - 25, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
  }

private:
  // Shared by hitButton() and paintEvent(), so the click shape cannot drift from the drawn one.
  QPainterPath plate() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 9, 9);
    return path;
  }
  QString symbol_;
};

// The close control: the cross on a faint 20 × 20 circle, which is its click shape.
class WelcomeCloseButton : public QPushButton {
public:
  explicit WelcomeCloseButton(QWidget* parent) : QPushButton(parent) {
    setFixedSize(20, 20);
    setFlat(true);
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    // Keeps the keyboard focus off the cross, so Tab passes it by and Space cannot close the
    // window through it.
    setFocusPolicy(Qt::NoFocus);
  }

protected:
  bool hitButton(const QPoint& pos) const override {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    // Compares squared distances with the radius of 10 squared. From the centre (10, 10), the
    // point (3, 3) gives 49 + 49 = 98 and hits; (2, 3) gives 64 + 49 = 113 and misses.
    return d.x() * d.x() + d.y() * d.y() <= 100;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(welcomeWithAlpha(welcomeColor(NamedColor::label), 0.08));
    painter.drawEllipse(QRectF(rect()));
    const QImage cross = SymbolCatalog::image(u"xmark", welcomeColor(NamedColor::secondaryLabel), 9, devicePixelRatioF());
    const QSizeF drawn = QSizeF(cross.size()) / cross.devicePixelRatio();
    painter.drawImage(QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height()),
                      cross);
  }
};

QPixmap welcomeIcon(int side, double ratio) {
  // Must come before the renderer is made, since the ":/icons" path resolves only once the
  // resources are registered.
  ensureVorelResources();
  QSvgRenderer svg(QStringLiteral(":/icons/vorel.svg"));
  QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before the drawing, which need not cover
  // all of it.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  svg.render(&painter);
  // The painter has to let go of the image before it is changed and converted.
  painter.end();
  image.setDevicePixelRatio(ratio);
  return QPixmap::fromImage(image);
}

constexpr QKeyCombination kOpenFolderKey{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O};
constexpr QKeyCombination kNewProjectKey{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_N};
constexpr QKeyCombination kOpenFileKey{Qt::ControlModifier, Qt::Key_O};

// The keypad flag is dropped, but the other modifiers must match exactly: Ctrl+O opens a file,
// Ctrl+Shift+O a folder, and Ctrl+Alt+O is not taken. event() and keyPressEvent() both rely on
// this test.
bool isWelcomeKey(const QKeyEvent* event) {
  const QKeyCombination keys(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
  return keys == kOpenFolderKey || keys == kNewProjectKey || keys == kOpenFileKey;
}

}  // namespace

WelcomeRecentRow::WelcomeRecentRow(const QUrl& url, QWidget* parent)
    : QWidget(parent), url_(url), path_(displayPath(url.toLocalFile(), QDir::homePath())) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip(url.toLocalFile());
}

QString WelcomeRecentRow::name() const { return QFileInfo(url_.toLocalFile()).fileName(); }

QString WelcomeRecentRow::shownPath() const {
  // Left margin, icon, gap and right margin, 46 in all, as paintEvent() lays them out; a row 264
  // wide leaves 218 for the path. A very narrow row would make this negative, hence the clamp to 0
  // below.
  const int room = width() - 10 - 16 - 10 - 10;
  return QFontMetrics(welcomeFont(10)).elidedText(path_, Qt::ElideMiddle, std::max(0, room));
}

QSize WelcomeRecentRow::sizeHint() const {
  // Measured with the same fonts, the same gap of 1 and the same margins of 7 that paintEvent()
  // uses; change them together or the path line gets cut off.
  const int lines = QFontMetrics(welcomeFont(13, QFont::Medium)).height() + 1 + QFontMetrics(welcomeFont(10)).height();
  return {240, 7 + lines + 7};
}

QMenu* WelcomeRecentRow::makeContextMenu() {
  auto* menu = new QMenu(this);
  // The menu deletes itself on closing. Without this, each right-click would leave another one
  // behind as a child of the row.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("Remove from Recents")), &QAction::triggered, this,
          [this] { Q_EMIT removeRequested(url_); });
  return menu;
}

void WelcomeRecentRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QImage icon = SymbolCatalog::image(u"doc.text.fill", welcomeColor(NamedColor::controlAccent), 16, devicePixelRatioF());
  painter.drawImage(QRectF(10, (height() - 16) / 2.0, 16, 16), icon);
  const QFont nameFont = welcomeFont(13, QFont::Medium);
  const QFont pathFont = welcomeFont(10);
  const int left = 10 + 16 + 10;
  const int nameHeight = QFontMetrics(nameFont).height();
  painter.setFont(nameFont);
  painter.setPen(welcomeColor(NamedColor::label));
  painter.drawText(QRect(left, 7, width() - left - 10, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(name(), Qt::ElideRight, width() - left - 10));
  painter.setFont(pathFont);
  painter.setPen(welcomeColor(NamedColor::secondaryLabel));
  painter.drawText(QRect(left, 7 + nameHeight + 1, width() - left - 10, QFontMetrics(pathFont).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shownPath());
}

// Other buttons are left unaccepted and pass on to the parent widgets.
void WelcomeRecentRow::mousePressEvent(QMouseEvent* event) {
  // Taken, so the press on a row never drags the window.
  event->setAccepted(event->button() == Qt::LeftButton);
}

void WelcomeRecentRow::mouseReleaseEvent(QMouseEvent* event) {
  // As with a button, letting go outside the row cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked(url_);
}

// popup() returns at once, so the menu has to outlive this call; that is why it is made on the
// heap.
void WelcomeRecentRow::contextMenuEvent(QContextMenuEvent* event) { makeContextMenu()->popup(event->globalPos()); }

WelcomeWindow::WelcomeWindow(Panels& panels, RecentProjects& recents, DefaultsStore& defaults, QWidget* parent)
    : QMainWindow(parent), panels_(panels), recents_(recents), defaults_(defaults) {
  setWindowTitle(QStringLiteral("Welcome to Vorel"));
  // A hidden title bar: the window moves by its background.
  setWindowFlag(Qt::FramelessWindowHint);
  // Here "size" is the class's own constant, which hides QWidget::size().
  setFixedSize(size);

  auto* content = new WelcomeBackground(this);
  auto* columns = new QHBoxLayout(content);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);

  auto* left = new QWidget(content);
  auto* stack = new QVBoxLayout(left);
  stack->setContentsMargins(24, 0, 24, 0);
  stack->setSpacing(0);
  stack->addStretch(1);
  auto* icon = new QLabel(left);
  // Rendered at twice the screen's ratio, at least 232 pixels square, and scaled down by the label
  // to 116, which keeps the edges fine.
  icon->setPixmap(welcomeIcon(116, std::max(1.0, devicePixelRatioF()) * 2));
  icon->setFixedSize(116, 116);
  icon->setScaledContents(true);
  stack->addWidget(icon, 0, Qt::AlignHCenter);
  stack->addSpacing(6);
  auto* title = new QLabel(QStringLiteral("Vorel"), left);
  title->setFont(welcomeFont(38, QFont::DemiBold));
  stack->addWidget(title, 0, Qt::AlignHCenter);
  stack->addSpacing(2);
  const QString version = compiledVersion().isEmpty() ? QStringLiteral("1.0") : compiledVersion();
  version_ = new QLabel(QStringLiteral("Version ") + version, left);
  version_->setFont(welcomeFont(12));
  stack->addWidget(version_, 0, Qt::AlignHCenter);
  stack->addSpacing(26);
  openFolder_ = new WelcomeActionButton(QStringLiteral("folder"), QStringLiteral("Open Folder…"), left);
  newProject_ = new WelcomeActionButton(QStringLiteral("doc.badge.plus"), QStringLiteral("New Project from Template…"), left);
  openFile_ = new WelcomeActionButton(QStringLiteral("doc.text"), QStringLiteral("Open File…"), left);
  for (QPushButton* button : {openFolder_, newProject_, openFile_}) {
    if (button != openFolder_) stack->addSpacing(10);
    stack->addWidget(button, 0, Qt::AlignHCenter);
  }
  stack->addSpacing(12);
  note_ = new QLabel(QStringLiteral("Opening a file opens its folder as the project."), left);
  note_->setFont(welcomeFont(10));
  stack->addWidget(note_, 0, Qt::AlignHCenter);
  stack->addStretch(1);
  columns->addWidget(left, 1);

  auto* right = new QWidget(content);
  right->setFixedWidth(recentColumnWidth);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  heading_ = new QLabel(QStringLiteral("Recent Projects"), right);
  heading_->setFont(welcomeFont(13, QFont::Bold));
  heading_->setContentsMargins(16, 18, 16, 8);
  column->addWidget(heading_);
  auto* scroll = new QScrollArea(right);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  listHost_ = new QWidget(scroll);
  listHost_->setAutoFillBackground(false);
  listLayout_ = new QVBoxLayout(listHost_);
  listLayout_->setContentsMargins(8, 0, 8, 8);
  listLayout_->setSpacing(2);
  scroll->setWidget(listHost_);
  // The column's colour shows through; setWidget() turned the fill on.
  listHost_->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  // Made once and kept across rebuilds; rebuildList() puts it into the layout only while there is
  // nothing to list.
  empty_ = new QLabel(QStringLiteral("No recent projects"), listHost_);
  empty_->setAlignment(Qt::AlignCenter);
  columns->addWidget(right);
  setCentralWidget(content);

  // Sits outside the layout, placed by hand over the left column and raised so that the column
  // does not cover it.
  close_ = new WelcomeCloseButton(content);
  close_->move(12, 12);
  close_->raise();

  connect(openFolder_, &QPushButton::clicked, this, &WelcomeWindow::openFolder);
  connect(newProject_, &QPushButton::clicked, this, &WelcomeWindow::templatePickerRequested);
  connect(openFile_, &QPushButton::clicked, this, &WelcomeWindow::openFile);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(&recents_, &RecentProjects::urlsChanged, this, &WelcomeWindow::rebuildList);
  // Both calls need the labels and the list layout, so they stay at the end of the constructor.
  rebuildList();
  applyAppearance();
}

QColor WelcomeWindow::recentListColor(bool dark) { return dark ? QColor(44, 43, 48) : QColor(247, 249, 249); }

QList<WelcomeRecentRow*> WelcomeWindow::rows() const {
  // Only direct children of the host count, and the empty label is left out by its type.
  return listHost_->findChildren<WelcomeRecentRow*>(Qt::FindDirectChildrenOnly);
}

void WelcomeWindow::openFolder() {
  const std::optional<QString> folder = panels_.chooseProjectFolder(this);
  if (!folder) return;
  const QFileInfo info(*folder);
  // The canonical path is empty when the folder does not exist; the cleaned path then stands in.
  // Otherwise links are resolved, so one folder reached by two routes gets one entry.
  const QString path = info.canonicalFilePath().isEmpty() ? QDir::cleanPath(*folder) : info.canonicalFilePath();
  recents_.add(QUrl::fromLocalFile(path));
  Q_EMIT openProjectRequested(path);
  close();
}

void WelcomeWindow::openFile() {
  const std::optional<QString> file = panels_.chooseProjectFile(this);
  if (!file) return;
  const QFileInfo info(*file);
  // Only the folder is resolved, and the file keeps its own name. If /home/me/link points to
  // /srv/app, picking link/main.txt gives the folder /srv/app and the file /srv/app/main.txt, even
  // when main.txt is itself a link.
  const QString canonical = QFileInfo(info.absolutePath()).canonicalFilePath();
  const QString folder = canonical.isEmpty() ? QDir::cleanPath(info.absolutePath()) : canonical;
  // The pending file is stored under this address before the signal goes out, so that it is
  // already there when the project window gets made.
  const QUrl folderURL = QUrl::fromLocalFile(folder);
  // Named under the folder as the project's tree names it, so the window finds it.
  pendingFileOpens().insert(folderURL, QUrl::fromLocalFile(QDir(folder).filePath(info.fileName())));
  recents_.add(folderURL);
  Q_EMIT openProjectRequested(folder);
  close();
}

void WelcomeWindow::openRecent(const QUrl& folder) {
  // No existence check here: the showing's prune has run.
  recents_.add(folder);
  Q_EMIT openProjectRequested(folder.toLocalFile());
  close();
}

void WelcomeWindow::rebuildList() {
  // Deleting a row also takes it out of the layout. What the next loop removes are the stretches
  // and the empty label's item; deleting an item does not delete its widget, so the label
  // survives.
  for (WelcomeRecentRow* row : rows()) delete row;
  while (QLayoutItem* item = listLayout_->takeAt(0)) delete item;
  const QList<QUrl>& urls = recents_.urls();
  empty_->setVisible(urls.isEmpty());
  if (urls.isEmpty()) {
    listLayout_->addStretch(1);
    listLayout_->addWidget(empty_);
    listLayout_->addStretch(1);
    return;
  }
  for (const QUrl& url : urls) {
    auto* row = new WelcomeRecentRow(url, listHost_);
    connect(row, &WelcomeRecentRow::clicked, this, &WelcomeWindow::openRecent);
    // Queued: the row that asked is deleted by the rebuild.
    connect(row, &WelcomeRecentRow::removeRequested, this, [this](const QUrl& folder) { recents_.remove(folder); },
            Qt::QueuedConnection);
    listLayout_->addWidget(row);
  }
  listLayout_->addStretch(1);
}

// The inks go to the labels, not to the window, so setting them does not send the window another
// palette change and event() does not loop.
void WelcomeWindow::applyAppearance() {
  setWelcomeInk(version_, welcomeColor(NamedColor::secondaryLabel));
  setWelcomeInk(note_, welcomeColor(NamedColor::tertiaryLabel));
  setWelcomeInk(empty_, welcomeColor(NamedColor::tertiaryLabel));
  for (QLabel* label : findChildren<QLabel*>())
    if (label != version_ && label != note_ && label != empty_) setWelcomeInk(label, welcomeColor(NamedColor::label));
  // Buttons, rows and backgrounds hold no colours of their own; a repaint is enough for them.
  update();
  for (QWidget* child : findChildren<QWidget*>()) child->update();
}

bool WelcomeWindow::event(QEvent* event) {
  // The menu bar's Ctrl+Shift+O is the same key: taking the override lets the window's own action,
  // which also closes it, win over the ambiguity.
  if (event->type() == QEvent::ShortcutOverride && isWelcomeKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) applyAppearance();
  return QMainWindow::event(event);
}

// Accepting the override in event() makes the key arrive here as an ordinary press. The last
// branch stands for the one key left over, so a key added to isWelcomeKey() needs its own branch
// here or it would open a file.
void WelcomeWindow::keyPressEvent(QKeyEvent* event) {
  if (!isWelcomeKey(event)) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  const QKeyCombination keys(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
  if (keys == kOpenFolderKey) openFolder();
  else if (keys == kNewProjectKey) Q_EMIT templatePickerRequested();
  else openFile();
}

void WelcomeWindow::mousePressEvent(QMouseEvent* event) {
  // Presses reach this point when no child took them, which includes those on plain labels. The
  // native handle is null until the window has been created.
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  QMainWindow::mousePressEvent(event);
}

void WelcomeWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window coming back from the task bar is not a new showing.
  if (event->spontaneous()) return;
  // Runs before the user can click a row, which openRecent() counts on.
  recents_.pruneMissing();
  if (const std::function<void()> capture = captureFinderOpen()) capture();
  if (ReleaseNotes::showOnWelcome(defaults_, ReleaseNotes::currentVersion())) Q_EMIT releaseNotesRequested();
}
