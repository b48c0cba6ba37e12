/*
 * Shows the available compiler versions as rows with badges, a progress bar and buttons, and lets
 * the user pick, download or delete one. The constructor builds all widgets of each row once, and
 * refresh() then decides which are visible, from the selected version in the settings and the
 * state in the version store. Clicks only call the settings or the store; their change signals
 * lead back to refresh(), so the view keeps no state of its own about selection or downloads.
 */
#include "ui/settings/runel_compiler_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/compile/compiler_version_store.h"
#include "core/editor/services/named_colors.h"
#include "core/settings/app_settings.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/preview/preview_colors.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

QColor listColor(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }

// Works on a copy, so the widget's base font is left as it was.
QFont sized(const QFont& base, double points, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  font.setPointSizeF(points);
  font.setWeight(weight);
  return font;
}

// A badge: its text in the badge colour on a capsule of that colour at 12 % strength.
class CompilerBadge final : public QLabel {
public:
  CompilerBadge(const QString& text, const QColor& color) : QLabel(text), color_(color) {
    setFont(sized(font(), 9, QFont::DemiBold));
    setContentsMargins(6, 2, 6, 2);
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, color);
    setPalette(ink);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only this copy is made translucent; color_ keeps its full strength.
    QColor fill = color_;
    fill.setAlphaF(0.12f);
    const QRectF capsule = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height makes the ends semicircles: a badge 16 high gets a radius of 8.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // The painter must be finished before QLabel opens its own on the same widget, as only one may
    // paint there at a time. The text is drawn second so that it lies over the capsule.
    painter.end();
    QLabel::paintEvent(event);
  }

private:
  QColor color_;
};

// The hairline above every row but the first.
class CompilerRowDivider final : public QWidget {
public:
  CompilerRowDivider() { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    // The colour is looked up at each paint, unlike the label colours, which are set once in the
    // constructor.
    QPainter(this).fillRect(rect(), listColor(NamedColor::separator));
  }
};

}  // namespace

RunelCompilerListView::RunelCompilerListView(AppSettings& settings, CompilerVersionStore& store, QWidget* parent)
    : QWidget(parent), settings_(settings), store_(store) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  const QColor secondary = listColor(NamedColor::secondaryLabel);
  const QColor accent = listColor(NamedColor::controlAccent);
  for (RunelVersion version : allRunelVersions()) {
    // The enum value is the index into rows_, here and in refresh(), so each version needs a value
    // within that array.
    Row& r = rows_[std::size_t(version)];
    // Tests for latest and not for the first pass of the loop, so the lines fall between rows as
    // long as latest leads allRunelVersions().
    if (version != RunelVersion::latest) stack->addWidget(new CompilerRowDivider);
    r.row = new QWidget;
    r.row->setObjectName(QStringLiteral("row.") + rawValue(version));
    auto* line = new QHBoxLayout(r.row);
    line->setContentsMargins(0, 7, 0, 7);
    line->setSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    r.title = new QLabel(label(version));
    r.title->setFont(sized(font(), 13, QFont::Medium));
    r.builtIn = new CompilerBadge(tr("Built-in"), secondary);
    r.selected = new CompilerBadge(tr("Selected"), accent);
    heading->addWidget(r.title);
    heading->addWidget(r.builtIn);
    heading->addWidget(r.selected);
    heading->addStretch(1);
    r.detail = new QLabel(detail(version));
    r.detail->setFont(sized(font(), 10));
    r.detail->setWordWrap(true);
    QPalette dim = r.detail->palette();
    dim.setColor(QPalette::WindowText, secondary);
    r.detail->setPalette(dim);
    texts->addLayout(heading);
    texts->addWidget(r.detail);
    line->addLayout(texts, 1);
    // Adds 12 - 10 = 2 pixels to the layout's own spacing of 10, for a gap of 12 before the
    // controls.
    line->addSpacing(12 - line->spacing());

    r.progress = new QProgressBar;
    r.progress->setRange(0, 1000);
    r.progress->setTextVisible(false);
    r.progress->setFixedWidth(90);
    r.download = new QPushButton(SymbolCatalog::icon(u"arrow.down.circle", primaryLabelColor(palette()), 13),
                                 tr("Download"));
    r.use = new QPushButton(tr("Use"));
    r.remove = new QToolButton;
    r.remove->setAutoRaise(true);
    r.remove->setIcon(SymbolCatalog::icon(u"trash", listColor(NamedColor::systemRed), 14));
    r.remove->setToolTip(tr("Delete this downloaded compiler"));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(r.progress);
    controls->addWidget(r.download);
    controls->addWidget(r.use);
    controls->addWidget(r.remove);
    line->addLayout(controls);
    stack->addWidget(r.row);

    // The version is captured by value because the loop variable is gone by the time a button is
    // clicked.
    connect(r.use, &QPushButton::clicked, this, [this, version] { use(version); });
    connect(r.download, &QPushButton::clicked, this, [this, version] { download(version); });
    connect(r.remove, &QToolButton::clicked, this, [this, version] { remove(version); });
  }

  errorLine_ = new QWidget;
  errorLine_->setObjectName(QStringLiteral("error"));
  auto* error = new QHBoxLayout(errorLine_);
  error->setContentsMargins(0, 8, 0, 0);
  error->setSpacing(4);
  const QColor orange = listColor(NamedColor::orange);
  auto* triangle = new QLabel;
  triangle->setPixmap(
      QPixmap::fromImage(SymbolCatalog::image(u"exclamationmark.triangle.fill", orange, 11, devicePixelRatioF())));
  errorText_ = new QLabel;
  errorText_->setFont(sized(font(), 10));
  errorText_->setWordWrap(true);
  QPalette warm = errorText_->palette();
  warm.setColor(QPalette::WindowText, orange);
  errorText_->setPalette(warm);
  error->addWidget(triangle, 0, Qt::AlignTop);
  error->addWidget(errorText_, 1);
  stack->addWidget(errorLine_);
  stack->addStretch(1);

  connect(&settings_, &AppSettings::runelVersionChanged, this, &RunelCompilerListView::refresh);
  connect(&store_, &CompilerVersionStore::changed, this, &RunelCompilerListView::refresh);
  // Needs all rows and the error line to exist, and hides what does not apply before the view is
  // first shown.
  refresh();
}

// Each row shows one of these sets: a bar while downloading; Download when absent; Remove when
// installed, with Use unless it is selected. The latest version is built in, so the store is not
// asked about it and it offers Use at most. A selected version that is absent still offers
// Download.
void RunelCompilerListView::refresh() {
  const RunelVersion selected = settings_.runelVersion();
  for (RunelVersion version : allRunelVersions()) {
    const Row& r = rows_[std::size_t(version)];
    const bool isSelected = version == selected;
    r.builtIn->setVisible(version == RunelVersion::latest);
    r.selected->setVisible(isSelected);
    // In this order: a download under way shows its bar even over an installed copy.
    const bool latest = version == RunelVersion::latest;
    const bool downloading = !latest && store_.isInProgress(version);
    const bool installed = !latest && !downloading && store_.isAvailable(version);
    r.progress->setVisible(downloading);
    // The bar counts in thousandths, rounded to the nearest: 0.4567 gives 456.7 + 0.5, cut to 457.
    // Without a known progress it stands at 0.
    if (downloading) r.progress->setValue(int(store_.progress(version).value_or(0.0) * 1000 + 0.5));
    r.download->setVisible(!latest && !downloading && !installed);
    r.use->setVisible(!isSelected && (latest || installed));
    r.remove->setVisible(installed);
  }
  const std::optional<QString>& message = store_.lastError();
  errorText_->setText(message.value_or(QString()));
  errorLine_->setVisible(message.has_value());
}

void RunelCompilerListView::use(RunelVersion version) { settings_.setRunelVersion(version); }

// Nothing is shown from here: the bar appears when the store reports a change and refresh() finds
// the version in progress.
void RunelCompilerListView::download(RunelVersion version) { store_.download(version); }

void RunelCompilerListView::remove(RunelVersion version) {
  // The selection never points at a library that is gone.
  if (settings_.runelVersion() == version) settings_.setRunelVersion(RunelVersion::latest);
  store_.delete_(version);
}
