/*
 * Builds the template picker and drives it from four pieces of state: the loaded templates, the
 * search text, the category and the selected id. Showing it rereads the templates, and refresh
 * filters them into cards for the grid; search, chips, clicks and arrow keys change the state and
 * push it out through refresh or setSelection. Creating a project runs in one go, from asking for
 * a location to closing the picker. Adding a package starts in the popover and finishes in a
 * callback that may find the picker gone. Labels and the search field hold their colours in
 * palettes, which applyAppearance has to rewrite.
 */
#include "ui/templates/template_picker_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/editor/services/named_colors.h"
#include "core/shell/app_version.h"
#include "core/shell/recent_projects.h"
#include "core/templates/project_creation.h"
#include "core/workspace/file_ops.h"
#include "core/workspace/workspace.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "render/templates/template_thumbnail.h"
#include "ui/shell/panels.h"
#include "ui/symbols/symbol_catalog.h"
#include "ui/templates/template_grid.h"

namespace {

QColor pickerColor(NamedColor name, double alpha = 1) {
  QColor colour = toQColor(namedColor(name), Appearance::isDark());
  colour.setAlphaF(float(colour.alphaF() * alpha));
  return colour;
}

// Fractional sizes round to whole pixels, as setPixelSize takes an int: 11.5 becomes 12.
QFont pickerFont(double pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = QApplication::font();
  font.setPixelSize(int(std::lround(pixels)));
  font.setWeight(weight);
  return font;
}

// Both roles are set because labels draw with WindowText and line edits with Text. The colour is
// stored in the widget, so it does not follow a change of appearance by itself.
void setPickerInk(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

// Centres the symbol by its logical size: an image 24 pixels wide with a ratio of 2 is drawn 12
// wide.
void drawPickerSymbol(QPainter& painter, QWidget* widget, QStringView name, const QColor& colour, double points) {
  const QImage image = SymbolCatalog::image(name, colour, points, widget->devicePixelRatioF());
  const QSizeF drawn = QSizeF(image.size()) / image.devicePixelRatio();
  painter.drawImage(QRectF((widget->width() - drawn.width()) / 2, (widget->height() - drawn.height()) / 2, drawn.width(),
                           drawn.height()),
                    image);
}

// A symbol on a faint plate (a circle or a rounded square) that is also the click shape.
class PickerPlateButton : public QPushButton {
public:
  // A radius of half the side makes a circle (20 by 20 with 10), and a plate alpha of 0 leaves the
  // symbol without a plate.
  PickerPlateButton(QString symbol, double points, NamedColor ink, QSize size, double radius, double plateAlpha,
                    QWidget* parent)
      : QPushButton(parent), symbol_(std::move(symbol)), points_(points), ink_(ink), radius_(radius),
        plateAlpha_(plateAlpha) {
    setFixedSize(size);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
  }

protected:
  bool hitButton(const QPoint& pos) const override { return plate().contains(pos); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (plateAlpha_ > 0) {
      painter.setBrush(pickerColor(NamedColor::label, isDown() ? plateAlpha_ * 2 : plateAlpha_));
      painter.drawPath(plate());
    }
    drawPickerSymbol(painter, this, symbol_, pickerColor(ink_), points_);
  }

private:
  QPainterPath plate() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    return path;
  }
  QString symbol_;
  double points_;
  NamedColor ink_;
  double radius_, plateAlpha_;
};

// A category chip: a capsule tinted with the accent when chosen.
class PickerChip : public QPushButton {
public:
  // Being checkable, the chip flips itself on a click before the handler runs; refreshChips then
  // sets the state that matches the chosen category. Without that, clicking All while it is chosen
  // would leave it unchecked.
  PickerChip(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setFont(pickerFont(11.5, QFont::Medium));
    setCursor(Qt::ArrowCursor);
  }
  // Adds 10 on each side and 4 above and below the text.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? pickerColor(NamedColor::controlAccent, 0.18) : pickerColor(NamedColor::label, 0.05));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setPen(isChecked() ? pickerColor(NamedColor::controlAccent) : pickerColor(NamedColor::label));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The search box's rounded plate behind the glass, the field and the clear button.
class PickerSearchBox : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pickerColor(NamedColor::label, 0.06));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
  }
};

class PickerDivider : public QWidget {
public:
  explicit PickerDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), pickerColor(NamedColor::separator)); }
};

}  // namespace

// The form only collects input and reports: Return in either field and the Add button all emit
// addRequested, while the picker sets the error, the progress bar and the button's state. Being a
// Qt popup, it closes on a click outside.
TemplateAddPopover::TemplateAddPopover(QWidget* parent) : QWidget(parent, Qt::Popup) {
  setFixedWidth(popoverWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  auto* headline = new QLabel(QStringLiteral("Add from the Runel package registry"), this);
  headline->setFont(pickerFont(13, QFont::DemiBold));
  column->addWidget(headline);
  caption_ = new QLabel(QStringLiteral("Any template package published on ") + runelRegistryWebURL() + u'.', this);
  caption_->setFont(pickerFont(11));
  caption_->setWordWrap(true);
  column->addWidget(caption_);
  name_ = new QLineEdit(this);
  name_->setPlaceholderText(QStringLiteral("Package name (e.g. modern-cv)"));
  column->addWidget(name_);
  version_ = new QLineEdit(this);
  version_->setPlaceholderText(QStringLiteral("Version \u2014 empty for latest"));
  column->addWidget(version_);
  error_ = new QLabel(this);
  error_->setFont(pickerFont(11));
  error_->setWordWrap(true);
  error_->hide();
  column->addWidget(error_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  progress_ = new QProgressBar(this);
  // A range of 0 to 0 makes the bar a busy indicator with no percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedSize(48, 8);
  progress_->hide();
  row->addWidget(progress_);
  add_ = new QPushButton(QStringLiteral("Add"), this);
  add_->setDefault(true);
  row->addWidget(add_);
  column->addLayout(row);
  connect(name_, &QLineEdit::returnPressed, this, &TemplateAddPopover::addRequested);
  connect(version_, &QLineEdit::returnPressed, this, &TemplateAddPopover::addRequested);
  connect(add_, &QPushButton::clicked, this, &TemplateAddPopover::addRequested);
}

// Runs for a click outside as well as for the hide after a successful add.
void TemplateAddPopover::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Q_EMIT closed();
}

TemplatePickerView::TemplatePickerView(Panels& panels, QWidget* parent)
    : QWidget(parent), fileOps(&FileOps::disk()), panels_(panels) {
  addOptions.renderThumbnail = [](const RunelTemplate& templ, std::function<void()> done) {
    TemplateStore::renderThumbnail(templ, std::move(done));
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(20, 8, 10, 12);
  headerColumn->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(0, 0, 0, 0);
  title_ = new QLabel(QStringLiteral("Choose a Template"), header);
  title_->setFont(pickerFont(17, QFont::DemiBold));
  // Clear of the close button over the corner.
  title_->setContentsMargins(24, 0, 0, 0);
  titleRow->addWidget(title_);
  titleRow->addStretch(1);

  auto* searchBox = new PickerSearchBox(header);
  searchBox->setFixedWidth(240);
  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(8, 5, 8, 5);
  searchRow->setSpacing(6);
  auto* glass = new PickerPlateButton(QStringLiteral("magnifyingglass"), 12, NamedColor::secondaryLabel, {14, 14}, 0, 0,
                                      searchBox);
  // Decoration only: presses fall through to the box beneath.
  glass->setAttribute(Qt::WA_TransparentForMouseEvents);
  searchRow->addWidget(glass);
  searchField_ = new QLineEdit(searchBox);
  searchField_->setFrame(false);
  searchField_->setPlaceholderText(QStringLiteral("Search templates"));
  searchField_->setFont(pickerFont(13));
  searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
  searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  searchRow->addWidget(searchField_, 1);
  clear_ = new PickerPlateButton(QStringLiteral("xmark.circle.fill"), 12, NamedColor::secondaryLabel, {14, 14}, 7, 0,
                                 searchBox);
  clear_->setToolTip(QStringLiteral("Clear"));
  clear_->hide();
  searchRow->addWidget(clear_);
  titleRow->addWidget(searchBox);

  add_ = new PickerPlateButton(QStringLiteral("plus"), 12, NamedColor::label, {26, 26}, 7, 0.06, header);
  add_->setToolTip(QStringLiteral("Add a template from the Runel package registry"));
  titleRow->addWidget(add_);
  headerColumn->addLayout(titleRow);

  chipScroll_ = new QScrollArea(header);
  chipScroll_->setFrameShape(QFrame::NoFrame);
  chipScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll_->setWidgetResizable(true);
  auto* chipHost = new QWidget(chipScroll_);
  chipRow_ = new QHBoxLayout(chipHost);
  chipRow_->setContentsMargins(0, 0, 0, 0);
  chipRow_->setSpacing(6);
  chipScroll_->setWidget(chipHost);
  chipHost->setAutoFillBackground(false);
  chipScroll_->viewport()->setAutoFillBackground(false);
  // Tall enough for one chip: the same font and the same extra 8 as PickerChip::sizeHint, so the
  // two must change together.
  chipScroll_->setFixedHeight(QFontMetrics(pickerFont(11.5, QFont::Medium)).height() + 8);
  headerColumn->addWidget(chipScroll_);
  column->addWidget(header);

  column->addWidget(new PickerDivider(this));
  grid_ = new TemplateGrid(this);
  column->addWidget(grid_, 1);
  column->addWidget(new PickerDivider(this));

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(20, 12, 20, 12);
  caption_ = new QLabel(this);
  caption_->setFont(pickerFont(11));
  footer->addWidget(caption_);
  footer->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setFocusPolicy(Qt::NoFocus);
  footer->addWidget(cancel_);
  create_ = new QPushButton(QStringLiteral("Create\u2026"), this);
  create_->setDefault(true);
  create_->setFocusPolicy(Qt::NoFocus);
  footer->addWidget(create_);
  column->addLayout(footer);

  close_ = new PickerPlateButton(QStringLiteral("xmark"), 9, NamedColor::secondaryLabel, {20, 20}, 10, 0.08, this);
  close_->setToolTip(QStringLiteral("Close"));
  close_->setAccessibleName(QStringLiteral("Close"));
  // Placed by hand over the header, as it belongs to no layout.
  close_->move(12, 12);
  close_->raise();

  popover_ = new TemplateAddPopover(this);

  // The window's keys: Escape cancels and Return creates, also from the search field.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TemplatePickerView::dismiss);
  // Return is the main key, Enter the one on the keypad.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* enter = new QShortcut(QKeySequence(key), this);
    enter->setContext(Qt::WindowShortcut);
    connect(enter, &QShortcut::activated, this, &TemplatePickerView::createProject);
  }

  connect(close_, &QPushButton::clicked, this, &TemplatePickerView::dismiss);
  connect(cancel_, &QPushButton::clicked, this, &TemplatePickerView::dismiss);
  connect(create_, &QPushButton::clicked, this, &TemplatePickerView::createProject);
  connect(searchField_, &QLineEdit::textChanged, this, &TemplatePickerView::setSearch);
  connect(clear_, &QPushButton::clicked, this, [this] { setSearch(QString()); });
  connect(add_, &QPushButton::clicked, this, &TemplatePickerView::openAddPopover);
  connect(popover_, &TemplateAddPopover::addRequested, this, &TemplatePickerView::addTemplate);
  connect(popover_->nameField(), &QLineEdit::textChanged, this, &TemplatePickerView::refreshPopover);
  connect(grid_, &TemplateGrid::cardClicked, this, &TemplatePickerView::setSelection);
  // The grid sends cardClicked before cardActivated, so the double-clicked card is already
  // selected here.
  connect(grid_, &TemplateGrid::cardActivated, this, [this] { createProject(); });
  connect(grid_, &TemplateGrid::arrowPressed, this,
          [this](PickerLogic::Direction direction) { moveSelection(direction, grid_->columns()); });
  setFocusProxy(grid_);
  // Both calls need the widgets and the popover made above. No templates are loaded yet; reload
  // reads the folders when the picker is shown.
  applyAppearance();
  refresh();
}

bool TemplatePickerView::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) applyAppearance();
  return QWidget::event(event);
}

// Rewrites the stored palette colours and repaints the children, many of which look their colours
// up while painting. Called at the end of construction and again when the application palette
// changes.
void TemplatePickerView::applyAppearance() {
  setPickerInk(title_, pickerColor(NamedColor::label));
  setPickerInk(caption_, pickerColor(NamedColor::secondaryLabel));
  setPickerInk(searchField_, pickerColor(NamedColor::label));
  setPickerInk(popover_->captionLabel(), pickerColor(NamedColor::secondaryLabel));
  setPickerInk(popover_->errorLabel(), pickerColor(NamedColor::systemRed));
  update();
  for (QWidget* child : findChildren<QWidget*>()) child->update();
}

void TemplatePickerView::paintEvent(QPaintEvent*) {
  // The whole background is ours: the frameless window shows what the picker draws.
  QPainter(this).fillRect(rect(), pickerColor(NamedColor::windowBackground));
}

void TemplatePickerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore from minimized; they leave
  // the list and the focus as they are.
  if (event->spontaneous()) return;
  reload();
  grid_->setFocus();
}

void TemplatePickerView::reload() {
  templates_ = TemplateStore::loadTemplates(builtInFolder, userFolder);
  // Must come before refresh, which builds chips only when there are none, so new categories would
  // otherwise not appear.
  rebuildChips();
  refresh();
}

void TemplatePickerView::setSearch(const QString& search) {
  if (search_ == search) return;
  // Stored before the field is written: setText fires textChanged, which calls back in here and
  // stops at the comparison above.
  search_ = search;
  if (searchField_->text() != search) searchField_->setText(search);
  refresh();
}

// No value stands for the All chip and clears the filter; for a named category, toggledCategory
// settles the result from the current choice and the click.
void TemplatePickerView::clickCategory(const std::optional<QString>& category) {
  category_ = category ? PickerLogic::toggledCategory(category_, *category) : std::nullopt;
  refresh();
}

// The cards stay as they are, so only the border and the footer are renewed, without filtering
// again.
void TemplatePickerView::setSelection(const QString& id) {
  selection_ = id;
  grid_->setSelection(id);
  refreshFooter();
}

// The order comes from the same templates, search and category that refresh uses for the cards,
// and the column count is the grid's, so moves can match what is on screen. With no move to make,
// the selection and the scroll position stay.
void TemplatePickerView::moveSelection(PickerLogic::Direction direction, int columns) {
  const QStringList order = PickerLogic::navigationOrder(templates_, search_, category_);
  const std::optional<PickerLogic::Move> move = PickerLogic::moveSelection(order, selection_, direction, columns);
  if (!move) return;
  setSelection(move->selection);
  if (move->scroll) grid_->ensureVisible(move->selection);
}

void TemplatePickerView::rebuildChips() {
  const QStringList categories = PickerLogic::allCategories(templates_);
  // Unchanged categories keep their chips. The empty test matters on the first run, when a list
  // without categories equals the initial empty one but the All chip has still to be made.
  if (!chips_.isEmpty() && categories == chipCategories_) return;
  chipCategories_ = categories;
  // Deleting a chip also takes its item out of the layout; the loop below then removes what is
  // left, the stretch, which would otherwise pile up with each rebuild.
  qDeleteAll(chips_);
  chips_.clear();
  while (QLayoutItem* item = chipRow_->takeAt(0)) delete item;
  QWidget* host = chipScroll_->widget();
  auto* all = new PickerChip(QCoreApplication::translate("TemplatePickerView", "All"), host);
  connect(all, &QPushButton::clicked, this, [this] { clickCategory(std::nullopt); });
  chips_.append(all);
  for (const QString& category : categories) {
    auto* chip = new PickerChip(PickerLogic::capitalized(category), host);
    connect(chip, &QPushButton::clicked, this, [this, category] { clickCategory(category); });
    chips_.append(chip);
  }
  for (QPushButton* chip : std::as_const(chips_)) chipRow_->addWidget(chip);
  chipRow_->addStretch(1);
}

// Chip 0 is All and chip i stands for chipCategories_[i - 1], so chip 2 goes with entry 1;
// rebuildChips must keep that order. Existing chips are not rebuilt here, so a click does not
// delete the chip that sent it.
void TemplatePickerView::refreshChips() {
  if (chips_.isEmpty()) rebuildChips();
  chips_[0]->setChecked(!category_);
  for (int i = 1; i < chips_.size(); ++i) chips_[i]->setChecked(category_ == chipCategories_[i - 1]);
}

// Derives what is shown from the state fields, so change those first and call this after. The
// selection stays even when the filter hides its card: the footer and createProject look it up in
// the full template list.
void TemplatePickerView::refresh() {
  clear_->setVisible(!search_.isEmpty());
  refreshChips();
  QList<GridCard> cards;
  if (PickerLogic::showsBlankCard(search_, category_))
    cards.append({PickerLogic::blankCardId(), true, QStringLiteral("Blank Document"),
                  QStringLiteral("An empty main.rnl to start from scratch."), {}, std::nullopt});
  for (int i : PickerLogic::filteredIndices(templates_, search_, category_)) {
    const RunelTemplate& templ = templates_[i];
    // The description goes in twice: as the subtitle, cut to two lines, and as the tooltip, in
    // full.
    cards.append({templ.id, false, PickerLogic::displayName(templ), templ.description, templ.description, templ.thumbnailURL});
  }
  grid_->setSearch(search_);
  grid_->setCards(std::move(cards), selection_);
  refreshFooter();
}

void TemplatePickerView::refreshFooter() {
  caption_->setText(PickerLogic::footerCaption(PickerLogic::selectedTemplate(templates_, selection_)));
}

// Closes the window around the picker, or the picker itself when it is the top-level widget.
void TemplatePickerView::dismiss() {
  if (QWidget* window = this->window(); window && window != this) window->close();
  else close();
}

void TemplatePickerView::createProject() {
  // Keeps Return or a double click from starting a second creation while the first is still under
  // way. Each way out that leaves the picker alive has to clear the flag, or no project could be
  // created from it again.
  if (creating_) return;
  creating_ = true;
  const std::optional<QString> location = panels_.chooseNewProjectLocation(window());
  if (!location) {
    creating_ = false;
    return;
  }
  const ProjectCreation::Outcome outcome =
      ProjectCreation::create(*location, PickerLogic::selectedTemplate(templates_, selection_), *fileOps, packagesFolder);
  if (outcome.error) {
    // The alert is up while the error is held; any way of dismissing it clears it.
    creationError_ = outcome.error;
    // The picker may be destroyed while the alert is up, so after it no member is touched until
    // this pointer has been checked.
    QPointer<TemplatePickerView> self(this);
    panels_.showCreationError(window(), *creationError_);
    if (!self) return;
    creationError_.reset();
    creating_ = false;
    return;
  }
  // The project window reads its entry under the canonical folder's URL.
  const QString canonical = QFileInfo(*location).canonicalFilePath();
  // canonicalFilePath gives an empty string for a path that does not exist; the cleaned path
  // stands in then.
  const QString folder = canonical.isEmpty() ? QDir::cleanPath(*location) : canonical;
  // Carries the entry file over from the location as chosen to the canonical folder by its
  // relative path. If /tmp links to /private/tmp, then /tmp/Doc/main.rnl becomes
  // /private/tmp/Doc/main.rnl.
  const QString entry = QDir::cleanPath(folder + u'/' + QDir(*location).relativeFilePath(outcome.entryFile));
  // Recorded before openProject, so the entry is already waiting when the project window looks for
  // it.
  pendingFileOpens().insert(QUrl::fromLocalFile(folder), QUrl::fromLocalFile(entry));
  RecentProjects::shared().add(QUrl::fromLocalFile(folder));
  if (openProject) openProject(folder);
  if (dismissWindow) dismissWindow(QStringLiteral("welcome"));
  creating_ = false;
  dismiss();
}

// Drops the error of an earlier try but keeps what was typed in the fields.
void TemplatePickerView::openAddPopover() {
  addError_.reset();
  refreshPopover();
  popover_->adjustSize();
  // Below the button, its right edges over the button's.
  const QPoint anchor = add_->mapToGlobal(QPoint(add_->width() / 2, add_->height()));
  // The anchor is the middle of the button's lower edge, so the popover is centred under it with a
  // gap of 4: an anchor x of 500 and a width of 300 put its left edge at 350.
  popover_->move(anchor.x() - popover_->width() / 2, anchor.y() + 4);
  popover_->show();
  popover_->nameField()->setFocus();
}

// Also runs when the name changes. Add is enabled only with a non-empty query and no add under
// way. A visible popover is resized to make room for the error; a hidden one gets its size in
// openAddPopover.
void TemplatePickerView::refreshPopover() {
  popover_->errorLabel()->setVisible(addError_.has_value());
  popover_->errorLabel()->setText(addError_.value_or(QString()));
  popover_->progress()->setVisible(isAdding_);
  popover_->addButton()->setEnabled(!PickerLogic::query(popover_->nameField()->text()).isEmpty() && !isAdding_);
  if (popover_->isVisible()) popover_->adjustSize();
}

void TemplatePickerView::addTemplate() {
  // Return in the fields gets here even while the button is disabled, so this flag is what keeps
  // adds from overlapping.
  if (isAdding_) return;
  isAdding_ = true;
  addError_.reset();
  refreshPopover();
  // A copy, so each add takes the folders as they are now and addOptions stays unchanged.
  TemplateStore::AddOptions options = addOptions;
  options.userFolder = userFolder;
  options.packagesFolder = packagesFolder;
  // The store takes the fields as typed; its result lands here even when the popover has closed.
  TemplateStore::add(
      popover_->nameField()->text(), popover_->versionField()->text(),
      [self = QPointer<TemplatePickerView>(this)](TemplateStore::AddResult result) {
        // The result may come after the picker is destroyed, which is why the callback holds a
        // QPointer and not a bare this.
        if (!self) return;
        if (result.templ) {
          self->templates_ = TemplateStore::loadTemplates(self->builtInFolder, self->userFolder);
          // The new template becomes the selection, and the category is dropped so that it cannot
          // hide the card. The search text stays.
          self->selection_ = result.templ->id;
          self->category_.reset();
          self->popover_->hide();
          // Clearing a filled name fires textChanged and so refreshPopover while the add still
          // counts as running; the call at the end sets the final state.
          self->popover_->nameField()->clear();
          self->popover_->versionField()->clear();
          self->isAdding_ = false;
          self->rebuildChips();
          self->refresh();
          // Must follow refresh, since the grid finds the id only among the cards it holds; a card
          // the search filters out is not scrolled to.
          self->grid_->ensureVisible(self->selection_);
        } else {
          // The fields keep their text, so the user can correct it and try again.
          self->addError_ = result.failure.description();
          self->isAdding_ = false;
        }
        self->refreshPopover();
      },
      options);
}
