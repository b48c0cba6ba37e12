// Diagnostics in the editor: EditorCore's banners and detail panel, which the widget mirrors.
#include <algorithm>
#include <limits>

#include "core/editor/editor_core.h"
#include "core/editor/line_geometry.h"
#include "core/shell/timer_source.h"
#include "core/workspace/open_document.h"

namespace {

// The banners' and the panel's edge: 4 points in from the view's right side.
constexpr double kRightInset = 4;

// Returns a reference, so the empty fallback is static: it must outlive the call when no document
// is presented.
const QString& presentedText(const EditorCore& core) {
  static const QString none;
  return core.presentedDocument ? core.presentedDocument->nativeText() : none;
}

}  // namespace

// While the display timer runs, a list is only parked, and a later one overwrites it. The early
// return therefore requires that nothing is parked: a list equal to the shown one must still
// replace a different list that is waiting, or the outdated one would appear when the timer fires.
void EditorCore::updateDiagnostics(const QList<RunelBridge::Diagnostic>& list) {
  if (!pendingDiagnostics && list == diagnostics && !diagnosticsDirty) return;
  pendingDiagnostics = list;
  if (!diagnosticDisplayTimer_) applyPendingDiagnostics();
}

void EditorCore::applyPendingDiagnostics() {
  if (!pendingDiagnostics) return;
  QList<RunelBridge::Diagnostic> list = std::move(*pendingDiagnostics);
  // Moving the list out leaves the optional engaged, so it is reset explicitly; otherwise later
  // calls would still see a pending list.
  pendingDiagnostics.reset();
  // Compared again here because a list parked during typing may turn out equal to the shown one.
  // The dirty flag lets an equal list through after an edit dropped a line's marks.
  if (list == diagnostics && !diagnosticsDirty) return;
  diagnosticsDirty = false;
  diagnostics = std::move(list);
  refreshDiagnosticBanners();
}

void EditorCore::armDiagnosticDisplayTimer() {
  // Assigning the new timer destroys the one before it, so every call starts the full second
  // again.
  diagnosticDisplayTimer_ = TimerSource::current().singleShot(1000, this, [this] {
    // The timer is running this: it goes once control is back in the event loop.
    if (QObject* fired = diagnosticDisplayTimer_.release()) fired->deleteLater();
    // The timer member is already empty here, so from now on updateDiagnostics shows lists
    // directly instead of parking them.
    applyPendingDiagnostics();
  });
}

// Rekeying must come first, since it needs the old anchors that are cleared below. Banners are
// then matched to the new groups by line number: lines without a group lose theirs, surviving ones
// are updated under the same id, and the rest are created.
void EditorCore::refreshDiagnosticBanners() {
  rekeyDiagnosticBanners();
  const QString& text = presentedText(*this);
  const QMap<qint64, DiagnosticGroup> groups = DiagnosticLines::group(diagnostics, text);
  diagnosticLines.clear();
  diagnosticDetails.clear();
  diagnosticBannerLineAnchors.clear();
  for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
    diagnosticLines.insert(it.key(), it->severity);
    diagnosticDetails.insert(it.key(), it->detail);
    diagnosticBannerLineAnchors.insert(it.key(), DiagnosticLines::lineAt(text, it->anchor));
  }
  if (host_) host_->markForDisplay();

  for (auto it = diagnosticBanners.begin(); it != diagnosticBanners.end();) {
    if (groups.contains(it.key())) {
      ++it;
      continue;
    }
    // The id is copied before the erase, which destroys the banner it belongs to.
    const quint64 id = it->id;
    it = diagnosticBanners.erase(it);
    if (host_) host_->bannerRemoved(id, true);
  }
  for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
    const DiagnosticGroup& group = *it;
    const bool hasHint = group.detail != group.message;
    auto existing = diagnosticBanners.find(it.key());
    if (existing != diagnosticBanners.end()) {
      DiagnosticBanner& banner = *existing;
      // Only a changed message or hint makes the banner glide, and only between two real,
      // different frames. A banner that merely moved with its line is set at once.
      const bool animate = banner.message != group.message || banner.hasHint != hasHint;
      banner.message = group.message;
      banner.severity = group.severity;
      banner.hasHint = hasHint;
      const std::optional<QRectF> frame = bannerFrame(it.key(), banner);
      const bool glide = animate && frame && banner.frame && *banner.frame != *frame;
      banner.frame = frame;
      if (host_) host_->bannerChanged(banner, glide);
    } else {
      DiagnosticBanner banner;
      // Ids count up and are not reused, so a banner still sliding out can't be confused with a
      // new one on the same line.
      banner.id = nextBannerID_++;
      banner.message = group.message;
      banner.severity = group.severity;
      banner.hasHint = hasHint;
      banner.frame = bannerFrame(it.key(), banner);
      diagnosticBanners.insert(it.key(), banner);
      if (host_) host_->bannerAdded(banner);
    }
  }
  // Runs last because the loop above also gives the open line's banner a frame, which has to be
  // taken away again.
  refreshExpandedDiagnosticDetail();
}

void EditorCore::rekeyDiagnosticBanners() {
  if (diagnosticBanners.isEmpty()) return;
  const QString& text = presentedText(*this);
  QMap<qint64, DiagnosticBanner> rekeyed;
  DiagnosticLines::LineCounter counter(text);
  for (auto it = diagnosticBanners.cbegin(); it != diagnosticBanners.cend(); ++it) {
    const auto anchor = diagnosticBannerLineAnchors.constFind(it.key());
    const qint64 start = anchor == diagnosticBannerLineAnchors.cend() ? 0 : anchor->start;
    const qint64 line = counter.lineNumber(start);
    // When joined lines bring two banners to one number, the one with the lower old key stays.
    if (rekeyed.contains(line)) {
      if (host_) host_->bannerRemoved(it->id, false);
      continue;
    }
    rekeyed.insert(line, *it);
    if (expandedDetail && expandedDetail->line == it.key()) expandedDetail->line = line;
  }
  diagnosticBanners = std::move(rekeyed);
}

std::optional<std::pair<qsizetype, qsizetype>> EditorCore::lineFragmentsForDiagnosticLine(qint64 line) const {
  if (lines.isEmpty()) return std::nullopt;
  const auto anchor = diagnosticBannerLineAnchors.constFind(line);
  // The anchor takes precedence over the number because edits shift anchors while the key stays as
  // it was at the last refresh.
  if (anchor != diagnosticBannerLineAnchors.cend()) {
    const qint64 at = std::min<qint64>(presentedText(*this).size(), anchor->start);
    const std::optional<LineGeometry::LogicalSpan> span = LineGeometry::logicalLineSpan(lines, at);
    if (!span) return std::nullopt;
    return std::pair(span->first, span->last);
  }
  // Only a logical line's first row carries its number; the unnumbered rows after it are its
  // wrapped continuation. A line on rows 4 to 6 gives (4, 6).
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].logicalLineNumber != line) continue;
    qsizetype last = i;
    while (last + 1 < lines.size() && !lines[last + 1].logicalLineNumber) ++last;
    return std::pair(i, last);
  }
  return std::nullopt;
}

// The banner sits on the line's last row, right-aligned but at least 16 points after the text. In
// a view 800 wide the right edge is 796: a wanted width of 220 gives x 576, text ending at 700
// narrows it to 80, and text ending at 760 leaves 20, so it hides. Without a host the wanted width
// is 0 and there is no frame.
std::optional<QRectF> EditorCore::bannerFrame(qint64 line, const DiagnosticBanner& banner) const {
  const std::optional<std::pair<qsizetype, qsizetype>> rows = lineFragmentsForDiagnosticLine(line);
  if (!rows) return std::nullopt;
  const VorelLine& row = lines[rows->second];
  const QString drawn = lineText(rows->second);
  auto cached = rowEndCache_.constFind(drawn);
  if (cached == rowEndCache_.cend()) {
    if (rowEndCache_.size() > 8192) rowEndCache_.clear();
    // The cached x excludes gutter and inset, so a change of gutter width leaves the entries
    // valid.
    cached = rowEndCache_.insert(drawn, lineCaretX(rows->second, drawn.size()));
  }
  const double textEnd = gutterWidth + LineGeometry::textInset + *cached;
  const double right = boundsWidth_ - kRightInset;
  const double wanted = host_ ? host_->bannerWidth(banner.message, banner.hasHint) : 0;
  const double x = std::max(textEnd + 16, right - wanted);
  const double width = right - x;
  // A banner never covers its row's text: with no room it hides.
  if (width <= 24) return std::nullopt;
  return QRectF(x, row.yPos, width, row.height);
}

void EditorCore::layoutDiagnosticBanners() {
  for (auto it = diagnosticBanners.begin(); it != diagnosticBanners.end(); ++it) {
    DiagnosticBanner& banner = *it;
    const std::optional<QRectF> frame =
        expandedDetail && expandedDetail->line == it.key() ? std::nullopt : bannerFrame(it.key(), banner);
    // The host hears only of banners whose frame really changed, which keeps repeated layouts
    // cheap.
    if (frame == banner.frame) continue;
    banner.frame = frame;
    if (host_) host_->bannerChanged(banner, false);
  }
  layoutDiagnosticDetail();
}

void EditorCore::shiftDiagnosticAnchors(qint64 location, qint64 newLength, qint64 delta) {
  if (diagnosticBannerLineAnchors.isEmpty()) return;
  const QString& text = presentedText(*this);
  // Dropping a line removes its anchor from the map being walked, so the keys are collected first
  // and dropped after the loop.
  QList<qint64> dropped;
  for (auto it = diagnosticBannerLineAnchors.begin(); it != diagnosticBannerLineAnchors.end(); ++it) {
    const std::optional<BannerLineAnchor> moved = DiagnosticLines::shiftAnchor(*it, text, location, newLength, delta);
    if (moved)
      *it = *moved;
    else
      dropped.append(it.key());
  }
  for (qint64 line : dropped) dropDiagnosticLine(line);
}

void EditorCore::dropDiagnosticLine(qint64 line) {
  // The panel closes while the banner still exists, because closing looks that banner up and
  // places all of them again.
  if (expandedDetail && expandedDetail->line == line) collapseDiagnosticDetail();
  if (const auto banner = diagnosticBanners.constFind(line); banner != diagnosticBanners.cend()) {
    const quint64 id = banner->id;
    diagnosticBanners.erase(banner);
    if (host_) host_->bannerRemoved(id, false);
  }
  diagnosticBannerLineAnchors.remove(line);
  diagnosticLines.remove(line);
  diagnosticDetails.remove(line);
  // `diagnostics` still contains the dropped entries, so without this flag an identical new list
  // would be ignored and the marks would not return.
  diagnosticsDirty = true;
  if (host_) host_->markForDisplay();
}

void EditorCore::toggleDiagnosticDetail(qint64 line) {
  if (expandedDetail && expandedDetail->line == line) {
    collapseDiagnosticDetail();
    return;
  }
  collapseDiagnosticDetail();
  if (!diagnosticDetails.contains(line) || !diagnosticLines.contains(line)) return;
  expandedDetail = DiagnosticDetailPanel{line, diagnosticDetails.value(line), diagnosticLines.value(line), QRectF()};
  if (auto banner = diagnosticBanners.find(line); banner != diagnosticBanners.end()) {
    banner->isExpanded = true;
    banner->frame.reset();
    if (host_) host_->bannerChanged(*banner, false);
  }
  layoutDiagnosticDetail();
  // Layout closes the panel again when the line has no rows, hence the second check. The host has
  // received the frame through detailPanelChanged before it is told to open.
  if (expandedDetail && host_) host_->detailPanelOpened();
}

void EditorCore::collapseDiagnosticDetail() {
  if (!expandedDetail) return;
  if (auto banner = diagnosticBanners.find(expandedDetail->line); banner != diagnosticBanners.end())
    banner->isExpanded = false;
  expandedDetail.reset();
  if (host_) host_->detailPanelClosed();
  // Every banner is placed again: the open line's comes back, showing its chevron down.
  for (auto it = diagnosticBanners.begin(); it != diagnosticBanners.end(); ++it) {
    it->frame = bannerFrame(it.key(), *it);
    if (host_) host_->bannerChanged(*it, false);
  }
}

// The panel's top is that of the line's last row, where the hidden banner was. With a width of 800
// and text starting at 41, the available 755 is clamped to 460, so x is 336 and the detail text
// gets 422.
void EditorCore::layoutDiagnosticDetail() {
  if (!expandedDetail) return;
  const std::optional<std::pair<qsizetype, qsizetype>> rows = lineFragmentsForDiagnosticLine(expandedDetail->line);
  if (!rows) {
    collapseDiagnosticDetail();
    return;
  }
  const double width = std::clamp(boundsWidth_ - kRightInset - (gutterWidth + LineGeometry::textInset), 160.0, 460.0);
  const double textWidth = std::max(width - 18 - 20, 10.0);
  const double height = std::ceil(host_ ? host_->detailTextHeight(expandedDetail->detail, textWidth) : 0) + 18 + 2;
  const QRectF frame(boundsWidth_ - kRightInset - width, lines[rows->second].yPos, width, height);
  // A height of at least 20 means a real frame never equals an empty one, so resetting the frame
  // guarantees a notification even when the geometry stays the same.
  if (frame == expandedDetail->frame) return;
  expandedDetail->frame = frame;
  if (host_) host_->detailPanelChanged();
}

void EditorCore::refreshExpandedDiagnosticDetail() {
  if (!expandedDetail) return;
  const qint64 line = expandedDetail->line;
  // The new list may have nothing for this line any more; the panel then closes.
  if (!diagnosticDetails.contains(line) || !diagnosticLines.contains(line)) {
    collapseDiagnosticDetail();
    return;
  }
  if (auto banner = diagnosticBanners.find(line); banner != diagnosticBanners.end()) {
    banner->isExpanded = true;
    banner->frame.reset();
    if (host_) host_->bannerChanged(*banner, false);
  }
  expandedDetail->detail = diagnosticDetails.value(line);
  expandedDetail->severity = diagnosticLines.value(line);
  expandedDetail->frame = QRectF();  // laid out and shown again with the new text
  layoutDiagnosticDetail();
}

void EditorCore::placeOverlays() {
  replaceFocusedMatch();
  // This also places the open panel as its last step.
  layoutDiagnosticBanners();
}
