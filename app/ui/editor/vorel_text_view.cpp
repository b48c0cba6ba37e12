/*
 * Puts the editor core on screen as a widget: it turns keys, input method events, mouse and drops
 * into core edits and selections, and paints what the core laid out. The core calls back as its
 * host when lines, matches, banners or marks change, and the view then syncs its line views and
 * child widgets. Geometry from the core is in text coordinates; the scroll offset is subtracted
 * for drawing and child widgets and added for mouse points. Keys go to Vim first, then the
 * completion popup, editor commands and typed text.
 */
#include "ui/editor/vorel_text_view.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLineF>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleHints>
#include <QVariantAnimation>

#include "core/editor/drop_paths.h"
#include "core/editor/editing_commands.h"
#include "core/editor/editor_actions.h"
#include "core/editor/editor_log.h"
#include "core/editor/input_client.h"
#include "core/editor/line_geometry.h"
#include "core/editor/services/named_colors.h"
#include "core/editor/text_scans.h"
#include "core/editor/typing_rules.h"
#include "core/shell/keys.h"
#include "core/shell/timer_source.h"
#include "core/workspace/open_document.h"
#include "render/editor/appearance.h"
#include "render/editor/editor_font.h"
#include "render/editor/line_fragment_view.h"
#include "render/editor/line_typesetter.h"
#include "render/editor/qt_color.h"
#include "render/editor/selection_path.h"
#include "ui/editor/caret_view.h"
#include "ui/editor/spelling_menu.h"
#include "ui/editor/vim_key_input.h"
#include "ui/editor/completion_popup_view.h"
#include "core/editor/services/completion_requester.h"
#include "ui/editor/services/diagnostic_banner_view.h"
#include "ui/editor/services/diagnostic_detail_view.h"

// The core gets its host and typesetter near the end, when the carets and animations its callbacks
// touch exist. The theme's colours follow, and the first layout comes last.
VorelTextView::VorelTextView(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent),
      font_(font),
      typesetter_(std::make_unique<FontTypesetter>(font)),
      core_(text, ::editorFontKey(font), font.pointSizeF()),
      caretView_(new CaretView(this)),
      dropCaretView_(new CaretView(this)),
      bracketFade_(new QVariantAnimation(this)),
      caretSlide_(new QVariantAnimation(this)),
      matchBounce_(new QVariantAnimation(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Qt no longer clears the ground for this widget, so paintEvent has to fill the whole dirty
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  setAcceptDrops(true);
  const bool dark = isDarkAppearance();
  background_ = toQColor(namedColor(NamedColor::textBackground), dark);

  caretView_->setColor(toQColor(namedColor(NamedColor::systemBlue), dark));
  caretView_->hide();
  caretView_->startBlink();
  dropCaretView_->setColor(toQColor(namedColor(NamedColor::controlAccent), dark));
  dropCaretView_->hide();
  dropCaretView_->raise();
  // Dropped files, spell checking and the Vim engine join in their own changes.

  caretSlide_->setDuration(70);
  caretSlide_->setEasingCurve(QEasingCurve::OutCubic);
  connect(caretSlide_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { caretView_->move(value.toPoint()); });

  // Ease-out as a cubic curve through (0.58, 1), scaled about the highlight's centre.
  matchBounce_->setDuration(220);
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  matchBounce_->setEasingCurve(easeOut);
  // The highlight grows to 118 % by 0.45 of the eased progress and is back at its own size at the
  // end.
  matchBounce_->setKeyValueAt(0, 1.0);
  matchBounce_->setKeyValueAt(0.45, 1.18);
  matchBounce_->setKeyValueAt(1, 1.0);
  connect(matchBounce_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    matchScale_ = value.toDouble();
    // Only the highlight's own area is repainted while it bounces.
    if (core_.jumpHighlight) update(focusedMatchArea(*core_.jumpHighlight));
  });

  // The easing applies to the progress before the key values are looked up. OutCubic reaches 0.6
  // after about 237 of the 900 ms, so the highlight stays full that long and fades over the rest.
  bracketFade_->setDuration(900);
  bracketFade_->setEasingCurve(QEasingCurve::OutCubic);
  bracketFade_->setKeyValueAt(0, 1.0);
  bracketFade_->setKeyValueAt(0.6, 1.0);
  bracketFade_->setKeyValueAt(1, 0.0);
  connect(bracketFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    bracketOpacity_ = value.toDouble();
    if (core_.bracketMatchRect) update(core_.bracketMatchRect->translated(0, -scrollY_).toAlignedRect());
  });

  // Ctrl+F reaches the find handler while another widget of the window has the focus.
  auto* find = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_F)), this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    if (core_.onFindShortcut) core_.onFindShortcut();
  });

  setCompletionRequest(&RunelBridge::requestCompletions);
  core_.setHost(this);
  core_.setTypesetter(typesetter_.get());
  // The engine works on the core alone; what it needs from the widget, the popup's state and the
  // caret, it gets through these two closures.
  vimEngine_.textView = &core_;
  vimEngine_.isPopupShown = [this] { return isCompletionShown(); };
  vimEngine_.updateCaret = [this] { updateCaret(); };
  applyThemeColors();
  core_.rebuildLines();
}

// Detached before the members go, so that the core cannot call into a view half destroyed or use a
// typesetter already gone.
VorelTextView::~VorelTextView() {
  core_.setHost(nullptr);
  core_.setTypesetter(nullptr);
}

// The history belongs to the document, so it changes with the presented document and is null
// without one.
UndoManager* VorelTextView::undoManager() const {
  return core_.presentedDocument ? &core_.presentedDocument->undoManager() : nullptr;
}

// The core keeps a plain pointer to the typesetter, so it gets the new one before the old one is
// destroyed by the move.
void VorelTextView::setEditorFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  auto next = std::make_unique<FontTypesetter>(font);
  core_.setTypesetter(next.get());
  typesetter_ = std::move(next);
  const QString key = ::editorFontKey(font);
  // With a new key the rest is left to the core; the steps below are for a font the key does not
  // tell apart.
  if (key != core_.fontKey()) {
    core_.setFontKey(key);
    return;
  }
  // Another font under the same key (another weight, say) still needs its own lines.
  core_.rebuildLines();
  updateCaret();
  update();
}

bool VorelTextView::isDarkAppearance() const { return Appearance::isDark(); }

// Refreshes what holds colours of its own: the ground, the caret, the banners and the detail
// panel. The drawing functions read the theme at each paint and need only the repaint.
void VorelTextView::applyThemeColors() {
  const bool dark = isDarkAppearance();
  const EditorTheme& theme = core_.theme();
  background_ = toQColor(theme.background, dark);
  caretView_->setColor(toQColor(theme.caret, dark));
  // The banners and the panel take the theme's colours for their severity.
  for (const DiagnosticBanner& banner : core_.diagnosticBanners)
    if (DiagnosticBannerView* view = banners_.value(banner.id)) configureBanner(*view, banner);
  configureDetail();
  update();
}

// The line views are matched to the new lines before the height is reported, because the report
// can move the scroll position and with it the visible lines.
void VorelTextView::linesDidChange() {
  syncVisibleLineViews();
  if (onContentHeightChange) onContentHeightChange();
  update();
}

// Has the core prepare the lines in view and matches the line views to that span. The views keep
// the font and the light or dark look they are given here, so a change of either has to come
// through this call.
void VorelTextView::syncVisibleLineViews() {
  if (core_.lines.isEmpty()) {
    lineViews_.clear();
    return;
  }
  const LineGeometry::Span span = core_.prepareVisibleLines();
  lineViews_.sync(core_, span, font_, isDarkAppearance());
}

// Places the caret for the present selection, scroll offset and Vim mode, or hides it when there
// is a selected range or no focus. A short move after a change of offset glides; other moves are
// set at once, among them those that come from scrolling, so that the caret stays with its text.
void VorelTextView::updateCaret() {
  // While the core holds the caret back, the old one stays untouched, including the offset
  // remembered for gliding.
  if (core_.deferCaretToSelectionChange) return;
  core_.updateCaretSpellSuppression();
  const std::optional<QRectF> caret =
      core_.selection.length == 0 ? core_.headCaretRect() : std::optional<QRectF>();
  if (!caret || !hasFocus()) {
    caretSlide_->stop();
    caretView_->hide();
    return;
  }
  const bool wasHidden = caretView_->isHidden();
  // Taken before the shape or place changes, so the distance is measured from where the caret was
  // last seen.
  const QPointF oldCentre = QRectF(caretView_->geometry()).center();
  // Outside insert mode Vim's caret is a block over the character it is on.
  const bool block = vimEngine_.enabled && vimEngine_.state.mode.kind != VimMode::Kind::insert;
  const double width = block ? std::max(1.0, core_.caretCellWidth(core_.selection.location)) : 2.5;
  caretView_->setBlock(block);
  // Rounded outwards to whole pixels: a caret 2.5 wide at x = 10 covers 10 to 13. The height is 2
  // less than the line's, with 1 left free at the top.
  const QRect frame =
      QRectF(caret->x(), caret->y() - scrollY_ + 1, width, std::max(0.0, caret->height() - 2)).toAlignedRect();
  caretView_->show();
  const qint64 location = core_.selection.location;
  const double moved = QLineF(oldCentre, QRectF(frame).center()).length();
  // The limit is four caret heights: at a height of 18 a move of up to 72 glides, and a longer one
  // would sweep across the text, so it jumps. A caret that was hidden has no place to glide from.
  if (core_.animatedCaret && !wasHidden && location != core_.lastCaretOffset && moved > 0.5 &&
      moved <= 4 * frame.height()) {
    // A short move glides; the frame's size is set at once.
    caretSlide_->stop();
    caretView_->resize(frame.size());
    caretSlide_->setStartValue(caretView_->pos());
    caretSlide_->setEndValue(frame.topLeft());
    caretSlide_->start();
  } else {
    if (location != core_.lastCaretOffset) caretSlide_->stop();
    if (caretView_->geometry() != frame) caretView_->setGeometry(frame);
  }
  core_.lastCaretOffset = location;
  caretView_->startBlink();
}

// Starts the fade anew for each match, from full opacity; without a match the opacity is 0 and
// nothing is left running.
void VorelTextView::bracketMatchDidChange() {
  bracketFade_->stop();
  bracketOpacity_ = core_.bracketMatchRect ? 1 : 0;
  if (core_.bracketMatchRect) bracketFade_->start();
  update();
}

void VorelTextView::markForDisplay() { update(); }

// The core already holds the new highlight, so shownMatch_ remembers the one painted last. Its
// area is repainted first to wipe it, then the new one's; with no new highlight the work ends
// there.
void VorelTextView::focusedMatchDidChange(bool bounce) {
  matchBounce_->stop();
  matchScale_ = 1;
  if (shownMatch_) update(focusedMatchArea(*shownMatch_));
  shownMatch_ = core_.jumpHighlight;
  if (!shownMatch_) return;
  update(focusedMatchArea(*shownMatch_));
  if (bounce) matchBounce_->start();
}

// The window comes first: focus set inside an inactive window takes effect only when that window
// becomes active.
void VorelTextView::takeFocus() {
  if (QWidget* top = window()) top->activateWindow();
  setFocus(Qt::OtherFocusReason);
}

// Covers the highlight at its largest. A match 100 wide bounces to 118, which is 9 more on each
// side, and 3 are added for the shadow and smoothed edges, with 4 at the bottom, where the shadow
// falls.
QRect VorelTextView::focusedMatchArea(const QRectF& rect) const {
  const double grow = 0.09;  // half of the bounce's 18 %
  return rect.adjusted(-rect.width() * grow - 3, -rect.height() * grow - 3, rect.width() * grow + 3, rect.height() * grow + 4)
      .translated(0, -scrollY_)
      .toAlignedRect();
}

// The line views are told light or dark when they are synced, not when they draw, so the lines are
// rebuilt as well as repainted.
void VorelTextView::appearanceDidChange() {
  applyThemeColors();
  core_.rebuildLines();
  update();
}

bool VorelTextView::event(QEvent* event) {
  // Outside insert mode Ctrl+R, D and U are Vim's, ahead of the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride && vimEngine_.takesControlKeys()) {
    const std::optional<VimKey> key = VimKeyInput::key(*static_cast<QKeyEvent*>(event), true);
    if (key && key->kind == VimKey::Kind::ctrl) {
      // Accepting the override makes Qt send the key as an ordinary press instead of firing a
      // shortcut, and it then reaches Vim in keyPressEvent.
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
    appearanceDidChange();
  return QWidget::event(event);
}

// Paints from back to front: ground, gutter, line tints, matches, selection, focused match and
// bracket, then the text and the line numbers. The fills therefore lie behind the glyphs. Without
// lines or a document only the ground is filled.
void VorelTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), background_);
  if (core_.lines.isEmpty() || !core_.presentedDocument) return;
  // Everything below is in text coordinates.
  painter.translate(0, -scrollY_);
  // The event's rectangle is in the widget; moved down by the scroll offset it can be compared
  // with line positions. At offset 500 the strip from 0 to 40 becomes 500 to 540.
  const QRectF dirty = QRectF(event->rect()).translated(0, scrollY_);
  const bool dark = isDarkAppearance();
  const EditorTheme& theme = core_.theme();
  if (core_.gutterWidth > 0)
    painter.fillRect(QRectF(0, dirty.top(), core_.gutterWidth, dirty.height()), toQColor(theme.gutterBackground, dark));
  drawCurrentLineHighlight(painter, dirty, dark);
  drawDiagnosticTints(painter, dirty, dark);
  drawSearchMatches(painter, dirty, dark);
  drawSelection(painter, dirty, dark);
  drawFocusedMatch(painter, dark);
  if (core_.bracketMatchRect && bracketOpacity_ > 0) {
    QColor highlight = toQColor(theme.bracketMatch, dark);
    highlight.setAlphaF(highlight.alphaF() * float(bracketOpacity_));
    painter.fillRect(*core_.bracketMatchRect, highlight);
  }
  // Only the views of the lines meeting the dirty rectangle draw.
  const QColor plain = toQColor(theme.plainText, dark);
  const QColor marks = toQColor(namedColor(NamedColor::systemRed), dark);
  for (const auto& [index, view] : lineViews_.visible()) {
    if (view->frame.bottom() <= dirty.top() || view->frame.top() >= dirty.bottom()) continue;
    view->draw(painter, plain, marks);
  }
  drawLineNumbers(painter, dirty, dark);
}

// Draws a box for each match in the dirty lines. The search starts at the first match that ends
// behind the first dirty line's start and stops at the first that begins behind the last line, so
// matches elsewhere cost next to nothing.
void VorelTextView::drawSearchMatches(QPainter& painter, const QRectF& dirty, bool dark) {
  if (core_.searchMatches.isEmpty()) return;
  const std::optional<LineGeometry::Span> span = LineGeometry::lineSpanInRect(core_.lines, dirty.top(), dirty.bottom());
  if (!span) return;
  const qint64 first = core_.lines[span->first].range.location;
  const VorelLine& lastLine = core_.lines[span->last];
  const qint64 last = lastLine.range.location + lastLine.range.length;
  const QColor fill = dark ? QColor::fromRgbF(0.32f, 0.32f, 0.32f) : QColor::fromRgbF(228 / 255.f, 228 / 255.f, 228 / 255.f);
  const double origin = core_.gutterWidth + LineGeometry::textInset;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The matches are in text order: start at the first that can reach the dirty lines.
  auto it = std::lower_bound(core_.searchMatches.begin(), core_.searchMatches.end(), first,
                             [](const TextRange& m, qint64 at) { return m.location + m.length <= at; });
  for (; it != core_.searchMatches.end() && it->location < last; ++it) {
    // The focused match is drawn by drawFocusedMatch, with its own colour and bounce.
    if (it - core_.searchMatches.begin() == core_.currentMatchIndex) continue;
    const qint64 end = it->location + it->length;
    for (qsizetype i = span->first; i <= span->last; ++i) {
      const VorelLine& line = core_.lines[i];
      const qint64 lineStart = line.range.location;
      const qint64 lineEnd = lineStart + line.range.length;
      if (end <= lineStart || it->location >= lineEnd) continue;
      // A match over wrapped lines gets one box in each. With a line from 100 to 120, a match at
      // 115 of length 10 fills offsets 15 to 20 there and 0 to 5 in the next.
      const double x0 = origin + core_.lineCaretX(i, std::max(it->location, lineStart) - lineStart);
      const double x1 = origin + core_.lineCaretX(i, std::min(end, lineEnd) - lineStart);
      QPainterPath path;
      // The least width of 2 keeps a match visible on a line where it has no drawn width.
      path.addRoundedRect(QRectF(x0, line.yPos, std::max(x1 - x0, 2.0), line.height), 3, 3);
      painter.fillPath(path, fill);
    }
  }
  painter.restore();
}

// Paints one band per diagnostic line across all the rows it wraps into, from the top of the first
// to the bottom of the last. Lines without rows in the present layout are skipped, and so are
// bands outside the dirty rectangle.
void VorelTextView::drawDiagnosticTints(QPainter& painter, const QRectF& dirty, bool dark) {
  if (core_.diagnosticLines.isEmpty()) return;
  const EditorTheme& theme = core_.theme();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (auto it = core_.diagnosticLines.cbegin(); it != core_.diagnosticLines.cend(); ++it) {
    const std::optional<std::pair<qsizetype, qsizetype>> rows = core_.lineFragmentsForDiagnosticLine(it.key());
    if (!rows) continue;
    const VorelLine& first = core_.lines[rows->first];
    const VorelLine& last = core_.lines[rows->second];
    const QRectF band(4, first.yPos, std::max(0, width() - 8), last.yPos + last.height - first.yPos);
    if (!band.intersects(dirty)) continue;
    QColor tint = toQColor(*it == DiagnosticSeverity::error ? theme.errorBannerBackground : theme.warningBannerBackground, dark);
    tint.setAlphaF(0.22f);
    QPainterPath path;
    path.addRoundedRect(band, 4, 4);
    painter.fillPath(path, tint);
  }
  painter.restore();
}

DiagnosticBannerView* VorelTextView::bannerView(quint64 id) const { return banners_.value(id); }
DiagnosticDetailView* VorelTextView::detailView() const { return detail_; }

// Measures without the hint and adds 19 for it afterwards, so one cached entry serves both cases.
// The cache is shared by all editor views, which works because they use one label font and one
// thread.
double VorelTextView::bannerWidth(const QString& message, bool hasHint) const {
  // Refreshes measure the same few messages again and again.
  static const QFont font = bannerLabelFont();
  static QHash<QString, double> widths;
  auto found = widths.constFind(message);
  if (found == widths.cend()) {
    // Emptied before the insertion, so the entry returned below is never the one thrown away.
    if (widths.size() > 8192) widths.clear();
    found = widths.insert(message, DiagnosticBannerView::measure(message, false, font));
  }
  return *found + (hasHint ? 19 : 0);
}

void VorelTextView::configureBanner(DiagnosticBannerView& view, const DiagnosticBanner& banner) {
  const bool dark = isDarkAppearance();
  const EditorTheme& theme = core_.theme();
  const bool error = banner.severity == DiagnosticSeverity::error;
  view.message = banner.message;
  view.hasHint = banner.hasHint;
  view.isExpanded = banner.isExpanded;
  view.labelFont = bannerLabelFont();
  view.background = toQColor(error ? theme.errorBannerBackground : theme.warningBannerBackground, dark);
  view.textColor = toQColor(error ? theme.errorBannerText : theme.warningBannerText, dark);
  view.setToolTip(banner.message);
  // The closure keeps the banner's id, not its line, since the key it is stored under may have
  // changed by the time of the click. If no banner has the id any more, the click does nothing.
  const quint64 id = banner.id;
  view.onToggleExpand = [self = QPointer<VorelTextView>(this), id] {
    if (!self) return;
    EditorCore& core = self->core_;
    for (auto it = core.diagnosticBanners.cbegin(); it != core.diagnosticBanners.cend(); ++it)
      if (it->id == id) return core.toggleDiagnosticDetail(it.key());
  };
  view.update();
}

// Makes the view and registers it under the banner's id even when the banner has no place yet; it
// then stays hidden until bannerChanged brings a frame. With a frame it is sized and laid out
// before it is shown and slides in.
void VorelTextView::bannerAdded(const DiagnosticBanner& banner) {
  auto* view = new DiagnosticBannerView(this);
  banners_.insert(banner.id, view);
  configureBanner(*view, banner);
  // Under the caret, which a banner never covers.
  view->stackUnder(caretView_);
  if (!banner.frame) {
    view->hide();
    return;
  }
  view->setGeometry(viewRect(*banner.frame));
  view->layoutBanner();
  view->show();
  view->slideIn();
}

// Brings the view up to date with its banner. A banner that has lost its frame is hidden but kept,
// so it can return under the same id.
void VorelTextView::bannerChanged(const DiagnosticBanner& banner, bool glide) {
  DiagnosticBannerView* view = banners_.value(banner.id);
  if (!view) return;
  configureBanner(*view, banner);
  if (!banner.frame) {
    view->hide();
    return;
  }
  view->show();
  if (glide) {
    view->animateToFrame(viewRect(*banner.frame));
  } else {
    view->setGeometry(viewRect(*banner.frame));
    view->layoutBanner();
  }
}

void VorelTextView::bannerRemoved(quint64 id, bool slideOut) {
  // Taken out of the map first, so later changes and placements no longer reach a banner on its
  // way out.
  DiagnosticBannerView* view = banners_.take(id);
  if (!view) return;
  // A banner that slides out deletes itself at the end; one that is not visible has nothing to
  // show and goes at once.
  if (slideOut && view->isVisible())
    view->slideOutAndRemove();
  else
    delete view;
}

// Sets the banners and the panel to their frames without animation, so that they stay on their
// lines while the text scrolls.
void VorelTextView::placeDiagnosticViews() {
  for (const DiagnosticBanner& banner : core_.diagnosticBanners)
    if (DiagnosticBannerView* view = banners_.value(banner.id); view && banner.frame)
      view->setGeometry(viewRect(*banner.frame));
  // The panel is 5 larger on each side, the room its shadow takes, so that its body lands exactly
  // on the frame.
  if (detail_ && core_.expandedDetail) detail_->setGeometry(viewRect(core_.expandedDetail->frame).adjusted(-5, -5, 5, 5));
}

double VorelTextView::detailTextHeight(const QString& detail, double width) const {
  return DiagnosticDetailView::textHeight(detail, width);
}

// Gives the panel its text and colours from the expanded detail; without a panel or a detail it
// does nothing, so callers need not check.
void VorelTextView::configureDetail() {
  if (!detail_ || !core_.expandedDetail) return;
  const bool dark = isDarkAppearance();
  const EditorTheme& theme = core_.theme();
  const bool error = core_.expandedDetail->severity == DiagnosticSeverity::error;
  const QColor text = toQColor(error ? theme.errorBannerText : theme.warningBannerText, dark);
  const QColor banner = toQColor(error ? theme.errorBannerBackground : theme.warningBannerBackground, dark).toRgb();
  const QColor ground = toQColor(theme.background, dark).toRgb();
  // The banner's colour laid over the editor's background, opaque.
  const float a = banner.alphaF();
  // Each channel is mixed by the banner's alpha: with alpha 0.8, a banner channel of 1.0 over a
  // ground of 0.2 gives 0.8 + 0.04 = 0.84. An opaque fill keeps the code underneath from showing
  // through the panel.
  const QColor fill = QColor::fromRgbF(banner.redF() * a + ground.redF() * (1 - a), banner.greenF() * a + ground.greenF() * (1 - a),
                                       banner.blueF() * a + ground.blueF() * (1 - a));
  detail_->configure(core_.expandedDetail->detail, text, fill);
}

// Fills and places the panel before it is shown, then fades it in above the other children. The
// collapse closure is guarded, since it calls into the core through this view.
void VorelTextView::detailPanelOpened() {
  auto* panel = new DiagnosticDetailView(this);
  detail_ = panel;
  panel->onCollapse = [self = QPointer<VorelTextView>(this)] {
    if (self) self->core_.collapseDiagnosticDetail();
  };
  configureDetail();
  placeDiagnosticViews();
  panel->raise();
  auto* opacity = new QGraphicsOpacityEffect(panel);
  opacity->setOpacity(0);
  panel->setGraphicsEffect(opacity);
  panel->show();
  // No start value is set, so the animation begins at the opacity the effect has now, which is 0.
  auto* fade = new QPropertyAnimation(opacity, "opacity", panel);
  fade->setDuration(200);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  fade->setEndValue(1.0);
  // Once shown, the effect goes: text drawn through it would not be selectable as crisply.
  connect(fade, &QPropertyAnimation::finished, panel, [panel] { panel->setGraphicsEffect(nullptr); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void VorelTextView::detailPanelChanged() {
  configureDetail();
  placeDiagnosticViews();
}

void VorelTextView::detailPanelClosed() {
  DiagnosticDetailView* panel = detail_;
  // Given up before the fade, so another panel can open while this one is still going; from here
  // on the panel belongs to its animation, which deletes it at the end.
  detail_ = nullptr;
  if (!panel) return;
  panel->onCollapse = nullptr;
  // Together with the cleared callback this keeps clicks on the fading panel from collapsing
  // anything again; they go through to the editor.
  panel->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* opacity = new QGraphicsOpacityEffect(panel);
  // Replaces an effect still left from a fade-in, which Qt then deletes.
  panel->setGraphicsEffect(opacity);
  auto* fade = new QPropertyAnimation(opacity, "opacity", panel);
  fade->setDuration(160);
  fade->setEasingCurve(QEasingCurve::InCubic);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, panel, &QObject::deleteLater);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void VorelTextView::drawFocusedMatch(QPainter& painter, bool dark) {
  if (!core_.jumpHighlight) return;
  const QRectF base = *core_.jumpHighlight;
  const QPointF centre = base.center();
  // Scaled about the centre: a match 40 wide at x = 100 becomes 47.2 wide at scale 1.18 and starts
  // at 96.4. The text is drawn later at its normal size, so only the box bounces.
  const QRectF rect(centre.x() - base.width() * matchScale_ / 2, centre.y() - base.height() * matchScale_ / 2,
                    base.width() * matchScale_, base.height() * matchScale_);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shadow;
  shadow.addRoundedRect(rect.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 1), 3.5, 3.5);
  painter.fillPath(shadow, QColor(0, 0, 0, 40));
  QPainterPath path;
  path.addRoundedRect(rect, 3, 3);
  painter.fillPath(path, toQColor(core_.theme().findMatch, dark));
  painter.restore();
}

// Marks the whole logical line with the caret, all its wrapped rows in one band. A selected range
// turns it off.
void VorelTextView::drawCurrentLineHighlight(QPainter& painter, const QRectF& dirty, bool dark) {
  if (core_.selection.length > 0) return;
  const std::optional<LineGeometry::LogicalSpan> line =
      LineGeometry::logicalLineSpan(core_.lines, core_.selection.location);
  if (!line) return;
  const VorelLine& first = core_.lines[line->first];
  const VorelLine& last = core_.lines[line->last];
  // A line with a banner is marked by the banner's tint instead.
  const qint64 lineEnd = last.range.location + last.range.length;
  for (const BannerLineAnchor& anchor : core_.diagnosticBannerLineAnchors)
    if (anchor.start >= first.range.location && anchor.start < lineEnd) return;
  const QRectF band(4, first.yPos, std::max(0, width() - 8), last.yPos + last.height - first.yPos);
  if (!band.intersects(dirty)) return;
  QPainterPath path;
  path.addRoundedRect(band, 4, 4);
  painter.fillPath(path, toQColor(core_.theme().currentLineHighlight, dark));
}

// Works in one of two ways. Plain selection fills a rectangle per line, cut to the dirty area.
// Rounded selection collects a band per line and draws joined outlines afterwards, since the
// corners depend on the neighbouring bands.
void VorelTextView::drawSelection(QPainter& painter, const QRectF& dirty, bool dark) {
  const TextRange selection = core_.selection;
  if (selection.length == 0) return;
  const std::optional<LineGeometry::Span> span = LineGeometry::lineSpanInRect(core_.lines, dirty.top(), dirty.bottom());
  if (!span) return;
  const qint64 selectionEnd = selection.location + selection.length;
  const double origin = core_.gutterWidth + LineGeometry::textInset;
  const QColor fill = toQColor(core_.theme().selection, dark);
  // The rounded outline looks one line past the dirty lines, so it is not cut at their edges.
  const qsizetype first = core_.roundedSelection ? std::max<qsizetype>(0, span->first - 1) : span->first;
  const qsizetype last =
      core_.roundedSelection ? std::min<qsizetype>(core_.lines.size() - 1, span->last + 1) : span->last;
  QList<SelectionGeometry::Band> bands;
  qsizetype startBand = -1, endBand = -1;
  for (qsizetype i = first; i <= last; ++i) {
    const VorelLine& line = core_.lines[i];
    const qint64 lineStart = line.range.location;
    const qint64 lineEnd = lineStart + line.range.length;
    if (lineStart >= selectionEnd || lineEnd <= selection.location) continue;
    const qint64 drawn = core_.lineText(i).size();
    const qint64 from = std::max(selection.location, lineStart) - lineStart;
    // Held to the drawn text, which can be shorter than the line's range, so offsets behind it add
    // no width.
    const qint64 to = std::min(selectionEnd - lineStart, drawn);
    const double startX = origin + core_.lineCaretX(i, from);
    // If the selection starts behind the drawn text, the end would come before the start; the
    // larger of the two gives an empty stretch instead.
    const double endX = origin + core_.lineCaretX(i, std::max(from, to));
    if (!core_.roundedSelection) {
      // A line the selection runs past is filled to the view's right edge.
      const bool continues = lineEnd < selectionEnd || selectionEnd - lineStart > drawn;
      const QRectF rect(startX, line.yPos, (continues ? width() : endX) - startX, line.height);
      painter.fillRect(rect.intersected(dirty), fill);
      continue;
    }
    SelectionGeometry::Band band{startX - 2.5, endX + 2.5, line.yPos, line.yPos + line.height};
    // An empty line inside the selection still shows: at x = 100 its band runs from 97.5 to 102.5,
    // 5 wide, and is widened to 103.5.
    band.right = std::max(band.right, band.left + 6);
    // The band is appended below, so the list's present size is its index. An end of the selection
    // outside the lines looked at leaves -1, so the outline is not treated as beginning or ending
    // here.
    if (lineStart <= selection.location) startBand = bands.size();
    if (lineEnd >= selectionEnd) endBand = bands.size();
    bands.append(band);
  }
  if (!core_.roundedSelection) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const QList<SelectionGeometry::Band>& group : SelectionGeometry::groups(bands, startBand, endBand))
    painter.fillPath(roundedOutlinePath(group), fill);
  painter.restore();
}

// Draws the numbers of the dirty lines aligned to the right, in a condensed system font of the
// editor's size, or 13 when the font has no point size.
void VorelTextView::drawLineNumbers(QPainter& painter, const QRectF& dirty, bool dark) {
  if (!core_.showLineNumbers || core_.gutterWidth <= 0) return;
  const std::optional<LineGeometry::Span> span = LineGeometry::lineSpanInRect(core_.lines, dirty.top(), dirty.bottom());
  if (!span) return;
  QFont numbers = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  numbers.setPointSizeF(font_.pointSizeF() > 0 ? font_.pointSizeF() : 13);
  numbers.setWeight(QFont::Normal);
  numbers.setStretch(QFont::Condensed);
  const QFontMetricsF numberMetrics(numbers);
  const QFontMetricsF textMetrics(font_);
  // The distance from a row's middle to the baseline, computed from the editor font and not the
  // numbers' own, so that numbers and code share a baseline.
  const double baselineShift =
      0.5 * (textMetrics.capHeight() - textMetrics.descent()) + editorLineMetrics(font_.pointSizeF());
  const QColor plain = toQColor(core_.theme().lineNumber, dark);
  const QColor active = toQColor(core_.theme().activeLineNumber, dark);
  painter.save();
  painter.setFont(numbers);
  for (qsizetype i = span->first; i <= span->last; ++i) {
    const VorelLine& line = core_.lines[i];
    if (!line.logicalLineNumber) continue;  // continuation lines have none
    const QString label = QString::number(*line.logicalLineNumber);
    // Ends 6 before the gutter's edge: in a gutter of 40 a label 14 wide starts at 20.
    const double x = core_.gutterWidth - numberMetrics.horizontalAdvance(label) - 6;
    painter.setPen(core_.cachedActiveLineNumbers.contains(*line.logicalLineNumber) ? active : plain);
    painter.drawText(QPointF(x, line.yPos + 0.5 * line.height + baselineShift), label);
  }
  painter.restore();
}

double VorelTextView::contentHeight() const { return core_.scrollHeight(height()); }

// Moves the text to a new offset and brings along what depends on it. The offset is set first,
// because the line views, the diagnostic views and the caret are all placed from it. An unchanged
// offset returns early, so repeated reports cost nothing.
void VorelTextView::setScrollY(double y) {
  y = std::max(0.0, y);
  if (y == scrollY_) return;
  QElapsedTimer clock;
  clock.start();
  scrollY_ = y;
  syncVisibleLineViews();
  core_.scheduleSpellRecheck(false, 0.12);  // lines scrolled in get their marks
  placeDiagnosticViews();
  // The popup's frame is kept in text coordinates, so its place is computed afresh each time and
  // rounding does not add up.
  if (completionPopup_) completionPopup_->move(completionFrame_.topLeft().toPoint() - QPoint(0, int(std::lround(scrollY_))));
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (editorLogsOn() && ms > 0.5) editorTimingLog(QStringLiteral("scrollRelayout(boundsChange)"), ms);
  updateCaret();
  update();
}

// Goes through the scroll bar when there is one: its range limits the value, and its change comes
// back through the scroll area to setScrollY. Setting the offset directly would leave the bar
// behind.
void VorelTextView::scrollToY(double y) {
  if (scrollArea_) {
    scrollArea_->verticalScrollBar()->setValue(int(std::lround(y)));
    return;
  }
  setScrollY(y);
}

// Without a scroll area there is no visible part to speak of, so the result is empty.
std::optional<QRectF> VorelTextView::scrollVisibleRect() const {
  if (!scrollArea_) return std::nullopt;
  return QRectF(0, scrollY_, width(), height());
}

// Puts an empty selection at the offset and centres it in view. Ending the typing group first
// keeps typing at the new place out of the old undo step.
void VorelTextView::moveCaret(qint64 offset, bool focus) {
  if (!core_.presentedDocument) return;
  if (focus) {
    window()->raise();
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
  }
  const qint64 length = core_.presentedDocument->storage().length();
  core_.closeTypingUndoGroup();
  // Callers may hold an offset from an older text: 500 in a document of 120 becomes 120.
  const qint64 at = std::clamp<qint64>(offset, 0, length);
  core_.selectionAnchor = core_.selectionHead = at;
  core_.selection = TextRange{at, 0};
  core_.afterSelectionChange(false, false, true);
  core_.centerHeadInView();
}

// The flag decides both whether the editor takes the focus and how the core treats the jump, so a
// mere preview leaves the keyboard where it is.
void VorelTextView::selectRange(qint64 location, qint64 length, bool select) {
  if (!core_.presentedDocument) return;
  if (select) setFocus(Qt::OtherFocusReason);
  core_.jumpTo(TextRange{location, length}, select);
}

// The width goes to the core, which wraps the lines by it; the height only decides which lines are
// visible.
void VorelTextView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  core_.setBoundsWidth(event->size().width());
  // A taller view shows more lines without a new layout.
  syncVisibleLineViews();
}

void VorelTextView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  updateCaret();
  if (core_.onFocusChange) core_.onFocusChange(true);
}

// Losing the focus ends the typing run, so text typed after coming back is an undo step of its
// own. The caret is hidden first, before the callback can run other code.
void VorelTextView::focusOutEvent(QFocusEvent* event) {
  caretView_->hide();
  core_.updateCaretSpellSuppression();
  core_.closeTypingUndoGroup();
  if (core_.onFocusChange) core_.onFocusChange(false);
  QWidget::focusOutEvent(event);
}

namespace {

// Backspace, Delete and plain printable ASCII keep a typing run open; every other key ends it.
bool continuesTyping(const QKeyEvent* event) {
  // Tested before the modifiers, so these two keep the run open with Ctrl or Alt held as well.
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) return true;
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event->text();
  return text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() <= 0x7E;
}

// Text a key types: no Ctrl or Meta, and no control characters.
bool isTypedText(const QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QString text = event->text();
  if (text.isEmpty()) return false;
  return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

// An empty selection leaves the clipboard as it is instead of clearing it.
void VorelTextView::copySelection() {
  const QString selected = EditorActions::selectedText(core_);
  if (selected.isEmpty()) return;
  QGuiApplication::clipboard()->setText(selected);
}

// Changes only the point size and keeps the rest of the font. Reset goes to the core's default
// size, and a step that leads nowhere returns before any new layout.
void VorelTextView::stepFontSize(EditorSelector selector) {
  const double current = font_.pointSizeF();
  const double next = selector == EditorSelector::increaseFontSize   ? EditingCommands::increasedFontSize(current)
                      : selector == EditorSelector::decreaseFontSize ? EditingCommands::decreasedFontSize(current)
                                                                     : EditingCommands::resetFontSize(core_.defaultFontSize);
  if (next == current) return;
  QFont font = font_;
  font.setPointSizeF(next);
  setEditorFont(font);
}

// Vim sees the key first, and a key it takes goes no further. For the rest, a key that does not
// continue typing closes the undo group before it acts, so a command never joins the run of typing
// before it.
void VorelTextView::keyPressEvent(QKeyEvent* event) {
  if (!core_.presentedDocument) return;
  QElapsedTimer clock;
  clock.start();
  // Logs from its destructor, so the time is taken on each way out, the early return after Vim
  // included, and with the caret as the key left it.
  const struct TotalLog {
    const QElapsedTimer& clock;
    const EditorCore& core;
    ~TotalLog() {
      const double ms = double(clock.nsecsElapsed()) / 1e6;
      if (editorLogsOn() && ms > 0.5)
        editorTimingLog(QStringLiteral("keyDown(TOTAL) caret=%1").arg(core.selection.location), ms);
    }
  } total{clock, core_};
  if (vimEngine_.handleKeyDown(VimKeyInput::press(*event, vimEngine_))) {
    event->accept();
    return;
  }
  if (!continuesTyping(event)) core_.closeTypingUndoGroup();
  // Cleared for each key, so that the counts logged below belong to this key alone.
  core_.inputProbe = InputProbe{};
  const double handleStart = inputProbeNow();
  handleKey(event);
  if (editorLogsOn()) {
    // What the text input client cost inside this key, as the input method's counters say.
    const double handleEnd = inputProbeNow();
    const InputProbe& probe = core_.inputProbe;
    // PRE is the time before the first input client call and POST the time after the last. A key
    // without such calls counts wholly as PRE, with POST at 0.
    const double pre = ((probe.firstClientEntry > 0 ? probe.firstClientEntry : handleEnd) - handleStart) * 1000;
    const double post = probe.lastClientExit > 0 ? (handleEnd - probe.lastClientExit) * 1000 : 0;
    editorTimingLog(QStringLiteral("  inputContext.handleEvent"), (handleEnd - handleStart) * 1000);
    editorLog(QStringLiteral("⏱   handleEvent PRE=%1ms POST=%2ms repeat=%3 key=%4 calls: sel=%5 marked=%6 "
                             "validAttrs=%7 firstRect=%8 attrSub=%9 charIdx=%10")
                  .arg(pre, 0, 'f', 2)
                  .arg(post, 0, 'f', 2)
                  .arg(event->isAutoRepeat() ? QStringLiteral("y") : QStringLiteral("n"))
                  .arg(event->key())
                  .arg(probe.selectedRangeCalls)
                  .arg(probe.markedStateCalls)
                  .arg(probe.validAttrsCalls)
                  .arg(probe.firstRectCalls)
                  .arg(probe.attributedSubstringCalls)
                  .arg(probe.characterIndexCalls));
  }
}

// Offers the key in turn to the completion popup, the editor's commands and the typed text; the
// first that wants it accepts it. The popup comes first because it shares keys with the commands.
// What nobody takes goes to the base class, so that the parent widgets can have it.
void VorelTextView::handleKey(QKeyEvent* event) {
  if (completionKey(event)) {
    event->accept();
    return;
  }
  if (const std::optional<EditorSelector> selector = Keys::editorSelector(event->keyCombination())) {
    switch (*selector) {
      case EditorSelector::copy:
        copySelection();
        break;
      case EditorSelector::cut:
        // Without a selection a cut does nothing and the clipboard keeps its content.
        if (core_.selection.length > 0) {
          copySelection();
          EditorActions::deleteSelection(core_);
        }
        break;
      case EditorSelector::paste:
        EditorActions::paste(core_, QGuiApplication::clipboard()->text());
        break;
      case EditorSelector::find:
        if (core_.onFindShortcut) core_.onFindShortcut();
        break;
      case EditorSelector::increaseFontSize:
      case EditorSelector::decreaseFontSize:
      case EditorSelector::resetFontSize:
        stepFontSize(*selector);
        break;
      default:
        EditorActions::perform(core_, *selector);
    }
    event->accept();
    return;
  }
  if (isTypedText(event)) {
    EditorActions::insertText(core_, event->text());
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Commits finished text first, then shows what is still being composed. An event may carry both,
// and the marked text then stands behind the committed text.
void VorelTextView::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  if (!core_.presentedDocument) return;
  // Qt's replacement range is counted from the caret, or from the marked text's start.
  std::optional<TextRange> replacement;
  if (event->replacementStart() != 0 || event->replacementLength() != 0) {
    // With the caret at 20 and nothing marked, a start of -3 and a length of 3 mean the range at
    // 17 of length 3; the result is held inside the text.
    const qint64 base = InputClient::hasMarkedText(core_) ? core_.markedTextRange.location : core_.selection.location;
    replacement = InputClient::clampedRange(core_, TextRange{base + event->replacementStart(), event->replacementLength()});
  }
  const QString commit = event->commitString();
  const QString preedit = event->preeditString();
  if (!commit.isEmpty()) {
    TypingRules::insertText(core_, commit, replacement);
    // The range has been replaced by the commit; used again for the marked text, it would
    // overwrite what was just put in.
    replacement.reset();
  }
  // An event with neither text also comes here: that is how a cancelled composition arrives, and
  // the empty marked text removes the old one.
  if (!preedit.isEmpty() || commit.isEmpty()) {
    std::optional<qint64> caretInside;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes())
      if (attribute.type == QInputMethodEvent::Cursor) caretInside = attribute.start;
    InputClient::setMarkedText(core_, preedit, caretInside, replacement);
  }
}

// Answers the input method about the caret's rectangle and the text around it, and counts the
// calls for the key log. Without a document the text queries have no answer.
QVariant VorelTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  InputProbe& probe = core_.inputProbe;
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle: {
      ++probe.firstRectCalls;
      QElapsedTimer clock;
      clock.start();
      const std::optional<QRectF> caret = core_.headCaretRect();
      if (editorLogsOn())
        editorTimingLog(QStringLiteral("  firstRect loc=%1").arg(core_.selectionHead), double(clock.nsecsElapsed()) / 1e6);
      return caret ? caret->translated(0, -scrollY_).toAlignedRect() : QRect();
    }
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection: {
      if (!core_.presentedDocument) return QVariant();
      // The head's paragraph; positions are counted from its start and kept inside it.
      const QString& text = core_.presentedDocument->nativeText();
      const TextRange line = TextScans::lineBounds(text, std::clamp<qint64>(core_.selectionHead, 0, text.size()));
      // For a paragraph at 100 of length 20, a head at 107 gives 7, and an anchor at 90, before
      // the paragraph, gives 0.
      auto inLine = [&](qint64 offset) { return int(std::clamp<qint64>(offset - line.location, 0, line.length)); };
      if (query == Qt::ImSurroundingText) {
        ++probe.attributedSubstringCalls;
        if (editorLogsOn())
          editorTimingLog(QStringLiteral("  attributedSubstring loc=%1 len=%2").arg(line.location).arg(line.length), 0);
        return text.mid(line.location, line.length);
      }
      if (query == Qt::ImCurrentSelection) {
        ++probe.attributedSubstringCalls;
        const TextRange selected = InputClient::clampedRange(core_, core_.selection);
        return text.mid(selected.location, selected.length);
      }
      ++probe.selectedRangeCalls;
      return inLine(query == Qt::ImCursorPosition ? core_.selectionHead : core_.selectionAnchor);
    }
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// Sets the selection for a press at a point in text coordinates: one click places the caret, two
// take a word, three the line, and extending moves the head while the anchor stays. Whatever was
// pending, a typing group or a snippet, ends first.
void VorelTextView::pressAt(QPointF point, int clickCount, bool extending) {
  if (!core_.presentedDocument) return;
  core_.closeTypingUndoGroup();
  core_.snippetSession.reset();
  bool atRowEnd = false;
  const qint64 index = core_.characterIndexAtPoint(point, &atRowEnd);
  // A click past the end of a row broken inside a word stays on that row.
  if (atRowEnd && clickCount < 2) core_.keepCaretAtRowEnd();
  if (extending) {
    core_.multiClickRange.reset();
    core_.selectionHead = index;
    // The range always runs forwards, while anchor and head keep the direction: anchor 10 and a
    // click at 4 give the range at 4 of length 6.
    core_.selection = TextRange{std::min(core_.selectionAnchor, index), std::abs(index - core_.selectionAnchor)};
  } else if (clickCount >= 2) {
    const TextRange range = clickCount >= 3 ? core_.lineBounds(index) : core_.wordRange(index);
    // Kept until the button is released, so that dragTo can grow the selection by words.
    core_.multiClickRange = range;
    // When no word is found the caret goes to the clicked character; a triple click on an empty
    // line keeps that line's start.
    const qint64 start = range.length > 0 || clickCount >= 3 ? range.location : index;
    core_.selectionAnchor = start;
    core_.selectionHead = start + range.length;
    core_.selection = TextRange{start, range.length};
  } else {
    core_.multiClickRange.reset();
    core_.selectionAnchor = core_.selectionHead = index;
    core_.selection = TextRange{index, 0};
  }
  core_.afterSelectionChange(true, false, true);
}

void VorelTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const quint64 now = event->timestamp();
  // Presses continue a run when they follow within the system's double-click time and at most 4
  // pixels apart. The count itself may go on rising; it is passed on as 3 at most, so a fourth
  // quick click still selects the line.
  const bool inRun = clickCount_ > 0 && now - lastPressTime_ <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                     (event->position() - lastPressPoint_).manhattanLength() <= 4;
  clickCount_ = inRun ? clickCount_ + 1 : 1;
  lastPressTime_ = now;
  lastPressPoint_ = event->position();
  // A press ends the flash of a jump, so its highlight does not linger beside the new selection.
  if (core_.jumpFlashActive) {
    core_.jumpFlashActive = false;
    core_.jumpHighlight.reset();
  }
  pressAt(event->position() + QPointF(0, scrollY_), std::min(clickCount_, 3), event->modifiers() & Qt::ShiftModifier);
  event->accept();
}

void VorelTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press came as a press already; the press count decides what it selects.
  event->accept();
}

void VorelTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !core_.presentedDocument) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  lastDragPoint_ = event->position();
  dragTo(event->position(), true);
  // Started once; each tick then arms the next one, so scrolling goes on while the mouse rests
  // outside the view and sends no moves.
  if (!dragTimer_) dragTimer_ = TimerSource::current().singleShot(16, this, [this] { autoscrollTick(); });
  event->accept();
}

// Moves the head to the point, given in the widget. After a double click on the word at 10 of
// length 5, a drag left to the word at 3 of length 4 gives anchor 15 and head 3; a drag right to
// the word at 20 of length 6 gives anchor 10 and head 26. The word clicked first stays selected
// both ways.
void VorelTextView::dragTo(QPointF point, bool byUnits) {
  const QString& text = core_.presentedDocument->nativeText();
  const qint64 index = core_.characterIndexAtPoint(point + QPointF(0, scrollY_));
  qint64 anchor = core_.selectionAnchor;
  qint64 head = index;
  if (byUnits && core_.multiClickRange) {
    // Drags after a double or triple click grow by words and keep the range clicked first.
    const TextRange first = *core_.multiClickRange;
    // With nothing to grow from, the selection follows the character under the mouse instead of
    // whole words.
    const bool single = first.length == 0 || first.location >= text.size() ||
                        (first.length == 1 && !text.contains(QLatin1Char('\n')));
    const TextRange unit = single ? TextRange{index, 0} : core_.wordRange(index);
    if (index < first.location) {
      anchor = first.location + first.length;
      head = std::min(unit.location, first.location);
    } else {
      anchor = first.location;
      head = std::max(unit.location + unit.length, first.location + first.length);
    }
  }
  core_.selectionAnchor = anchor;
  core_.selectionHead = head;
  core_.selection = TextRange{std::min(anchor, head), std::abs(head - anchor)};
  core_.afterSelectionChange(false, false, true);
}

void VorelTextView::autoscrollTick() {
  // This runs inside the timer's own signal, so the timer is let go and deleted later; destroying
  // it here would pull it from under its caller.
  if (QObject* fired = dragTimer_.release()) fired->deleteLater();
  // The buttons are asked afresh, so the ticking ends even when no release event reached this
  // view.
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !core_.presentedDocument) {
    core_.multiClickRange.reset();
    return;
  }
  dragTimer_ = TimerSource::current().singleShot(16, this, [this] { autoscrollTick(); });
  if (!scrollArea_) return;
  // Faster the farther outside: 3 points per tick at the edge, 100 from 150 points away (and
  // three times that downwards).
  auto step = [](double distance) {
    // At 75 points outside t is 0.5, which gives 97 * 0.25 + 3 = 27.25 per tick upwards and 81.75
    // downwards.
    const double t = std::min(distance / 150, 1.0);
    return 97 * t * t + 3;
  };
  const double y = lastDragPoint_.y();
  double dy = 0;
  if (y < 0) dy = -step(-y);
  if (y > height()) dy = 3 * step(y - height());
  if (dy != 0) scrollToY(scrollY_ + dy);
  // After a scroll the same point of the view lies over other text, so the head is looked up
  // again.
  dragTo(lastDragPoint_, false);
}

// Dropping the timer stops the autoscroll at once, and the clicked range is forgotten, so the next
// drag starts by characters.
void VorelTextView::mouseReleaseEvent(QMouseEvent* event) {
  dragTimer_.reset();
  core_.multiClickRange.reset();
  QWidget::mouseReleaseEvent(event);
}

// Qt sends the later moves only when the entry was accepted, so both give the same answer.
void VorelTextView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

// Accepts a drag with at least one local file while a document is presented, and shows the drop
// caret where the text would go. The editor's own caret and selection stay as they are until the
// drop.
void VorelTextView::dragMoveEvent(QDragMoveEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  const bool files = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
  if (!files || !core_.presentedDocument) {
    dropCaretView_->hide();
    event->ignore();
    return;
  }
  const qint64 at = core_.characterIndexAtPoint(event->position() + QPointF(0, scrollY_));
  if (const std::optional<QRectF> caret = core_.caretRect(at)) {
    dropCaretView_->setGeometry(QRectF(caret->x() - 1, caret->y() - scrollY_, 2, caret->height()).toAlignedRect());
    dropCaretView_->show();
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void VorelTextView::dragLeaveEvent(QDragLeaveEvent* event) {
  dropCaretView_->hide();
  QWidget::dragLeaveEvent(event);
}

// Puts the paths of the dropped files in at the point of the drop and leaves the caret behind
// them. A drop that yields no text is ignored before anything changes.
void VorelTextView::dropEvent(QDropEvent* event) {
  dropCaretView_->hide();
  const QString paths = DropPaths::insertionText(event->mimeData()->urls(), core_.workspaceRoot, core_.currentFileURL);
  if (paths.isEmpty() || !core_.presentedDocument) {
    event->ignore();
    return;
  }
  const qint64 length = core_.presentedDocument->storage().length();
  const qint64 at = std::clamp<qint64>(core_.characterIndexAtPoint(event->position() + QPointF(0, scrollY_)), 0, length);
  setFocus(Qt::OtherFocusReason);
  core_.closeTypingUndoGroup();
  // One edit, so the whole drop is one undo step.
  const TextRange put = core_.replaceCharacters(TextRange{at, 0}, paths);
  // Closed before and after the edit, so that neither the typing before the drop nor the typing
  // after it shares its undo step.
  core_.closeTypingUndoGroup();
  const qint64 caret = put.location + put.length;
  core_.selectionAnchor = core_.selectionHead = caret;
  core_.selection = TextRange{caret, 0};
  core_.afterSelectionChange(true, false, true);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// Builds the menu without showing it. Without an offset the spelling section is left out. What is
// enabled is decided here, from the selection and the clipboard at this moment.
std::unique_ptr<QMenu> VorelTextView::makeContextMenu(std::optional<qint64> at) {
  auto menu = std::make_unique<QMenu>(this);
  if (at) addSpellingSection(*menu, core_, *at);
  const bool selected = core_.selection.length > 0;
  menu->addAction(tr("Cut"), this, [this] {
    copySelection();
    EditorActions::deleteSelection(core_);
  })->setEnabled(selected);
  menu->addAction(tr("Copy"), this, [this] { copySelection(); })->setEnabled(selected);
  menu->addAction(tr("Paste"), this, [this] { EditorActions::paste(core_, QGuiApplication::clipboard()->text()); })
      ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
  menu->addSeparator();
  menu->addAction(tr("Select All"), this, [this] { EditorActions::perform(core_, EditorSelector::selectAll); });
  return menu;
}

// The marks are drawn by the line views, so these are synced before the repaint.
void VorelTextView::misspellingsDidChange() {
  syncVisibleLineViews();
  update();
}

void VorelTextView::contextMenuEvent(QContextMenuEvent* event) {
  // The offset under the pointer only serves the spelling items; the selection is not moved, so
  // Cut and Copy act on what was selected before.
  const std::unique_ptr<QMenu> menu = makeContextMenu(core_.characterIndexAtPoint(QPointF(event->pos()) + QPointF(0, scrollY_)));
  menu->exec(event->globalPos());
}
