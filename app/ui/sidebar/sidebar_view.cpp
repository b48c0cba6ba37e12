/*
 * Builds a strip of checkable icon buttons over a stack of panels, with a notice floating above
 * the stack while an older compiler is chosen. The window model owns the selected tab: a click
 * passes the new tab to the model, and the model's change signal runs followTab, which checks the
 * button, turns the stack and tells the panels whether they are active. A tab's integer value
 * serves as button id and as stack index, so the enum, kTabs and the order in which the panels are
 * added must agree. The notice is redone when the compiler setting, the palette or the sidebar's
 * size changes.
 */
#include "ui/sidebar/sidebar_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/search/project_search_controller.h"
#include "core/settings/app_settings.h"
#include "core/settings/runel_version.h"
#include "core/workspace/workspace.h"
#include "render/editor/appearance.h"
#include "ui/navigator/project_navigator_view.h"
#include "ui/search/project_search_view.h"
#include "ui/sidebar/outline_view.h"
#include "ui/sidebar/problems_view.h"
#include "ui/sidebar/rounded_panel.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

constexpr std::array<SidebarTab, SidebarView::tabCount> kTabs{SidebarTab::explorer, SidebarTab::search, SidebarTab::outline,
                                                              SidebarTab::symbols, SidebarTab::problems};

QStringView tabSymbol(SidebarTab tab) {
  switch (tab) {
    case SidebarTab::explorer: return u"folder";
    case SidebarTab::search: return u"magnifyingglass";
    case SidebarTab::outline: return u"list.bullet.indent";
    case SidebarTab::symbols: return u"x.squareroot";
    case SidebarTab::problems: return u"exclamationmark.triangle";
  }
  // Reached only by a value outside the enumerators; with no default case the compiler can still
  // warn about a tab that has no symbol.
  return u"folder";
}

class TabButton : public QToolButton {
public:
  TabButton(SidebarTab tab, QWidget* parent) : QToolButton(parent), tab_(tab) {
    setCheckable(true);
    setAutoRaise(true);
    setFixedSize(36, 24);
    // A click on a tab leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
  }

protected:
  // Paints the whole button without the base class, so the style adds no hover or pressed look.
  // The checked tab gets a raised plate, 33 × 21 inside the 36 × 24 button.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
      QColor raised = Appearance::isDark() ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(1, 1, 1, 1);
      painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08f), 0.5));
      painter.setBrush(raised);
      painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
    const QColor ink = SidebarStyle::color(isChecked() ? NamedColor::label : NamedColor::secondaryLabel);
    SidebarStyle::drawSymbol(painter, tabSymbol(tab_), ink, 15, QRectF(rect()));
  }

private:
  SidebarTab tab_;
};

// The notice while an older compiler compiles the documents: a capsule with a thin border.
class CompilerPill : public QWidget {
public:
  explicit CompilerPill(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(5);
    icon_ = new QLabel(this);
    text_ = new QLabel(this);
    text_->setFont(SidebarStyle::font(11, QFont::Medium));
    row->addWidget(icon_);
    row->addWidget(text_);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  QLabel* text() const { return text_; }

  // Recolours what keeps its colour between paints, the icon's pixmap and the label's palette, so
  // it has to run again after a change of appearance. The capsule resolves its own colours at each
  // paint.
  void refresh() {
    const QColor orange = SidebarStyle::color(NamedColor::orange);
    icon_->setPixmap(QPixmap::fromImage(SymbolCatalog::image(u"exclamationmark.triangle.fill", orange, 9, devicePixelRatioF())));
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, orange);
    text_->setPalette(palette);
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark();
    // Inset by half the 0.5 pen, which keeps the border inside the widget. A pill 24 high gives a
    // capsule of 23.5 and a radius of 11.75, hence half-circle ends.
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const double radius = capsule.height() / 2;
    painter.setBrush(dark ? QColor::fromRgbF(0.32f, 0.22f, 0.07f) : QColor::fromRgbF(1.0f, 0.92f, 0.78f));
    QColor border = SidebarStyle::color(NamedColor::orange);
    border.setAlphaF(dark ? 0.55f : 0.4f);
    painter.setPen(QPen(border, 0.5));
    painter.drawRoundedRect(capsule, radius, radius);
  }

private:
  QLabel* icon_;
  QLabel* text_;
};

QWidget* emptyPanel() {
  auto* panel = new QWidget;
  panel->setFocusPolicy(Qt::NoFocus);
  return panel;
}

}  // namespace

// The argument is moved from here, so the body reads inputs_. The model and the settings are used
// again long after construction and must outlive the signals connected below.
SidebarView::SidebarView(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 1, 0, 0);
  column->setSpacing(0);

  // The five tabs read as one segmented control: a rounded track, the selected segment raised.
  auto* strip = new RoundedPanel(faintLabelFill(0.06f), this);
  auto* buttons = new QHBoxLayout(strip);
  buttons->setContentsMargins(2, 2, 2, 2);
  buttons->setSpacing(0);
  tabs_ = new QButtonGroup(this);
  tabs_->setExclusive(true);
  for (int i = 0; i < tabCount; ++i) {
    auto* button = new TabButton(kTabs[size_t(i)], strip);
    // The id is the index into kTabs, which turns a click back into a tab.
    tabs_->addButton(button, i);
    buttons->addWidget(button);
  }
  column->addWidget(strip, 0, Qt::AlignHCenter);
  column->addSpacing(5);

  panelArea_ = new QWidget(this);
  auto* area = new QVBoxLayout(panelArea_);
  area->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(panelArea_);
  area->addWidget(stack_);
  column->addWidget(panelArea_, 1);

  Workspace& workspace = *inputs_.workspace;
  // The panels are made without a parent; addWidget below hands them to the stack. The empty panel
  // takes index 3 and so keeps the problems at index 4.
  explorer_ = new ProjectNavigatorView(workspace);
  outline_ = new OutlineView(workspace, *inputs_.document, *inputs_.caret, *inputs_.compiler, inputs_.onOutlineSelect);
  problems_ = new ProblemsView(workspace, *inputs_.compiler, inputs_.onProblemSelect);
  search_ = new ProjectSearchView(*inputs_.search, workspace.rootURL);
  // The symbol palette keeps its place empty until it exists.
  for (QWidget* panel : {static_cast<QWidget*>(explorer_), static_cast<QWidget*>(search_),
                         static_cast<QWidget*>(outline_), emptyPanel(), static_cast<QWidget*>(problems_)})
    stack_->addWidget(panel);

  // A child of the panel area but not of its layout, so it can lie over the stack; placePill has
  // to position it by hand.
  pill_ = new CompilerPill(panelArea_);
  pillText_ = static_cast<CompilerPill*>(pill_)->text();

  ProjectWindowModel& model = *inputs_.model;
  // Set before the first followTab, so that a window opening on the search tab doesn't count as a
  // switch and moves no focus.
  shownTab_ = model.selectedSidebarTab();
  // idClicked comes from clicks and not from setChecked, so followTab can check a button without
  // calling the model back.
  connect(tabs_, &QButtonGroup::idClicked, this, [this](int id) { inputs_.model->selectSidebarTab(kTabs[size_t(id)]); });
  connect(&model, &ProjectWindowModel::selectedSidebarTabChanged, this, &SidebarView::followTab);
  connect(&model, &ProjectWindowModel::editorFocusedChanged, this, [this] {
    outline_->setEditorFocused(inputs_.model->editorFocused());
    problems_->setEditorFocused(inputs_.model->editorFocused());
    search_->setEditorFocused(inputs_.model->editorFocused());
  });
  connect(inputs_.settings, &AppSettings::runelVersionChanged, this, &SidebarView::refreshPill);
  followTab();
  refreshPill();
}

QAbstractButton* SidebarView::tabButton(SidebarTab tab) const { return tabs_->button(int(tab)); }

QWidget* SidebarView::panel(SidebarTab tab) const { return stack_->widget(int(tab)); }

void SidebarView::followTab() {
  const SidebarTab tab = inputs_.model->selectedSidebarTab();
  // A switch to the search, by a click or by the window, asks it to focus its field.
  if (tab != shownTab_ && tab == SidebarTab::search && inputs_.search)
    inputs_.search->setFocusTick(inputs_.search->focusTick() + 1);
  // Replaced only after the comparison above, which needs the previous tab.
  shownTab_ = tab;
  tabs_->button(int(tab))->setChecked(true);
  stack_->setCurrentIndex(int(tab));
  explorer_->setActive(tab == SidebarTab::explorer);
  outline_->setActive(tab == SidebarTab::outline);
  problems_->setActive(tab == SidebarTab::problems);
  search_->setActive(tab == SidebarTab::search);
}

// Hiding the pill leaves the old text in the label, hence the test.
QString SidebarView::compilerPillText() const { return pill_->isHidden() ? QString() : pillText_->text(); }

void SidebarView::refreshPill() {
  const RunelVersion version = inputs_.settings->runelVersion();
  if (version == RunelVersion::latest) {
    pill_->hide();
    return;
  }
  const QString shown = label(version);
  pillText_->setText(tr("Using an old Runel compiler (%1)").arg(shown));
  pill_->setToolTip(
      tr("This document is compiled with Runel %1, not the latest. Change it in Settings ▸ General ▸ Runel Compiler.")
          .arg(shown));
  static_cast<CompilerPill*>(pill_)->refresh();
  // Shown before it is placed, because placePill returns at once for a hidden pill.
  pill_->show();
  placePill();
}

void SidebarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePill();
}

void SidebarView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The pill's ink and the tabs follow a change of appearance.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
    refreshPill();
    update();
  }
}

void SidebarView::placePill() {
  // isHidden is the pill's own flag, so the pill is also placed while the window itself isn't on
  // screen yet.
  if (pill_->isHidden()) return;
  pill_->adjustSize();
  // Leaves 10 on either side: an area 240 wide allows 220, and one narrower than 20 gives a width
  // of 0, never a negative one.
  const QSize size = pill_->sizeHint().boundedTo(QSize(std::max(0, panelArea_->width() - 20), 100));
  const QRect area = panelArea_->rect();
  // QRect::bottom() is the last row inside, hence the + 1. In an area 600 high a pill 24 high
  // starts at 599 - 8 - 24 + 1 = 568 and ends at row 591, with 8 rows free below.
  pill_->setGeometry(area.center().x() - size.width() / 2, area.bottom() - 8 - size.height() + 1, size.width(), size.height());
  pill_->raise();
}
