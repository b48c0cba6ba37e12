/*
 * Builds the Packages settings page and the two kinds of rows it lists. User actions go straight
 * to the PackageLibrary, and its changed signal leads back to refresh(), which copies the
 * library's lists and errors into the widgets, so the action handlers add and remove no rows
 * themselves. Downloaded packages go to a list that positions rows by arithmetic and makes them as
 * they are needed, while namespaces sit in an ordinary layout and are all built at once. Rows do
 * their work through callbacks given at construction. Replaced rows are deleted later, because a
 * rebuild can start inside a row's own click.
 */
#include "ui/settings/packages_settings_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/editor/services/named_colors.h"
#include "core/settings/defaults_store.h"
#include "core/shell/display_path.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/settings/settings_form.h"
#include "ui/shell/file_manager.h"
#include "ui/shell/panels.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

constexpr double kIdleButtonOpacity = 0.35;
// The lists' margins around their rows: at the sides, and above the first and below the last.
constexpr int kRowListSide = 8;
constexpr int kRowListEnd = 4;

QColor packagesColor(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }

// The tint is resolved against the current appearance and baked into the pixmap when the label is
// made. Fractional sizes are truncated by int(), so 12.5 would give a 12 by 12 label.
QLabel* packagesSymbolLabel(const QString& symbol, NamedColor tint, double points = 16) {
  auto* label = new QLabel;
  label->setPixmap(SymbolCatalog::icon(symbol, packagesColor(tint), points).pixmap(int(points), int(points)));
  label->setFixedSize(int(points), int(points));
  return label;
}

QLabel* tintedCaption(const QString& text, NamedColor tint) {
  QLabel* label = SettingsForm::captionText(text);
  QPalette ink = label->palette();
  ink.setColor(QPalette::WindowText, packagesColor(tint));
  label->setPalette(ink);
  return label;
}

QLabel* mediumText(const QString& text) {
  auto* label = new QLabel(text);
  // QLabel guesses the format by default, so a name that looks like markup would be rendered as
  // rich text; plain text shows it literally.
  label->setTextFormat(Qt::PlainText);
  QFont medium = label->font();
  medium.setWeight(QFont::Medium);
  label->setFont(medium);
  return label;
}

// The red line under a box's controls: a warning symbol and the message, at most three lines.
QWidget* packagesErrorLine(QLabel*& text) {
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(packagesSymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), NamedColor::systemRed, 12), 0, Qt::AlignTop);
  text = tintedCaption({}, NamedColor::systemRed);
  // Room for three lines plus two pixels: a line spacing of 14 gives a limit of 44.
  text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 2);
  row->addWidget(text, 1);
  line->hide();
  return line;
}

QLabel* emptyText(const QString& text) {
  QLabel* label = tintedCaption(text, NamedColor::tertiaryLabel);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumHeight(52);
  return label;
}

// A list that grows with the box: rows stacked at the top of a scrolling column.
QWidget* rowList(QVBoxLayout*& rows) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget;
  rows = new QVBoxLayout(column);
  rows->setContentsMargins(kRowListSide, kRowListEnd, kRowListSide, kRowListEnd);
  rows->setSpacing(0);
  rows->addStretch(1);
  scroll->setWidget(column);
  return scroll;
}

QGroupBox* box(const QString& title, QVBoxLayout*& content) {
  auto* group = new QGroupBox(title);
  content = new QVBoxLayout(group);
  content->setSpacing(8);
  return group;
}

// The stretch after `list` in its box's layout takes the room the hidden list leaves.
void setTrailingStretch(QWidget* list, bool on) {
  auto* layout = static_cast<QBoxLayout*>(list->parentWidget()->layout());
  layout->setStretch(layout->count() - 1, on ? 1 : 0);
}

// Starts from an empty caption so that the text is first set with Markdown already in force.
QLabel* markdownCaption(const QString& text) {
  QLabel* label = SettingsForm::captionText({});
  label->setTextFormat(Qt::MarkdownText);
  label->setText(text);
  return label;
}

}  // namespace

// The button is made without a parent. A subclass has to add it to its own layout, which makes the
// row its owner; both row types do so in their constructors. The effect belongs to the button.
PackagesHoverRow::PackagesHoverRow(QWidget* parent) : QWidget(parent) {
  button_ = new QToolButton;
  button_->setAutoRaise(true);
  opacity_ = new QGraphicsOpacityEffect(button_);
  opacity_->setOpacity(kIdleButtonOpacity);
  button_->setGraphicsEffect(opacity_);
  setAttribute(Qt::WA_Hover);
}

double PackagesHoverRow::buttonOpacity() const { return opacity_->opacity(); }

void PackagesHoverRow::enterEvent(QEnterEvent* event) {
  opacity_->setOpacity(1);
  QWidget::enterEvent(event);
}

void PackagesHoverRow::leaveEvent(QEvent* event) {
  opacity_->setOpacity(kIdleButtonOpacity);
  QWidget::leaveEvent(event);
}

// exec() blocks until the menu closes, and the local pointer keeps the menu alive that long, then
// deletes it.
void PackagesHoverRow::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = makeMenu();
  menu->exec(event->globalPos());
}

namespace {

// The row frame both lists share: symbol, two lines of text, then what the caller adds.
QHBoxLayout* rowFrame(QWidget* row, const QString& symbol, QLabel* title, QLabel* detail) {
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(10);
  line->addWidget(packagesSymbolLabel(symbol, NamedColor::controlAccent));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(title);
  texts->addWidget(detail);
  line->addLayout(texts, 1);
  return line;
}

}  // namespace

// The parameters are moved into the members first, so the body must read package_ and not the
// emptied `package`. button_ already exists here, made by the base constructor.
PackageRow::PackageRow(InstalledPackage package, std::function<void()> onDelete, std::function<void(const QString&)> reveal,
                       QWidget* parent)
    : PackagesHoverRow(parent), package_(std::move(package)), onDelete_(std::move(onDelete)), reveal_(std::move(reveal)) {
  QLabel* detail = SettingsForm::captionText(package_.namespace_ + QStringLiteral(" · ") + package_.version);
  // One line: wrapped labels make every row of a long list answer height-for-width queries.
  detail->setWordWrap(false);
  QHBoxLayout* line = rowFrame(this, QStringLiteral("shippingbox.fill"), mediumText(package_.name), detail);
  button_->setIcon(SymbolCatalog::icon(QStringLiteral("trash"), packagesColor(NamedColor::systemRed), 14));
  button_->setToolTip(tr("Delete the downloaded package"));
  line->addWidget(button_);
  connect(button_, &QToolButton::clicked, this, [this] {
    // An empty std::function throws when called, so each callback is tested first and a row
    // without one ignores the click.
    if (onDelete_) onDelete_();
  });
}

void PackageRow::copyImportSpec() const {
  // Namespace "preview", name "brisq" and version "0.3.1" give "@preview/brisq:0.3.1", the form
  // the download field's placeholder shows.
  const QString spec = QLatin1Char('@') + package_.namespace_ + QLatin1Char('/') + package_.name + QLatin1Char(':') + package_.version;
  // Plain text only: nothing else goes with it.
  auto* data = new QMimeData;
  data->setText(spec);
  // The clipboard takes ownership of the data, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

std::unique_ptr<QMenu> PackageRow::makeMenu() {
  auto menu = std::make_unique<QMenu>();
  menu->addAction(tr("Copy Import Spec"), this, &PackageRow::copyImportSpec);
  menu->addAction(tr("Show in File Manager"), this, [this] {
    if (reveal_) reveal_(package_.path);
  });
  menu->addSeparator();
  menu->addAction(tr("Delete"), this, [this] {
    if (onDelete_) onDelete_();
  });
  return menu;
}

// With widgetResizable on, the column follows the viewport but never gets smaller than its minimum
// height. That minimum, set in setPackages(), is what gives the scroll bar its range while most
// rows do not exist. setWidget() also installs this object as the column's event filter, which
// eventFilter() depends on.
PackageRowList::PackageRowList(std::function<void(const InstalledPackage&)> onDelete,
                               std::function<void(const QString&)> reveal, QWidget* parent)
    : QScrollArea(parent), onDelete_(std::move(onDelete)), reveal_(std::move(reveal)) {
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No layout: a thousand rows in one would be laid out, and deleted, as one.
  column_ = new QWidget;
  setWidget(column_);
}

// Replaces the whole list. Rows of the old list are not reused, even for packages that stay, and
// each slot starts as null until row() fills it.
void PackageRowList::setPackages(const QList<InstalledPackage>& packages) {
  // Old rows go later: the click being handled may come from one of them.
  for (PackageRow* row : std::as_const(rows_)) {
    if (!row) continue;
    row->hide();
    row->deleteLater();
  }
  packages_ = packages;
  rows_ = QVector<PackageRow*>(packages_.size(), nullptr);
  // The first row measures them all.
  rowHeight_ = 0;
  // Must come before the height is computed, since making row 0 sets rowHeight_. Resetting the
  // height to 0 above is what triggers the new measurement.
  if (!packages_.isEmpty()) row(0);
  // Three rows of 40 pixels need 2 * 4 + 3 * 40 = 128. An empty list needs none, so nothing is
  // left to scroll.
  column_->setMinimumHeight(packages_.isEmpty() ? 0 : 2 * kRowListEnd + count() * rowHeight_);
  makeVisibleRows();
}

// An index outside the list gives null, which lets focusNextPrevChild() ask for the neighbour of
// the first or last row without a check of its own. A row that exists is returned as it is, so
// repeated calls are cheap.
PackageRow* PackageRowList::row(int index) {
  if (index < 0 || index >= count()) return nullptr;
  if (rows_[index]) return rows_[index];
  const InstalledPackage& package = packages_[index];
  // The callback captures a copy of the package, not a reference into packages_: deleting can lead
  // to setPackages(), which replaces that list while the callback is still running.
  auto* made = new PackageRow(
      package,
      [this, package] {
        if (onDelete_) onDelete_(package);
      },
      reveal_, column_);
  rows_[index] = made;
  if (rowHeight_ == 0) {
    // Polishing applies the style and its fonts first, so the size hint is the one the shown row
    // will have. This has to happen before placeRow(), which multiplies by the height.
    made->ensurePolished();
    rowHeight_ = made->sizeHint().height();
  }
  // Tab moves through the rows in their order, whatever order they were made in.
  int before = index - 1;
  while (before >= 0 && !rows_[before]) --before;
  // With rows 0 and 5 made, making row 3 finds row 0 before it and goes in right after it, giving
  // 0, 3, 5. With no earlier row made, the button follows the list itself.
  QWidget::setTabOrder(before >= 0 ? static_cast<QWidget*>(rows_[before]->button()) : this, made->button());
  placeRow(index);
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  made->show();
  return made;
}

int PackageRowList::madeRowCount() const {
  return int(std::count_if(rows_.begin(), rows_.end(), [](PackageRow* row) { return row; }));
}

// The row must exist and rowHeight_ must be set. At a height of 40 and a column width of 300, row
// 3 lies at y = 4 + 3 * 40 = 124 and is 300 - 2 * 8 = 284 wide.
void PackageRowList::placeRow(int index) {
  rows_[index]->setGeometry(kRowListSide, kRowListEnd + index * rowHeight_,
                            qMax(0, column_->width() - 2 * kRowListSide), rowHeight_);
}

// Turns the scroll position into a range of indexes and makes what is missing in it. Rows that
// scroll out again are kept until the next setPackages(), so the number made only grows in
// between.
void PackageRowList::makeVisibleRows() {
  // A hidden list has no view yet, only a default size: showing it makes its rows.
  if (!isVisible() || packages_.isEmpty() || rowHeight_ <= 0) return;
  const int top = verticalScrollBar()->value();
  const int first = qMax(0, (top - kRowListEnd) / rowHeight_);
  // Scrolled to 100 in a viewport 200 high, rows of 40 give first = 96 / 40 = 2 and last = 296 /
  // 40 = 7. Partly visible rows count, and the clamps cover the end margins and lists shorter than
  // the viewport.
  const int last = qMin(count() - 1, (top + viewport()->height() - kRowListEnd) / rowHeight_);
  for (int index = first; index <= last; ++index) row(index);
}

void PackageRowList::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  makeVisibleRows();
}

void PackageRowList::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  makeVisibleRows();
}

void PackageRowList::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // A taller viewport uncovers rows without any scrolling, so scrollContentsBy() alone would miss
  // them.
  makeVisibleRows();
}

bool PackageRowList::eventFilter(QObject* watched, QEvent* event) {
  // The base class goes first because it brings the scroll bars up to date with the column's size,
  // and makeVisibleRows() reads the scroll position. Its result is passed on, so the filter
  // swallows nothing by itself.
  const bool handled = QScrollArea::eventFilter(watched, event);
  // A new width (the scroll bar came or went) reaches every made row.
  if (watched == column_ && event->type() == QEvent::Resize) {
    for (int index = 0; index < count(); ++index)
      if (rows_[index]) placeRow(index);
    makeVisibleRows();
  }
  return handled;
}

// Qt moves the focus along widgets that exist, so an unmade neighbour would be skipped. From row
// 7, Shift+Tab makes row 6 before the base class moves the focus; the base class then scrolls to
// the focused button, which can make further rows.
bool PackageRowList::focusNextPrevChild(bool next) {
  // The row Tab goes to next may not be made yet.
  QWidget* focused = focusWidget();
  for (int index = 0; focused && index < count(); ++index) {
    if (rows_[index] && rows_[index]->button() == focused) {
      row(next ? index + 1 : index - 1);
      break;
    }
  }
  return QScrollArea::focusNextPrevChild(next);
}

NamespaceRow::NamespaceRow(LocalNamespace entry, int packageCount, std::function<void()> onRemove,
                           std::function<void(const QString&)> reveal, QWidget* parent)
    : PackagesHoverRow(parent), entry_(std::move(entry)), onRemove_(std::move(onRemove)), reveal_(std::move(reveal)) {
  path_ = SettingsForm::captionText(displayPath(entry_.path, QDir::homePath()));
  path_->setWordWrap(false);
  path_->setToolTip(entry_.path);
  path_->setMinimumWidth(40);
  // Ignoring the width hint keeps a long path from widening the row: the label takes the space
  // that is left, down to 40 pixels, and the tooltip holds the full path.
  path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QHBoxLayout* line = rowFrame(this, QStringLiteral("folder.fill"), mediumText(QLatin1Char('@') + entry_.namespace_), path_);
  // Only exactly one takes the singular, so an empty folder reads "0 packages". The number is
  // fixed for the life of the row.
  count_ = tintedCaption(packageCount == 1 ? tr("1 package") : tr("%1 packages").arg(packageCount), NamedColor::tertiaryLabel);
  count_->setWordWrap(false);
  line->addWidget(count_);
  button_->setIcon(SymbolCatalog::icon(QStringLiteral("minus.circle"), packagesColor(NamedColor::systemRed), 14));
  button_->setToolTip(tr("Forget this namespace (keeps your files)"));
  line->addWidget(button_);
  connect(button_, &QToolButton::clicked, this, [this] {
    if (onRemove_) onRemove_();
  });
}

std::unique_ptr<QMenu> NamespaceRow::makeMenu() {
  auto menu = std::make_unique<QMenu>();
  menu->addAction(tr("Show in File Manager"), this, [this] {
    if (reveal_) reveal_(entry_.path);
  });
  menu->addSeparator();
  menu->addAction(tr("Forget Namespace"), this, [this] {
    if (onRemove_) onRemove_();
  });
  return menu;
}

PackagesSettingsView::PackagesSettingsView(DefaultsStore& defaults, Panels& panels, QWidget* parent)
    : PackagesSettingsView(
          defaults, panels, [](const QString& path) { showInFileManager({QUrl::fromLocalFile(path)}); }, parent) {}

// The library is made before any widget because the signal connections and the closing refresh()
// use it. Both boxes have stretch 1 and so share the page's spare height.
PackagesSettingsView::PackagesSettingsView(DefaultsStore& defaults, Panels& panels,
                                           std::function<void(const QString&)> reveal, QWidget* parent)
    : QWidget(parent), panels_(panels), reveal_(std::move(reveal)), library_(std::make_unique<PackageLibrary>(defaults)) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(20, 20, 20, 20);
  page->setSpacing(14);

  QVBoxLayout* online = nullptr;
  QGroupBox* onlineBox = box(tr("Online packages"), online);
  online->addWidget(markdownCaption(
      tr("Downloaded automatically when you `#import \"@preview/…\"`. Download one ahead of time by spec:")));
  auto* specRow = new QHBoxLayout;
  specRow->setSpacing(8);
  spec_ = new QLineEdit;
  spec_->setPlaceholderText(tr("@preview/brisq:0.3.1"));
  specRow->addWidget(spec_, 1);
  download_ = new QPushButton(tr("Download"));
  specRow->addWidget(download_);
  spinner_ = new QProgressBar;
  // A range from 0 to 0 turns the bar into a busy indicator with no percentage.
  spinner_->setRange(0, 0);
  spinner_->setTextVisible(false);
  spinner_->setFixedSize(48, 10);
  spinner_->hide();
  specRow->addWidget(spinner_);
  online->addLayout(specRow);
  online->addWidget(packagesErrorLine(downloadError_));
  packagesEmpty_ = emptyText(tr("No @preview packages downloaded yet"));
  online->addWidget(packagesEmpty_);
  packageList_ = new PackageRowList([this](const InstalledPackage& package) { delete_(package); }, reveal_);
  online->addWidget(packageList_, 1);
  online->addStretch(0);
  page->addWidget(onlineBox, 1);

  QVBoxLayout* local = nullptr;
  QGroupBox* localBox = box(tr("Local packages"), local);
  local->addWidget(markdownCaption(
      tr("Register a folder as a namespace. A folder containing `my_libs/<version>/`, registered as `personal`, imports "
         "as `@personal/my_libs:<version>`. Removing only forgets the mapping — your files stay put.")));
  auto* namespaceRow = new QHBoxLayout;
  namespaceRow->setSpacing(8);
  namespace_ = new QLineEdit;
  namespace_->setPlaceholderText(tr("namespace (optional)"));
  namespaceRow->addWidget(namespace_, 1);
  link_ = new QPushButton(tr("Link Folder…"));
  namespaceRow->addWidget(link_);
  local->addLayout(namespaceRow);
  local->addWidget(packagesErrorLine(namespaceError_));
  namespacesEmpty_ = emptyText(tr("No namespaces registered yet"));
  local->addWidget(namespacesEmpty_);
  namespaceList_ = rowList(namespaceRowsLayout_);
  local->addWidget(namespaceList_, 1);
  local->addStretch(0);
  page->addWidget(localBox, 1);

  connect(spec_, &QLineEdit::returnPressed, this, &PackagesSettingsView::startDownload);
  connect(spec_, &QLineEdit::textChanged, this, &PackagesSettingsView::updateDownloadControls);
  connect(download_, &QPushButton::clicked, this, &PackagesSettingsView::startDownload);
  connect(namespace_, &QLineEdit::returnPressed, this, &PackagesSettingsView::linkFolder);
  connect(link_, &QPushButton::clicked, this, &PackagesSettingsView::linkFolder);
  connect(library_.get(), &PackageLibrary::changed, this, &PackagesSettingsView::refresh);
  // Comes last because it touches the labels, lists and buttons made above, and sets their first
  // visibility.
  refresh();
}

PackagesSettingsView::~PackagesSettingsView() = default;

// Reached by the button and by Return in the field; Return does not depend on the button being
// enabled, so blank text can arrive here. The callback may run after the page is gone, hence the
// QPointer. The text is cleared only when there is no error, so a mistyped spec stays for
// correction.
void PackagesSettingsView::startDownload() {
  QPointer<PackagesSettingsView> self(this);
  library_->download(spec_->text(), [self] {
    if (self && !self->library_->downloadError()) self->spec_->clear();
  });
  // A blank field downloads nothing, and nothing failed: it is cleared as after a success.
  if (!library_->isWorking() && !library_->downloadError()) spec_->clear();
}

// A cancelled panel changes nothing and keeps the typed name. With the field blank, the folder's
// own name is used: "/work/my_libs" becomes "my_libs". After an error the typed name stays in the
// field.
void PackagesSettingsView::linkFolder() {
  std::optional<QString> folder = panels_.chooseNamespaceFolder(window());
  if (!folder) return;
  const QString typed = namespace_->text().trimmed();
  library_->addNamespace(*folder, typed.isEmpty() ? QDir(*folder).dirName() : typed);
  if (!library_->namespaceError()) namespace_->clear();
}

void PackagesSettingsView::delete_(const InstalledPackage& package) { library_->remove(package); }

void PackagesSettingsView::updateDownloadControls() {
  const bool working = library_->isWorking();
  spec_->setEnabled(!working);
  // Spaces and tabs only leave nothing to download; a line break is left to the library.
  QString typed = spec_->text();
  // Works on a copy, so the field keeps what was typed. Two spaces and a tab come out empty and
  // leave the button disabled.
  typed.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
  download_->setEnabled(!working && !typed.isEmpty());
  spinner_->setVisible(working);
}

// Safe to repeat: texts and visibility are set on each call, but rows are rebuilt only where the
// library's list differs from the one shown. While a download merely changes state, scroll
// position and rows therefore stay.
void PackagesSettingsView::refresh() {
  updateDownloadControls();
  const PackageLibrary& library = *library_;
  downloadError_->setText(library.downloadError().value_or(QString()));
  downloadError_->parentWidget()->setVisible(library.downloadError().has_value());
  namespaceError_->setText(library.namespaceError().value_or(QString()));
  namespaceError_->parentWidget()->setVisible(library.namespaceError().has_value());

  // Old rows go later: the click being handled may come from one of them.
  const auto dropNamespaceRows = [](auto& rows) {
    for (QWidget* row : rows) {
      // Hiding matters because the old rows remain in the layout until they are really deleted;
      // hidden, they take no room beside their replacements.
      row->hide();
      row->deleteLater();
    }
    rows.clear();
  };
  if (shownPackages_ != library.downloadedPackages()) {
    shownPackages_ = library.downloadedPackages();
    // While the list is still hidden this makes the first row only; the setVisible() below then
    // brings showEvent(), which makes the others in view.
    packageList_->setPackages(shownPackages_);
  }
  packagesEmpty_->setVisible(shownPackages_.isEmpty());
  packageList_->setVisible(!shownPackages_.isEmpty());
  // Without a list, the box's last stretch keeps its content at the top.
  setTrailingStretch(packageList_, shownPackages_.isEmpty());

  if (shownNamespaces_ != library.namespaces()) {
    shownNamespaces_ = library.namespaces();
    dropNamespaceRows(namespaceRows_);
    for (const LocalNamespace& entry : shownNamespaces_) {
      const QString name = entry.namespace_;
      // The callback keeps its own copy of the name, since removing a namespace can bring a new
      // refresh() that replaces shownNamespaces_, where `entry` lives. Packages are counted here,
      // only when the namespace list has changed.
      auto* row = new NamespaceRow(entry, PackageLibrary::packageCount(entry.path), [this, name] { library_->removeNamespace(name); },
                                   reveal_);
      // Before the trailing stretch: with two rows present the count is 3, so the next one goes in
      // at index 2 and the order of the list is kept.
      namespaceRowsLayout_->insertWidget(namespaceRowsLayout_->count() - 1, row);
      namespaceRows_.append(row);
    }
  }
  namespacesEmpty_->setVisible(shownNamespaces_.isEmpty());
  namespaceList_->setVisible(!shownNamespaces_.isEmpty());
  setTrailingStretch(namespaceList_, shownNamespaces_.isEmpty());
}
