/*
 * Assembles a project window and routes events between its workspace, editor, compiler and
 * preview. Workspace selection signals are folded into one queued pass, which updates the model
 * and has refreshContent pick the editor, a viewer or a placeholder. Edits, settings and file
 * changes lead to scheduleCompile, which hands the compiler a request built from the current
 * state. Title and menu actions leave through publish, also queued and folded. Jumps from
 * problems, search, the outline and preview clicks end in the editor adapter, directly or parked
 * until another file is shown.
 */
#include "ui/window/project_window_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "core/compile/bridge_api.h"
#include "core/editor/editor_log.h"
#include "core/editor/services/named_colors.h"
#include "core/preview/preview_file.h"
#include "core/settings/app_settings.h"
#include "core/shell/debug_flags.h"
#include "core/window/compile_request.h"
#include "core/window/file_switch.h"
#include "core/window/source_jump.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/bibliography/bib_pane_host.h"
#include "ui/preview/preview_colors.h"
#include "ui/navigator/project_navigator_view.h"
#include "ui/preview/preview_pane.h"
#include "ui/shell/panels.h"
#include "ui/sidebar/diagnostic_status_button.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/symbols/symbol_catalog.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/window/code_editor_adapter.h"
#include "ui/window/compat_notice_banner.h"
#include "ui/window/diagnostics_editor.h"
#include "ui/window/editor_bottom_bar.h"
#include "ui/window/editor_tab_bar.h"
#include "ui/window/editor_preview_split.h"
#include "ui/window/find_bar.h"
#include "ui/preview/media/media_image_view.h"
#include "ui/preview/viewers/pdf_file_view.h"
#include "ui/workspace/switch_freeze_cover_host.h"
#include "ui/widgets/divider_line.h"

namespace {

// Builds a centred column by putting equal stretches above and below the icon, heading and text.
// The icon is a pixmap drawn once, with the palette and pixel ratio at the time of the call. The
// returned view has no parent until a layout takes it.
QWidget* makePlaceholder(QStringView symbol, const QString& title, const QString& message) {
  auto* view = new QWidget;
  view->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(view);
  column->setSpacing(12);
  column->addStretch(1);
  const QPalette& colours = view->palette();
  QColor tertiary = primaryLabelColor(colours);
  tertiary.setAlphaF(0.3f);
  auto* icon = new QLabel;
  const double ratio = view->devicePixelRatioF();
  QImage image = SymbolCatalog::image(symbol, tertiary, 48, ratio);
  icon->setPixmap(QPixmap::fromImage(image));
  auto* heading = new QLabel(title);
  QFont font = heading->font();
  font.setPointSizeF(17);
  heading->setFont(font);
  auto* text = new WrappedLabel(message);
  text->setMaximumWidth(320);
  QPalette secondary = text->palette();
  secondary.setColor(QPalette::WindowText, secondaryLabelColor(colours));
  text->setPalette(secondary);
  for (QWidget* item : {static_cast<QWidget*>(icon), static_cast<QWidget*>(heading), static_cast<QWidget*>(text)})
    column->addWidget(item, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

// Lays the cover host over its parent's whole area.
class OverlayFollower : public QObject {
public:
  // Being the overlay's child, the follower is deleted along with it and needs no other owner. It
  // filters the parent's events, because it is the parent's resize that the overlay has to copy.
  OverlayFollower(QWidget* overlay, QWidget* parent) : QObject(overlay), overlay_(overlay) {
    parent->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      // rect() starts at (0, 0), which is what a child's geometry is measured from; the parent's
      // geometry() would add its offset in its own parent.
      overlay_->setGeometry(static_cast<QWidget*>(watched)->rect());
      overlay_->raise();
    }
    return false;
  }

private:
  QWidget* overlay_;
};

// Compares files rather than spellings, so a symbolic link and its target count as the same.
// canonicalFilePath is empty for a file that does not exist, and then the plain URL paths are
// compared; otherwise two different missing files would both be empty and look equal.
bool samePath(const QUrl& a, const QUrl& b) {
  const QString left = QFileInfo(a.toLocalFile()).canonicalFilePath();
  const QString right = QFileInfo(b.toLocalFile()).canonicalFilePath();
  return left.isEmpty() || right.isEmpty() ? a.path() == b.path() : left == right;
}

}  // namespace

ProjectWindowView::ProjectWindowView(const QUrl& rootURL, Panels& panels, AppSettings& settings, QWidget* parent)
    : QWidget(parent),
      rootURL_(rootURL),
      panels_(panels),
      settings_(settings),
      workspace_(std::make_unique<Workspace>(rootURL)) {
  // The order matters: the handlers and refreshContent use the toolbar, the stack and the cover
  // host that buildLayout creates.
  buildLayout();
  observeModels();
  refreshContent();
}

ProjectWindowView::~ProjectWindowView() {
  // The detached pane was given pointers to previewSync_ and previewController_, so its window is
  // closed while both still exist.
  previewController_.closeDetachedWindow();
  // The views refer to the state below; they go first, not after it as children would.
  delete splitter_;
  // Both callbacks capture this view, so they are emptied before the workspace is torn down with
  // the other members.
  workspace_->willSwitchContent = {};
  workspace_->conflictAlert = {};
}

// --- layout ---

void ProjectWindowView::buildLayout() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  outer->addWidget(splitter_);

  // The pointers handed over here are borrowed from this view, which has to keep those objects
  // alive as long as the sidebar.
  SidebarView::Inputs sidebarInputs;
  sidebarInputs.workspace = workspace_.get();
  sidebarInputs.document = &workspace_->document;
  sidebarInputs.caret = &caret_;
  sidebarInputs.search = &projectSearch_;
  sidebarInputs.model = &model_;
  sidebarInputs.compiler = &compiler();
  sidebarInputs.onOutlineSelect = [this](const RunelBridge::OutlineEntry& entry, bool focus) {
    openOutlineEntry(entry, focus);
  };
  sidebarInputs.onSymbolInsert = [this](const QString& text) { insertSymbol(text); };
  // Only a jump of kind open moves the keyboard to the editor; other kinds select the range and
  // leave the focus where it is.
  sidebarInputs.onProblemSelect = [this](const QUrl& url, TextRange range, EditorJumpKind kind) {
    revealRange(url, range.location, range.length, kind == EditorJumpKind::open);
  };
  sidebarInputs.settings = &settings_;
  sidebar_ = new SidebarView(std::move(sidebarInputs));
  sidebar_->explorer()->setFileOperations(&panels_, &fileUndo_);
  sidebar_->setMinimumWidth(sidebarMinimumWidth);
  sidebar_->setMaximumWidth(sidebarMaximumWidth);
  splitter_->addWidget(sidebar_);

  auto* detail = new QWidget;
  auto* column = new QVBoxLayout(detail);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toolbar_ = new QWidget(detail);
  auto* row = new QHBoxLayout(toolbar_);
  row->setContentsMargins(8, 4, 8, 4);
  sidebarToggle_ = new QToolButton(toolbar_);
  sidebarToggle_->setAutoRaise(true);
  sidebarToggle_->setIconSize(QSize(18, 18));
  sidebarToggle_->setToolTip(tr("Hide or show the sidebar"));
  connect(sidebarToggle_, &QToolButton::clicked, this, [this] { model_.setSidebarVisible(!model_.isSidebarVisible()); });
  row->addWidget(sidebarToggle_);
  row->addStretch(1);
  statusButton_ = new DiagnosticStatusButton(compiler(), toolbar_);
  connect(statusButton_, &QToolButton::clicked, this, &ProjectWindowView::showProblems);
  row->addWidget(statusButton_);
  liveToggle_ = new QToolButton(toolbar_);
  liveToggle_->setAutoRaise(true);
  liveToggle_->setIconSize(QSize(18, 18));
  connect(liveToggle_, &QToolButton::clicked, this, &ProjectWindowView::toggleLivePreview);
  row->addWidget(liveToggle_);
  column->addWidget(toolbar_);
  tabBar_ = new EditorTabBar(*workspace_, detail);
  column->addWidget(tabBar_);
  compatBanner_ = new CompatNoticeBanner(compatNotice_, detail);
  column->addWidget(compatBanner_);

  contentArea_ = new QWidget(detail);
  contentStack_ = new QStackedLayout(contentArea_);
  column->addWidget(contentArea_, 1);
  // The cover is a child of the content area but not a page of its stack, so it can lie over
  // whichever page is current. The follower below gives it its size.
  coverHost_ = new SwitchFreezeCoverHost(workspace_->switchFreezeGate, contentArea_);
  new OverlayFollower(coverHost_, contentArea_);
  splitter_->addWidget(detail);
  // Extra width on a window resize goes to the detail column, while the sidebar keeps its own.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // QSplitter shares out its real width in proportion to these numbers, so 1000 acts as a weight
  // against the sidebar's ideal width and not as a fixed size.
  splitter_->setSizes({sidebarIdealWidth, 1000});
}

// Connects state changes to their handlers. Selection goes through a queued pass, the title and
// records through a queued publish, and the rest is handled as the signal arrives. The model's own
// signals come back here too, so a toggle made through the model reaches the widgets by the same
// route whoever made it.
void ProjectWindowView::observeModels() {
  Workspace& ws = *workspace_;
  connect(&ws, &Workspace::selectedFileURLChanged, this, &ProjectWindowView::scheduleSelectionPass);
  connect(&ws, &Workspace::activeFileIsTextChanged, this, &ProjectWindowView::scheduleSelectionPass);
  connect(&ws, &Workspace::lockedFileURLChanged, this, [this] {
    // The signal brings no old value, so the model supplies the lock it showed before;
    // lockedFileDidChange needs both to compare preview targets.
    const QUrl from = model_.showLock(workspace_->lockedFileURL());
    lockedFileDidChange(from, model_.shownLockURL());
  });
  connect(&ws, &Workspace::fileStructureRevisionChanged, this, &ProjectWindowView::fileStructureDidChange);
  for (auto signal : {&Workspace::tabsChanged, &Workspace::dirtyURLsChanged, &Workspace::activeTabIDChanged})
    connect(&ws, signal, this, &ProjectWindowView::schedulePublish);
  // The backend and the import warning setting are both part of a compile request, so the
  // unchanged text has to be submitted again.
  connect(&settings_, &AppSettings::previewBackendChanged, this, [this] { scheduleCompile(workspace_->document.text()); });
  connect(&settings_, &AppSettings::ignoreImportWarningsChanged, this,
          [this] { scheduleCompile(workspace_->document.text()); });
  connect(&settings_, &AppSettings::runelVersionChanged, this, &ProjectWindowView::compilerVersionDidChange);
  connect(&compiler(), &RunelCompiler::displayedDiagnosticsChanged, this,
          [this] { compatNotice_.setDiagnostics(compiler().displayedDiagnostics()); });
  // The preview sits either in the split or in its own window, so a change of isDetached has to
  // add or remove the split's pane as well as update the menu state.
  connect(&previewController_, &PreviewController::isDetachedChanged, this, [this] {
    refreshPreview();
    schedulePublish();
  });
  connect(&previewController_, &PreviewController::followCursorChanged, this, &ProjectWindowView::schedulePublish);
  connect(&model_, &ProjectWindowModel::shownFileChanged, this, &ProjectWindowView::selectedFileDidChange);
  connect(&model_, &ProjectWindowModel::liveViewEnabledChanged, this, &ProjectWindowView::liveViewDidChange);
  connect(&model_, &ProjectWindowModel::sidebarVisibleChanged, this,
          [this] { sidebar_->setVisible(model_.isSidebarVisible()); });
}

ProjectNavigatorView* ProjectWindowView::explorer() const { return sidebar_->explorer(); }

// Null when there is no editor area and when the split currently has no preview.
PreviewPane* ProjectWindowView::previewPane() const {
  return split_ ? qobject_cast<PreviewPane*>(split_->preview()) : nullptr;
}

PreviewPane* ProjectWindowView::detachedPreviewPane() const { return detachedPane_; }

// --- derived values ---

bool ProjectWindowView::isRunelFileSelected() const {
  const QUrl& selected = workspace_->selectedFileURL();
  return !selected.isEmpty() && isPreviewSourceFile(selected);
}

// Stricter than isRunelFileSelected: the workspace must also hold the file as text, because the
// export compiles that text.
bool ProjectWindowView::canExport() const { return isRunelFileSelected() && workspace_->activeFileIsText(); }

QString ProjectWindowView::windowTitleText() const {
  return projectWindowTitle(workspace_->selectedFileURL(), rootURL_);
}

quint32 ProjectWindowView::compilerVersion() const { return compilerVersionNumber(settings_.runelVersion()); }

// Returns a snapshot. The flags are values of this moment, so whatever changes one must lead to
// schedulePublish, or the menus go on showing the old state. The actions capture this view and
// mostly read the workspace when they run, so they must not be called after the view is gone.
FocusedRecords ProjectWindowView::records() {
  Workspace& ws = *workspace_;
  FocusedRecords records;
  records.save = SaveDocumentAction{!ws.selectedFileURL().isEmpty() && ws.activeFileIsText(),
                                    [this] { workspace_->saveActiveDocument(); }, !ws.dirtyURLs().isEmpty(),
                                    [this] { workspace_->saveAll(); }};
  // Left empty when nothing can be exported, which is how the receiver can tell.
  if (canExport()) records.exportDocument = [this] { exportPDF(); };
  records.findInProject = [this] { findInProject(); };
  const QUrl selected = ws.selectedFileURL();
  PreviewActions preview;
  preview.isLive = model_.liveViewEnabled();
  preview.toggleLive = [this] { toggleLivePreview(); };
  preview.followsCursor = previewController_.followCursor();
  preview.toggleFollowCursor = [this] { toggleFollowCursor(); };
  preview.isDetached = previewController_.isDetached();
  preview.toggleDetached = [this] { toggleDetachedPreview(); };
  preview.canLock = isRunelFileSelected();
  preview.isLockedToActive = !selected.isEmpty() && ws.lockedFileURL() == selected;
  // Unlike the other actions, this one is bound to the file selected now, the same file canLock
  // and isLockedToActive describe.
  preview.toggleLock = [this, selected] { togglePreviewLock(selected); };
  records.preview = preview;
  // Closing and cycling tabs share one condition: with a single tab both are off, with two both
  // are on.
  const bool several = ws.tabs().size() >= 2;
  records.tabs = TabActions{several, [this] { closeActiveTab(); }, several, [this] { cycleTabs(1); },
                            [this] { cycleTabs(-1); }};
  return records;
}

// Folds a burst of changes into one call: a file switch that alters the tabs, the active tab and
// the dirty set publishes once, after control returns to the event loop.
void ProjectWindowView::schedulePublish() {
  if (publishQueued_) return;
  publishQueued_ = true;
  QMetaObject::invokeMethod(this, &ProjectWindowView::publish, Qt::QueuedConnection);
}

void ProjectWindowView::publish() {
  // Cleared before the callbacks run, so a change one of them causes can queue another publish.
  publishQueued_ = false;
  if (onTitleChanged) onTitleChanged(windowTitleText());
  if (onRecordsChanged) onRecordsChanged(records());
}

// --- lifecycle ---

void ProjectWindowView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window is shown again after being hidden, but its session and callbacks are set up only the
  // first time.
  if (!appeared_) windowDidAppear();
}

void ProjectWindowView::windowDidAppear() {
  if (appeared_) return;
  appeared_ = true;
  std::optional<QUrl> pending;
  if (auto found = pendingFileOpens().find(rootURL_); found != pendingFileOpens().end()) {
    pending = found.value();
    // Removed once taken, so another window on the same root does not open the file again.
    pendingFileOpens().erase(found);
  }
  QPointer<ProjectWindowView> self(this);
  // Being queued, the restore runs after the rest of this method. The switch and conflict
  // callbacks installed below are therefore in place before the session selects its first file.
  QMetaObject::invokeMethod(
      this, [self, pending] {
        if (self) self->restoreSession(pending);
      },
      Qt::QueuedConnection);
  scheduleCompile(workspace_->document.text());
  QPointer<Workspace> weak(workspace_.get());
  workspace_->willSwitchContent = [this, weak](const QUrl& from, const QUrl& to) {
    if (weak) handleWillSwitchContent(from, to);
  };
  workspace_->conflictAlert = [this](const QUrl& url) { return panels_.askAboutDiskConflict(window(), url); };
  projectSearch_.onJump = [this](const QUrl& url, qint64 start, qint64 length, bool focus) {
    revealRange(url, start, length, focus);
  };
  schedulePublish();
}

// The requested file is selected after the session, so it ends up in front instead of the file the
// session had active.
void ProjectWindowView::restoreSession(const std::optional<QUrl>& pending) {
  workspace_->restoreSession();
  if (pending) workspace_->selectFile(*pending);
}

void ProjectWindowView::windowWillDisappear() {
  // Saves every dirty document, cancels the pending session save and writes the session now.
  workspace_->flush();
  previewController_.closeDetachedWindow();
}

// --- compile scheduling ---

void ProjectWindowView::scheduleCompile(const QString& editorText) {
  QElapsedTimer clock;
  clock.start();
  Workspace& ws = *workspace_;
  CompileRequestInputs inputs;
  inputs.liveViewEnabled = model_.liveViewEnabled();
  inputs.selectedFileURL = ws.selectedFileURL();
  inputs.activeFileIsText = ws.activeFileIsText();
  inputs.lockedFileURL = ws.lockedFileURL();
  inputs.rootURL = ws.rootURL;
  inputs.relativePath = [&ws](const QUrl& url) { return ws.relativePath(url); };
  // A file whose text is not loaded is passed on as an empty string.
  inputs.sourceText = [&ws](const QUrl& url) { return ws.loadedText(url).value_or(QString()); };
  inputs.backend = settings_.effectivePreviewBackend();
  inputs.ignoreImportWarnings = settings_.ignoreImportWarnings();
  inputs.runelVersion = compilerVersion();
  if (std::optional<PendingCompile> request = buildCompileRequest(editorText, inputs))
    compiler().schedule(std::move(*request));
  // Nanoseconds to milliseconds: 4,500,000 ns gives 4.5 and is logged when editor logs are on,
  // while exactly 3.0 is not.
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (ms > 3.0 && editorLogsOn()) editorTimingLog(QStringLiteral("recompile"), ms);
}

// One switch can change both the selected URL and whether it is text. The flag lets the first
// signal queue the pass and the second join it.
void ProjectWindowView::scheduleSelectionPass() {
  if (selectionPassQueued_) return;
  selectionPassQueued_ = true;
  // Handled once the workspace has finished the switch, text included.
  QMetaObject::invokeMethod(
      this,
      [this] {
        selectionPassQueued_ = false;
        // A new file reaches selectedFileDidChange through the model.
        model_.showFile(workspace_->selectedFileURL());
        // Runs even when showFile saw no new file, since the text state alone may have changed and
        // the editor then needs its document.
        refreshContent();
        // Has to follow refreshContent, which may only just have created the editor that is to
        // receive the keyboard.
        if (model_.takeFocusFor(model_.shownFileURL())) focusShownEditor();
        schedulePublish();
      },
      Qt::QueuedConnection);
}

void ProjectWindowView::focusShownEditor() {
  if (model_.content() == ActiveFileContent::editor && host_) host_->setFocus(Qt::OtherFocusReason);
}

void ProjectWindowView::selectedFileDidChange(const QUrl& from, const QUrl& to) {
  // The find bar closes with the file it searched; the editor's selection stays.
  if (host_) host_->editor()->search().dismiss();
  compatNotice_.setDismissed(false);
  // With a lock, the preview stays on the locked file whatever is selected, so its scroll position
  // and compile state carry over.
  if (workspace_->lockedFileURL().isEmpty()) {
    parkPreviewScroll(previewSync_, from, to);
    compiler().resetForFileSwitch();
  }
  scheduleCompile(workspace_->document.text());
}

void ProjectWindowView::lockedFileDidChange(const QUrl& from, const QUrl& to) {
  const QUrl& selected = workspace_->selectedFileURL();
  const QUrl oldTarget = previewTarget(from, selected), newTarget = previewTarget(to, selected);
  // The preview is reset only when its target really changes. The compile and the refresh below
  // run in either case, because the request and the pane both carry the lock.
  if (oldTarget != newTarget) {
    parkPreviewScroll(previewSync_, oldTarget, newTarget);
    compiler().resetForFileSwitch();
  }
  scheduleCompile(workspace_->document.text());
  refreshPreview();
  schedulePublish();
}

void ProjectWindowView::fileStructureDidChange() {
  // Invalidated first, so that the compile scheduled next starts after the bridge has been told
  // its files are stale.
  BridgeApi::current().invalidateFiles();
  scheduleCompile(workspace_->document.text());
}

void ProjectWindowView::compilerVersionDidChange() {
  compiler().resetForFileSwitch();
  scheduleCompile(workspace_->document.text());
}

// Called by the workspace before it changes content, while the old page is still visible. Whether
// the cover freezes that page depends on the kind of switch and on whether the viewer for the new
// file is already warm. For images and PDFs, the callback that showViewer passes along lifts the
// freeze.
void ProjectWindowView::handleWillSwitchContent(const QUrl& from, const QUrl& to) {
  if (to.isEmpty()) return;
  const SwitchViewerDecision decision = switchViewer(from, to, workspace_->viewerCache.hasWarmViewer(to), workspace_->viewerCache.bib.isWarm(to));
  freezeGateLog(decision.logLine);
  switch (decision.freeze) {
    case SwitchFreeze::none:
      return;
    case SwitchFreeze::grace:
      workspace_->switchFreezeGate.freeze(SwitchFreezeGate::Release::grace(0));
      return;
    case SwitchFreeze::firstRender:
      workspace_->switchFreezeGate.freeze(SwitchFreezeGate::Release::firstRender({}, false));
      return;
  }
}

// --- content ---

void ProjectWindowView::refreshContent() {
  const QUrl& selected = workspace_->selectedFileURL();
  const ActiveFileContent next = activeFileContent(selected);
  if (next == ActiveFileContent::media) {
    showMedia(selected);
  } else if (next == ActiveFileContent::pdf) {
    showPDF(selected);
  } else if (next == ActiveFileContent::bibliography) {
    showBibliography(selected);
  } else if (next != model_.content() || (next != ActiveFileContent::editor && !placeholder_) ||
             (next == ActiveFileContent::editor && !editorArea_)) {
    dropPlaceholder();
    dropBibHost();
    if (next == ActiveFileContent::editor) {
      if (!editorArea_) {
        editorArea_ = new QWidget;
        auto* column = new QVBoxLayout(editorArea_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QColor separator = QPalette().color(QPalette::WindowText);
        separator.setAlphaF(0.05f);
        column->addWidget(dividerLine(separator));
        DiagnosticsEditor::Inputs inputs;
        inputs.compiler = &compiler();
        inputs.document = &workspace_->document;
        inputs.settings = &settings_;
        inputs.workspaceRoot = rootURL_;
        // The vim state belongs to the window and is shared with the bottom bar, so it survives
        // the editor area being dropped and built again.
        inputs.vimState = &vimState_;
        inputs.onTextEdit = [this](const QString& text, double) { scheduleCompile(text); };
        inputs.onCursorChange = [this](qint64 offset, bool movedByEdit) { handleCursorChange(offset, movedByEdit); };
        inputs.onFocusChange = [this](bool focused) { editorFocusChanged(focused); };
        host_ = new DiagnosticsEditor(std::move(inputs));
        // The editor column: the find bar while it is open, the editor, the bottom bar.
        auto* editorColumn = new QWidget;
        auto* editorStack = new QVBoxLayout(editorColumn);
        editorStack->setContentsMargins(0, 0, 0, 0);
        editorStack->setSpacing(0);
        // The find bar and the bottom bar both refer to objects inside the host's editor, so the
        // host has to be made before them.
        findBar_ = new FindBar(host_->editor()->search());
        editorStack->addWidget(findBar_);
        editorStack->addWidget(host_, 1);
        EditorBottomBar::Inputs bar;
        bar.formats = &host_->editor()->formats();
        bar.document = &workspace_->document;
        bar.vimState = &vimState_;
        bar.showFormatting = selected.isEmpty() || !isPlainTextFile(selected);
        bar.showWordCount = settings_.showWordCount();
        bottomBar_ = new EditorBottomBar(bar);
        connect(&settings_, &AppSettings::showWordCountChanged, bottomBar_,
                [this] { bottomBar_->setShowWordCount(settings_.showWordCount()); });
        editorStack->addWidget(bottomBar_);
        // Each editor area starts from an even split.
        model_.split().setFraction(EditorSplitModel::evenFraction);
        split_ = new EditorPreviewSplit(editorColumn, model_.split());
        column->addWidget(split_, 1);
        contentStack_->addWidget(editorArea_);
      }
      // Needed as well as addWidget, which does not bring a new page to the front when the stack
      // already has a current one.
      contentStack_->setCurrentWidget(editorArea_);
    } else {
      dropEditorArea();
      placeholder_ = next == ActiveFileContent::noFile
                         ? makePlaceholder(u"doc.text", tr("No File Open"), tr("Select a file in the sidebar to start editing."))
                         : makePlaceholder(u"doc.fill.badge.xmark", tr("Not Supported"),
                                           tr("This file format is not supported. Please select a .rnl file, a PDF, or an image."));
      contentStack_->addWidget(placeholder_);
      contentStack_->setCurrentWidget(placeholder_);
    }
    model_.setContent(next);
  }
  // Outside the branches above because a switch between a .rnl file and a plain text file keeps
  // the editor, yet the formatting controls must come or go.
  if (bottomBar_) bottomBar_->setShowFormatting(selected.isEmpty() || !isPlainTextFile(selected));
  // The active document is handed over only while the selected file counts as text; otherwise the
  // editor gets the URL with no document.
  if (host_ && workspace_->activeFileIsText())
    host_->setActiveFile(selected, workspace_->store.activeDocument);
  else if (host_)
    host_->setActiveFile(selected, nullptr);
  // A page just added to the content area is stacked above its siblings, the cover included, so
  // the cover is lifted back on top.
  coverHost_->raise();
  refreshPreview();
  refreshToolbar();
}

void ProjectWindowView::dropPlaceholder() {
  if (!placeholder_) return;
  contentStack_->removeWidget(placeholder_);
  placeholder_->deleteLater();
  // The widget itself lives until the event loop deletes it, but the pointer is cleared now
  // because refreshContent tests it.
  placeholder_ = nullptr;
}

// The host, the bars and the split are all descendants of the editor area and die with it. Their
// pointers are cleared together, since code elsewhere takes a non-null host_ or split_ to mean
// that an editor is showing.
void ProjectWindowView::dropEditorArea() {
  if (!editorArea_) return;
  contentStack_->removeWidget(editorArea_);
  editorArea_->deleteLater();
  editorArea_ = nullptr;
  host_ = nullptr;
  findBar_ = nullptr;
  bottomBar_ = nullptr;
  split_ = nullptr;
}

void ProjectWindowView::dropBibHost() {
  if (!bibHost_) return;
  contentStack_->removeWidget(bibHost_);
  // The pane itself stays with the workspace's holder for the next showing.
  delete bibHost_;
  bibHost_ = nullptr;
}

// An existing host is given the new URL instead of being replaced, so moving between two
// bibliography files keeps the same page.
void ProjectWindowView::showBibliography(const QUrl& url) {
  dropPlaceholder();
  dropEditorArea();
  if (bibHost_) {
    bibHost_->setURL(url);
  } else {
    bibHost_ = new BibPaneHost(*workspace_, url, panels_);
    contentStack_->addWidget(bibHost_);
  }
  contentStack_->setCurrentWidget(bibHost_);
  model_.setContent(ActiveFileContent::bibliography);
}

void ProjectWindowView::showMedia(const QUrl& url) {
  const MediaImagePaneHolder& holder = workspace_->viewerCache.media;
  // The holder is examined before showMediaImage runs, because that call may change its file. The
  // flag is true only if the holder is already on this URL with no render pending.
  showViewer(ActiveFileContent::media, holder.currentURL() == url && !holder.firstRenderPending(),
             [&](std::function<void()> onFirstRender) { return showMediaImage(*workspace_, url, std::move(onFirstRender)); });
}

void ProjectWindowView::showPDF(const QUrl& url) {
  const PDFPaneHolder& holder = workspace_->viewerCache.pdf;
  showViewer(ActiveFileContent::pdf, holder.currentURL() == url && !holder.firstRenderPending(),
             [&](std::function<void()> onFirstRender) { return showPDFFile(*workspace_, url, std::move(onFirstRender)); });
}

// Shared by images and PDFs. Clears the other pages, has the caller's function show the file, then
// puts the returned view in front. The function receives the callback to run at the first render,
// which ends the freeze begun in handleWillSwitchContent.
void ProjectWindowView::showViewer(ActiveFileContent content, bool nothingToWaitFor,
                                   const std::function<QWidget*(std::function<void()>)>& show) {
  dropPlaceholder();
  dropEditorArea();
  dropBibHost();
  QPointer<Workspace> ws(workspace_.get());
  // The callback may run long after this method, so it holds the workspace weakly and does nothing
  // once that is gone.
  auto thaw = [ws] {
    if (ws) ws->switchFreezeGate.unfreeze();
  };
  // The holder's one view serves every file of its kind; the stack keeps it while hidden.
  QWidget* view = show(thaw);
  // Back to the holder's own file with nothing loading (a file that failed, changed on disk or
  // was trimmed): no first render will come, and the switch must not wait for one.
  if (nothingToWaitFor) QMetaObject::invokeMethod(this, thaw, Qt::QueuedConnection);
  if (view) {
    // The same view comes back for each file of its kind, so it is added to the stack once and
    // afterwards only made current.
    if (contentStack_->indexOf(view) < 0) contentStack_->addWidget(view);
    contentStack_->setCurrentWidget(view);
  }
  model_.setContent(content);
}

// Makes a pane for the split or for the detached window; both share the compiler, the controller
// and the sync state. The export action is settled at creation, which is why refreshPreview makes
// a new pane when canExport changes.
PreviewPane* ProjectWindowView::makePreviewPane() {
  PreviewPaneInputs inputs;
  inputs.compiler = &compiler();
  inputs.settings = &settings_;
  inputs.controller = &previewController_;
  inputs.onSourceClick = [this](qsizetype page, QPointF point) { jumpFromPreviewClick(page, point); };
  inputs.previewSync = &previewSync_;
  inputs.onToggleWindow = [this] { toggleDetachedPreview(); };
  if (canExport()) inputs.onExport = [this] { exportPDF(); };
  return new PreviewPane(std::move(inputs));
}

void ProjectWindowView::refreshPreview() {
  Workspace& ws = *workspace_;
  const auto optionalURL = [](const QUrl& url) { return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url); };
  QPointer<Workspace> weak(&ws);
  const PreviewPaneFiles files{optionalURL(ws.lockedFileURL()), optionalURL(ws.selectedFileURL()),
                               [weak](const QUrl& url) {
                                 if (weak) weak->toggleLock(url);
                               }};
  if (split_) {
    // The split shows a preview only if live view is on, the preview is not detached and the
    // selected file is a preview source.
    const bool show = model_.liveViewEnabled() && !previewController_.isDetached() && isRunelFileSelected();
    if (!show) {
      split_->setPreview(nullptr);
    } else if (!previewPane() || paneOffersExport_ != canExport()) {
      paneOffersExport_ = canExport();
      split_->setPreview(makePreviewPane());
    }
    if (PreviewPane* pane = previewPane()) pane->setFiles(files);
  }
  if (detachedPane_) detachedPane_->setFiles(files);
}

void ProjectWindowView::refreshToolbar() {
  const bool show = isRunelFileSelected();
  statusButton_->setVisible(show);
  liveToggle_->setVisible(show);
  const bool dark = Appearance::isDark();
  const bool live = model_.liveViewEnabled();
  // The icons are drawn in fixed colours, so they are made again here to follow the live state and
  // the light or dark appearance.
  const QColor colour = live ? toQColor(namedColor(NamedColor::systemBlue), dark)
                                         : secondaryLabelColor(liveToggle_->palette());
  liveToggle_->setIcon(SymbolCatalog::icon(u"inset.filled.rectangle.badge.record", colour, 18));
  liveToggle_->setToolTip(live ? tr("Live preview on — click to pause")
                                           : tr("Live preview off — click to resume"));
  sidebarToggle_->setIcon(SymbolCatalog::icon(u"sidebar.left", secondaryLabelColor(sidebarToggle_->palette()), 18));
}

// --- actions ---

void ProjectWindowView::toggleLivePreview() { model_.toggleLiveView(); }

// Turning live view off closes the detached window; turning it on compiles the document as it is
// now. The split's pane is added or removed by refreshPreview in both cases.
void ProjectWindowView::liveViewDidChange() {
  if (!model_.liveViewEnabled())
    previewController_.closeDetachedWindow();
  else
    scheduleCompile(workspace_->document.text());
  refreshPreview();
  refreshToolbar();
  schedulePublish();
}

void ProjectWindowView::toggleFollowCursor() { previewController_.setFollowCursor(!previewController_.followCursor()); }

void ProjectWindowView::toggleDetachedPreview() {
  const QString title = detachedPreviewTitle(workspace_->selectedFileURL(), rootURL_);
  if (previewController_.isDetached()) {
    previewController_.closeDetachedWindow();
    return;
  }
  PreviewPane* pane = makePreviewPane();
  pane->setMinimumSize(600, 300);
  // Stored before the refresh, so the new pane has its files by the time its window opens. The
  // split gives up its own pane once isDetached changes and the handler in observeModels refreshes
  // again.
  detachedPane_ = pane;
  refreshPreview();
  previewController_.openDetachedWindow(pane, title);
}

void ProjectWindowView::togglePreviewLock(const QUrl& url) {
  if (!url.isEmpty()) workspace_->toggleLock(url);
}

void ProjectWindowView::showProblems() { model_.revealSidebarTab(SidebarTab::problems); }

void ProjectWindowView::findInProject() {
  model_.revealSidebarTab(SidebarTab::search);
  // A counter instead of a flag: going from 4 to 5 is a change even if the search tab is already
  // open, so asking twice can focus the field twice.
  projectSearch_.setFocusTick(projectSearch_.focusTick() + 1);
}

void ProjectWindowView::closeActiveTab() { workspace_->closeTab(workspace_->activeTabID()); }

void ProjectWindowView::cycleTabs(int offset) { workspace_->selectAdjacentTab(offset); }

// --- export ---

void ProjectWindowView::exportPDF() {
  const QUrl selected = workspace_->selectedFileURL();
  if (selected.isEmpty() || !canExport()) return;
  // Taken now: edits made while the panel is up are not exported.
  const PdfExportRequest request{workspace_->document.text(), rootURL_.toLocalFile(),
                                 workspace_->selectedRelativePath().value_or(QString()), compilerVersion()};
  const std::optional<QString> path = panels_.chooseExportDestination(window(), exportFolder(selected), exportFileName(selected));
  // No path means no destination was chosen, and nothing is compiled.
  if (!path) return;
  QPointer<ProjectWindowView> self(this);
  // The worker gets copies of the request and the path. It only carries the view pointer along and
  // does not use it, as widgets belong to the main thread.
  QThreadPool::globalInstance()->start([self, request, path = *path] {
    std::optional<QByteArray> bytes = compilePdfForExport(request);
    // Queued on the application and not on the view: a call whose context object is destroyed is
    // dropped, and the file would then go unwritten.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, bytes, path] { finishPDFExport(self, bytes, path); }, Qt::QueuedConnection);
  });
}

void ProjectWindowView::finishPDFExport(QPointer<ProjectWindowView> view, const std::optional<QByteArray>& bytes,
                                        const QString& path) {
  // The file is written even when its window has closed meanwhile; only the alert needs one.
  std::optional<QString> error = bytes ? writePdfFile(*bytes, path) : std::optional<QString>(exportNoPdfMessage());
  if (!view) return;
  if (error) view->panels_.showExportError(view->window(), *error);
  // Sent after success and failure alike; an empty second argument means the file was written.
  Q_EMIT view->pdfExportFinished(path, error.value_or(QString()));
}

// --- jumps ---

void ProjectWindowView::jumpFromPreviewClick(qsizetype page, QPointF point) {
  // Off the main thread, which a compile's lock would otherwise hold up; the newest click wins.
  const quint64 click = model_.beginPreviewClick();
  requestJumpFromPreviewClick(this, compiler().sessionOwner(), page, point.x(), point.y(), compilerVersion(), rootURL_,
                              [this, click](std::optional<SourceJumpTarget> target) {
                                // If click 8 arrives while 7 is still being resolved, the answer
                                // to 7 no longer matches the newest number and is dropped.
                                if (target && model_.isNewestPreviewClick(click)) jumpToSource(*target);
                              });
}

void ProjectWindowView::jumpToSource(const SourceJumpTarget& target) {
  CodeEditorAdapter* editor = host_ ? host_->editor() : nullptr;
  const QUrl& selected = workspace_->selectedFileURL();
  // The target may spell the path differently from the selection, for example through a link, so
  // files are compared. A plain URL comparison could take the open file for another one.
  if (!selected.isEmpty() && samePath(selected, target.url)) {
    if (editor) editor->perform(target.offset, true);
    return;
  }
  jumpIntoOtherFile(target.url, target.offset, 0, true);
}

void ProjectWindowView::jumpIntoOtherFile(const QUrl& url, qint64 start, qint64 length, bool focus) {
  // The editor applies a parked jump when it presents the file, but the keyboard is the
  // window's to hand over, once the selection pass shows that editor.
  CodeEditorAdapter* editor = host_ ? host_->editor() : nullptr;
  if (editor) editor->performQueue(start, length, focus);
  // Like the parked jump, this is noted before selectFile, so it is waiting when the selection
  // pass looks for it.
  if (focus) model_.focusWhenShown(url);
  workspace_->selectFile(url);
}

// Stores the caret for the sidebar, which holds a pointer to it, then lets followCaret decide
// whether the preview moves. It is told whether an edit moved the caret, so typing can be treated
// differently from navigation.
void ProjectWindowView::handleCursorChange(qint64 offset, bool movedByEdit) {
  caret_.setUtf16(offset);
  followCaret(jumpDispatcher_, &previewSync_, offset, movedByEdit, previewController_.followCursor(),
              settings_.previewSyncOnCaretMove(), compilerVersion());
}

void ProjectWindowView::scrollPreview(qint64 page, double x, double y) {
  // The page is checked before it is narrowed to int: 2147483648 is ignored instead of wrapping to
  // a negative page. Without a pane's scroll function there is nothing to do.
  if (previewSync_.scroll && page >= 0 && page <= std::numeric_limits<int>::max())
    previewSync_.scroll(int(page), QPointF(x, y));
}

void ProjectWindowView::editorFocusChanged(bool focused) {
  // Compared before the model is updated, so repeated reports of the same state send no signal.
  const bool changed = focused != model_.editorFocused();
  model_.setEditorFocused(focused);
  if (changed) Q_EMIT editorFocusedChanged(focused);
  if (focused && previewSync_.clearTextSelection) previewSync_.clearTextSelection();
}

// Selects a range in the open file, or parks it and switches when the file is another one.
// Problems and project search both come through here, and focusEditor tells whether the keyboard
// follows.
void ProjectWindowView::revealRange(const QUrl& url, qint64 start, qint64 length, bool focusEditor) {
  CodeEditorAdapter* editor = host_ ? host_->editor() : nullptr;
  if (workspace_->selectedFileURL() == url) {
    if (editor) editor->performSelect(start, length, focusEditor);
    return;
  }
  jumpIntoOtherFile(url, start, length, focusEditor);
}

void ProjectWindowView::insertSymbol(const QString& text) {
  if (CodeEditorAdapter* editor = host_ ? host_->editor() : nullptr) editor->performInsert(text);
}

// Sends an outline entry one of three ways: to another file, to a place in the preview, or to an
// offset in the open editor.
void ProjectWindowView::openOutlineEntry(const RunelBridge::OutlineEntry& entry, bool focusEditor) {
  CodeEditorAdapter* editor = host_ ? host_->editor() : nullptr;
  const QUrl& selected = workspace_->selectedFileURL();
  // An entry whose path is the selected file skips this branch, and the next one as well because
  // it has a path, and ends at the editor jump below.
  if (entry.path && !(selected.isValid() && !selected.isEmpty() && selected.path() == *entry.path)) {
    jumpIntoOtherFile(QUrl::fromLocalFile(*entry.path), entry.location, 0, focusEditor);
    return;
  }
  // An entry without a source path but with a page can only be shown in the preview. With page -1
  // it falls through to the editor and uses its location there.
  if (!entry.path && entry.page >= 0) {
    scrollPreview(entry.page, entry.x, entry.y);
    return;
  }
  if (editor) editor->perform(entry.location, focusEditor);
}
