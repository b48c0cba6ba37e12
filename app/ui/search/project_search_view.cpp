/*
 * Shows a project search as a header of controls above either a result list or an empty state.
 * Edits go to the controller, whose change signals come back to refresh, which derives nearly all
 * visibility and text from the controller's state. Selection, collapsed files and scroll geometry
 * live in state_, which the SearchRows functions read and change before the list is laid out or
 * painted again. Opening a match calls the controller's onJump and, for clicks and arrow moves,
 * then returns the focus to the list.
 */
#include "ui/search/project_search_view.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/editor/editor_log.h"
#include "core/search/project_search_controller.h"
#include "ui/search/search_result_list.h"
#include "ui/search/search_spinner.h"
#include "ui/sidebar/rounded_panel.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/widgets/divider_line.h"

namespace {

QString searchText(const char* key) { return QCoreApplication::translate("ProjectSearchView", key); }
// Translates first and fills in the number afterwards, so a translation has to keep the %lld mark:
// "%lld results" with 12 becomes "12 results".
QString searchText(const char* key, qint64 n) {
  return QCoreApplication::translate("ProjectSearchView", key).replace(QStringLiteral("%lld"), QString::number(n));
}

QString modeTitle(SearchMatchMode mode) {
  switch (mode) {
    case SearchMatchMode::containing: return QStringLiteral("Containing");
    case SearchMatchMode::word: return QStringLiteral("Whole Word");
    case SearchMatchMode::regex: return QStringLiteral("Regex");
  }
  // Reached only by a value outside the enumeration, since the switch returns for each named mode.
  return QStringLiteral("Containing");
}

// Sets three roles because labels draw with WindowText, buttons with ButtonText and fields with
// Text; one call then suits whichever widget is passed.
void setInk(QWidget* widget, const QColor& ink) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, ink);
  palette.setColor(QPalette::ButtonText, ink);
  palette.setColor(QPalette::Text, ink);
  widget->setPalette(palette);
}

QLabel* symbolLabel(QStringView name, NamedColor ink, double points, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The symbol is drawn for the parent's pixel ratio at the time of the call and is a fixed image
  // afterwards. It does not follow a later change of ratio or palette.
  label->setPixmap(QPixmap::fromImage(
      SidebarStyle::symbol(name, SidebarStyle::color(ink), points, parent ? parent->devicePixelRatioF() : 1.0)));
  // Rounds up and leaves one pixel on each side, so a 9 point symbol gets an 11 by 11 label.
  label->setFixedSize(qCeil(points) + 2, qCeil(points) + 2);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLineEdit* searchPanelField(const QString& placeholder, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setFrame(false);
  field->setPlaceholderText(placeholder);
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette palette = field->palette();
  // A transparent base lets the rounded panel behind the field show through.
  palette.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(palette);
  field->setFont(SidebarStyle::font(13));
  return field;
}

QWidget* padded(QWidget* inner, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 0, 10, 0);
  row->addWidget(inner);
  return box;
}

QFrame* divider(QWidget* parent) { return dividerLine(SidebarStyle::color(NamedColor::separator), parent); }

}  // namespace

ProjectSearchView::ProjectSearchView(ProjectSearchController& controller, const QUrl& rootURL, QWidget* parent)
    : QWidget(parent), controller_(controller), rootURL_(rootURL) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The header and the empty state must exist before the first refresh, because refresh uses their
  // widgets without null checks.
  column->addWidget(buildHeader());
  auto* area = new QWidget(this);
  results_ = new QStackedLayout(area);
  emptyState_ = buildEmptyState();
  results_->addWidget(emptyState_);
  list_ = new SearchResultList(*this);
  results_->addWidget(list_);
  column->addWidget(area, 1);

  connect(&controller_, &ProjectSearchController::queryChanged, this, [this] {
    // While the user types, the controller already holds the field's text. Setting it again would
    // move the cursor to the end, so only a query changed elsewhere is written back.
    if (query_->text() != controller_.query()) query_->setText(controller_.query());
    refresh();
  });
  connect(&controller_, &ProjectSearchController::replacementChanged, this, [this] {
    if (replacement_->text() != controller_.replacement()) replacement_->setText(controller_.replacement());
  });
  connect(&controller_, &ProjectSearchController::showReplaceChanged, this, &ProjectSearchView::refresh);
  connect(&controller_, &ProjectSearchController::optionsChanged, this, &ProjectSearchView::refreshOptions);
  for (auto signal : {&ProjectSearchController::resultsChanged, &ProjectSearchController::isSearchingChanged,
                      &ProjectSearchController::matchCountChanged, &ProjectSearchController::fileCountChanged,
                      &ProjectSearchController::regexErrorChanged, &ProjectSearchController::resultsLimitedChanged})
    connect(&controller_, signal, this, &ProjectSearchView::refresh);
  // Connected after refresh, and Qt runs slots in connection order, so the list is laid out once
  // refresh has chosen which page of the stack shows.
  connect(&controller_, &ProjectSearchController::resultsChanged, list_, &SearchResultList::relayout);
  // The tick asks for the field; the focus moves once the tab switch that raised it has settled.
  connect(&controller_, &ProjectSearchController::focusTickChanged, this, [this] {
    QMetaObject::invokeMethod(this, [this] { query_->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  });
  query_->setText(controller_.query());
  replacement_->setText(controller_.replacement());
  refreshOptions();
  refresh();
}

QWidget* ProjectSearchView::buildHeader() {
  auto* header = new QWidget(this);
  auto* rows = new QVBoxLayout(header);
  rows->setContentsMargins(0, 6, 0, 6);
  rows->setSpacing(6);

  auto* modeBar = new QWidget(header);
  auto* modes = new QHBoxLayout(modeBar);
  modes->setContentsMargins(0, 0, 0, 0);
  modes->setSpacing(4);
  // Builds both header menus' buttons. They take no focus, so opening a menu by mouse leaves the
  // keyboard focus where it was.
  auto menuButton = [modeBar] {
    auto* button = new QToolButton(modeBar);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFont(SidebarStyle::font(11));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; } QToolButton::menu-indicator { image: none; width: 0px; }"));
    setInk(button, SidebarStyle::color(NamedColor::secondaryLabel));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  };
  operation_ = menuButton();
  auto* operations = new QMenu(operation_);
  // The menu only tells the controller; the button's text and the replacement row follow in
  // refresh, through showReplaceChanged.
  operations->addAction(searchText("Find"), this, [this] { controller_.setShowReplace(false); });
  operations->addAction(searchText("Replace"), this, [this] { controller_.setShowReplace(true); });
  operation_->setMenu(operations);
  modes->addWidget(operation_);
  modes->addWidget(symbolLabel(u"chevron.right", NamedColor::tertiaryLabel, 9, modeBar));
  match_ = menuButton();
  matchItems_ = new QMenu(match_);
  matchItems_->addSection(searchText("Match"));
  auto* group = new QActionGroup(matchItems_);
  for (SearchMatchMode mode : allSearchMatchModes) {
    QAction* item = matchItems_->addAction(modeTitle(mode));
    item->setCheckable(true);
    // refreshOptions compares this raw value with the current mode to decide which item is
    // checked.
    item->setData(rawValue(mode));
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, mode] {
      // Starts from the controller's current options so that changing the mode keeps the case
      // setting. The Match Case item does the same the other way round.
      SearchOptions options = controller_.options();
      options.mode = mode;
      controller_.setOptions(options);
    });
  }
  matchItems_->addSeparator();
  QAction* matchCase = matchItems_->addAction(searchText("Match Case"));
  matchCase->setCheckable(true);
  // The name is how refreshOptions tells this item from the modes, which are checkable too.
  matchCase->setObjectName(QStringLiteral("matchCase"));
  connect(matchCase, &QAction::triggered, this, [this](bool on) {
    SearchOptions options = controller_.options();
    options.caseSensitive = on;
    controller_.setOptions(options);
  });
  match_->setMenu(matchItems_);
  modes->addWidget(match_);
  modes->addStretch(1);
  rows->addWidget(padded(modeBar, header));

  auto* queryRow = new RoundedPanel(faintLabelFill(0.07f), header);
  auto* queryLine = new QHBoxLayout(queryRow);
  queryLine->setContentsMargins(7, 4, 7, 4);
  queryLine->setSpacing(6);
  queryLine->addWidget(symbolLabel(u"magnifyingglass", NamedColor::secondaryLabel, 12, queryRow));
  query_ = searchPanelField(QStringLiteral("Search"), queryRow);
  queryLine->addWidget(query_, 1);
  smallSpinner_ = new SearchSpinner(14, queryRow);
  queryLine->addWidget(smallSpinner_);
  clear_ = new QToolButton(queryRow);
  clear_->setAutoRaise(true);
  clear_->setFocusPolicy(Qt::NoFocus);
  clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
  clear_->setIcon(QIcon(QPixmap::fromImage(SidebarStyle::symbol(u"xmark.circle.fill", SidebarStyle::color(NamedColor::tertiaryLabel),
                                                                 13, devicePixelRatioF()))));
  clear_->setIconSize(QSize(13, 13));
  queryLine->addWidget(clear_);
  // Goes through the controller rather than clearing the field, which then empties through the
  // queryChanged handler.
  connect(clear_, &QToolButton::clicked, this, [this] { controller_.setQuery(QString()); });
  // textEdited fires for the user's edits but not for setText, so writing the controller's query
  // into the field does not send it back.
  connect(query_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setQuery(text); });
  rows->addWidget(padded(queryRow, header));

  auto* replaceRow = new RoundedPanel(faintLabelFill(0.07f), header);
  auto* replaceLine = new QHBoxLayout(replaceRow);
  replaceLine->setContentsMargins(7, 4, 7, 4);
  replaceLine->setSpacing(6);
  replaceLine->addWidget(symbolLabel(u"arrow.2.squarepath", NamedColor::secondaryLabel, 12, replaceRow));
  replacement_ = searchPanelField(QStringLiteral("Replace"), replaceRow);
  replaceLine->addWidget(replacement_, 1);
  replaceAll_ = new QPushButton(searchText("All"), replaceRow);
  replaceAll_->setFont(SidebarStyle::font(11));
  replaceAll_->setToolTip(searchText("Replace all matches in the project"));
  replaceAll_->setFocusPolicy(Qt::NoFocus);
  replaceLine->addWidget(replaceAll_);
  connect(replaceAll_, &QPushButton::clicked, this, [this] { controller_.replaceAll(); });
  connect(replacement_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setReplacement(text); });
  // The padded box is kept, not the panel, so that hiding it takes the margins and the whole row
  // away.
  replacementRow_ = padded(replaceRow, header);
  rows->addWidget(replacementRow_);

  error_ = new QLabel(header);
  error_->setFont(SidebarStyle::font(11));
  error_->setWordWrap(true);
  setInk(error_, SidebarStyle::color(NamedColor::systemRed));
  rows->addWidget(padded(error_, header));

  // The summary spans the sidebar's full width, dividers included.
  summary_ = new QWidget(header);
  auto* block = new QVBoxLayout(summary_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(0);
  block->addWidget(divider(summary_));
  summaryLabel_ = new QLabel(summary_);
  summaryLabel_->setFont(SidebarStyle::font(11));
  summaryLabel_->setAlignment(Qt::AlignCenter);
  summaryLabel_->setContentsMargins(0, 5, 0, 5);
  setInk(summaryLabel_, SidebarStyle::color(NamedColor::secondaryLabel));
  block->addWidget(summaryLabel_);
  block->addWidget(divider(summary_));
  rows->addWidget(summary_);
  return header;
}

// Holds the spinner, the "No results" label and the prompt together. refresh shows exactly one of
// them while there are no results, and the stretches above and below keep it centred.
QWidget* ProjectSearchView::buildEmptyState() {
  auto* empty = new QWidget(this);
  auto* column = new QVBoxLayout(empty);
  column->setSpacing(8);
  column->addStretch(1);
  largeSpinner_ = new SearchSpinner(28, empty);
  column->addWidget(largeSpinner_, 0, Qt::AlignHCenter);
  noResults_ = new QLabel(searchText("No results"), empty);
  noResults_->setFont(SidebarStyle::font(12));
  setInk(noResults_, SidebarStyle::color(NamedColor::secondaryLabel));
  column->addWidget(noResults_, 0, Qt::AlignHCenter);
  placeholder_ = new QWidget(empty);
  auto* stack = new QVBoxLayout(placeholder_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  stack->addWidget(symbolLabel(u"magnifyingglass", NamedColor::tertiaryLabel, 28, placeholder_), 0, Qt::AlignHCenter);
  auto* prompt = new QLabel(searchText("Search the project"), placeholder_);
  prompt->setFont(SidebarStyle::font(12));
  setInk(prompt, SidebarStyle::color(NamedColor::secondaryLabel));
  stack->addWidget(prompt, 0, Qt::AlignHCenter);
  column->addWidget(placeholder_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return empty;
}

// Brings the match menu in line with the controller. setChecked does not emit triggered, so this
// cannot set the options again.
void ProjectSearchView::refreshOptions() {
  const SearchOptions options = controller_.options();
  match_->setText(modeTitle(options.mode));
  for (QAction* item : matchItems_->actions()) {
    // Tested before isCheckable, because Match Case is checkable as well but carries no mode. The
    // section title and the separator match neither branch.
    if (item->objectName() == QLatin1String("matchCase"))
      item->setChecked(options.caseSensitive);
    else if (item->isCheckable())
      item->setChecked(item->data().toString() == rawValue(options.mode));
  }
  refresh();
}

// Empty for a bad pattern or no matches, the same cases in which refresh hides the block. With 12
// matches in 3 files it reads "12 results in 3 files", plus the note if the search was cut short.
QString ProjectSearchView::summaryText() const {
  if (controller_.regexError() || controller_.matchCount() < 1) return {};
  QString text = searchText("%lld results", controller_.matchCount()) + QLatin1Char(' ') +
                 searchText("in %lld files", controller_.fileCount());
  if (controller_.resultsLimited()) text += searchText(" — limited, refine your search");
  return text;
}

// Safe to call at any time after construction and from any signal, as it reads everything afresh
// and keeps no state of its own.
void ProjectSearchView::refresh() {
  const bool searching = controller_.isSearching();
  operation_->setText(controller_.showReplace() ? searchText("Replace") : searchText("Find"));
  smallSpinner_->setVisible(searching);
  // Gives way to the small spinner while a search runs, so the two are not shown together.
  clear_->setVisible(!searching && !controller_.query().isEmpty());
  replacementRow_->setVisible(controller_.showReplace());
  replaceAll_->setEnabled(controller_.matchCount() > 0);
  const std::optional<QString>& error = controller_.regexError();
  error_->setVisible(bool(error));
  if (error) error_->setText(*error);
  summaryLabel_->setText(summaryText());
  summary_->setVisible(!error && controller_.matchCount() >= 1);

  const bool hasResults = !controller_.results().isEmpty();
  largeSpinner_->setVisible(!hasResults && searching);
  // A query of blanks alone counts as no query and gets the prompt. So does a bad pattern, whose
  // message already stands in the header.
  noResults_->setVisible(!hasResults && !searching && !controller_.query().trimmed().isEmpty() && !error);
  // isVisibleTo asks whether the label would show if the empty state did. isVisible would be false
  // whenever the empty state or the window is hidden, and the prompt would then be switched on
  // beside the label.
  placeholder_->setVisible(!hasResults && !searching && !noResults_->isVisibleTo(emptyState_));
  // The stack hands the keyboard to the empty state while that shows; the list takes it back.
  const bool listHadFocus = list_->hasFocus();
  results_->setCurrentWidget(hasResults ? static_cast<QWidget*>(list_) : emptyState_);
  // Uses the focus as it was before the switch, since hiding the list takes it away. The query
  // field gets it, so typing can go on.
  if (listHadFocus && !hasResults) query_->setFocus(Qt::OtherFocusReason);
  list_->viewport()->update();
}

bool ProjectSearchView::showsList() const { return results_->currentWidget() == list_; }

void ProjectSearchView::setActive(bool active) {
  list_->setActive(active);
}

void ProjectSearchView::setEditorFocused(bool focused) {
  editorFocused_ = focused;
  list_->viewport()->update();
}

bool ProjectSearchView::isHighlighted(const Row& row) const {
  // The selection is kept while the editor has the focus and merely not highlighted, so it
  // reappears when the focus leaves the editor.
  return !editorFocused_ && state_.selected && *state_.selected == row;
}

// Moves to the row SearchRows picks among those left by the collapsed files, and leaves the
// selection alone if there is none. A match row is opened at once, while a file row is only
// selected.
void ProjectSearchView::moveSelection(int delta) {
  QElapsedTimer clock;
  clock.start();
  const QList<FileSearchResult>& results = controller_.results();
  if (std::optional<Row> next = SearchRows::moveSelection(state_.selected, delta, results, state_.collapsed)) {
    state_.selected = next;
    scrollToReveal(*next, 0);
    if (next->kind == Row::Kind::match)
      if (const LineMatch* match = SearchRows::lineMatch(next->id, next->url, results)) openMatch(*match, next->url);
    list_->viewport()->update();
  }
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  // Only slow moves are logged: 3,500,000 ns is 3.5 ms and is reported, 2.9 ms is not.
  if (ms > 3) editorTimingLog(QStringLiteral("⏱SEARCHNAV move(total)"), ms);
}

void ProjectSearchView::activateSelection() {
  // Copied first, because activateSelection is handed state_ to change, and the jump needs the URL
  // of the row that was selected before.
  const std::optional<Row> selected = state_.selected;
  const LineMatch* match = SearchRows::activateSelection(state_, controller_.results());
  if (match && selected && controller_.onJump)
    controller_.onJump(selected->url, match->fileRange.location, match->fileRange.length, true);
  list_->relayout();
}

void ProjectSearchView::collapseOrSelectParent() {
  SearchRows::collapseOrSelectParent(state_);
  // Collapsing can change which rows exist, so the list is laid out again and not just repainted.
  list_->relayout();
}

void ProjectSearchView::expandSelection() {
  SearchRows::expandSelection(state_);
  list_->relayout();
}

// A click on a file row both selects it and flips its collapsed state, and gives the list the
// keyboard so the arrows work from there.
void ProjectSearchView::selectFile(const QUrl& url) {
  state_.selected = Row::file(url);
  list_->setFocus(Qt::MouseFocusReason);
  SearchRows::toggleCollapsed(state_, url);
  list_->relayout();
}

void ProjectSearchView::selectMatch(const QUuid& id, const QUrl& url) {
  state_.selected = Row::match(id, url);
  list_->viewport()->update();
  // The id may no longer be among the current results. The row then stays selected, but nothing is
  // opened.
  if (const LineMatch* match = SearchRows::lineMatch(id, url, controller_.results())) openMatch(*match, url);
}

void ProjectSearchView::openMatch(const LineMatch& match, const QUrl& url) {
  // onJump is optional. Without it nothing is opened, but the list still gets the focus.
  if (controller_.onJump) controller_.onJump(url, match.fileRange.location, match.fileRange.length, false);
  focusListLater();
}

void ProjectSearchView::focusListLater() {
  // The editor moves first; the arrows then keep working in the list.
  QMetaObject::invokeMethod(
      this, [this] { list_->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

// Scrolls a row into view over several turns of the event loop, as the geometry in state_ may
// still be catching up with the last scroll. It stops early when the row is gone or revealOffset
// has no target to give.
void ProjectSearchView::scrollToReveal(const Row& row, int attempt) {
  // Each pass reads the geometry and the results as they are when it runs.
  const std::optional<double> y = SearchRows::rowOffset(row, controller_.results(), state_.collapsed);
  if (!y) return;
  const std::optional<double> target = SearchRows::revealOffset(*y, state_.scrollGeo);
  if (!target) return;
  list_->scrollToOffset(*target);
  // Counting from attempt 0, passes 0 to 3 each queue another and pass 4 does not, so there are at
  // most five. The row is captured by value because the caller's is gone by then.
  if (attempt <= 3)
    QMetaObject::invokeMethod(
        this, [this, row, attempt] { scrollToReveal(row, attempt + 1); }, Qt::QueuedConnection);
}

// Keeps the latest geometry for scrollToReveal, whose queued passes pick up what was reported in
// between.
void ProjectSearchView::reportScrollGeo(const SearchRows::ScrollGeo& geo) { state_.scrollGeo = geo; }

void ProjectSearchView::fillFileMenu(QMenu& menu, const QUrl& url) {
  // Adds nothing in Find mode, so the menu stays as the caller passed it.
  if (!controller_.showReplace()) return;
  QString title = searchText("Replace in %@");
  title.replace(QStringLiteral("%@"), url.fileName());
  // The URL is captured by value, since the action can be triggered after this call has returned.
  menu.addAction(title, this, [this, url] { controller_.replace(url); });
}
