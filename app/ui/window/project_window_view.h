// ProjectWindowView: the content of one project window. It owns the window's models (the
// workspace, the window model, the compile service, the preview controller and the small objects
// through which the editor, the preview and the sidebar talk) and binds its widgets to them.
// Beside the sidebar it shows the selected file: the editor with the live preview, or a
// placeholder. Every edit, file switch, lock change and
// compile setting change becomes one request to the compile service (no debounce); the window
// also exports the PDF, jumps between preview and source and saves everything as it closes.
// Main thread.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/compile/document_model.h"
#include "core/compile/runel_bridge.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/cursor_jump_dispatcher.h"
#include "core/search/project_search_controller.h"
#include "core/shell/focused_records.h"
#include "core/window/compat_notice.h"
#include "core/window/pdf_export.h"
#include "core/window/project_window_model.h"
#include "core/window/vim_state_model.h"
#include "core/window/window_content.h"
#include "core/workspace/undo_manager.h"
#include "render/compile/runel_compiler.h"
#include "ui/preview/preview_controller.h"

class AppSettings;
class BibPaneHost;
class CompatNoticeBanner;
class DiagnosticStatusButton;
class DiagnosticsEditor;
class EditorPreviewSplit;
class EditorBottomBar;
class EditorTabBar;
class FindBar;
class Panels;
class PreviewPane;
class ProjectNavigatorView;
class QSplitter;
class QStackedLayout;
class QToolButton;
class SidebarView;
struct SourceJumpTarget;
class Workspace;

class ProjectWindowView : public QWidget {
  Q_OBJECT
public:
  static constexpr int sidebarMinimumWidth = 200;
  static constexpr int sidebarIdealWidth = 260;
  static constexpr int sidebarMaximumWidth = 460;

  ProjectWindowView(const QUrl& rootURL, Panels& panels, AppSettings& settings, QWidget* parent = nullptr);
  ~ProjectWindowView() override;

  // The state, for the window and for tests.
  const QUrl& rootURL() const { return rootURL_; }
  Workspace& workspace() const { return *workspace_; }
  ProjectWindowModel& model() { return model_; }
  const ProjectWindowModel& model() const { return model_; }
  RunelCompiler& compiler() const { return *compilerBox_.compiler; }
  PreviewController& previewController() { return previewController_; }
  PreviewSyncController& previewSync() { return previewSync_; }
  CursorJumpDispatcher& jumpDispatcher() { return jumpDispatcher_; }
  EditorCaretModel& caret() { return caret_; }
  ProjectSearchController& projectSearch() { return projectSearch_; }
  // Filled by the editor's Vim keys; read by the bottom bar's badge.
  VimStateModel& vimState() { return vimState_; }
  // Holds the window's dismissal of the older-compiler notice, undone by a file switch.
  CompatNotice& compatNotice() { return compatNotice_; }

  bool isRunelFileSelected() const;
  bool canExport() const;
  QString windowTitleText() const;
  FocusedRecords records();

  // The views shown now (null when absent).
  DiagnosticsEditor* editorHost() const { return host_; }
  EditorPreviewSplit* split() const { return split_; }
  PreviewPane* previewPane() const;
  PreviewPane* detachedPreviewPane() const;
  QWidget* placeholder() const { return placeholder_; }
  BibPaneHost* bibPaneHost() const { return bibHost_; }
  QSplitter* splitter() const { return splitter_; }
  SidebarView* sidebar() const { return sidebar_; }
  ProjectNavigatorView* explorer() const;
  UndoManager& fileUndoManager() { return fileUndo_; }
  QToolButton* sidebarToggle() const { return sidebarToggle_; }
  DiagnosticStatusButton* statusButton() const { return statusButton_; }
  QToolButton* livePreviewToggle() const { return liveToggle_; }
  EditorTabBar* tabBar() const { return tabBar_; }
  CompatNoticeBanner* compatBanner() const { return compatBanner_; }
  FindBar* findBar() const { return findBar_; }
  EditorBottomBar* bottomBar() const { return bottomBar_; }

  // The one road to the compile service.
  void scheduleCompile(const QString& editorText);

  // Actions of the menus and the preview.
  void toggleLivePreview();
  void toggleFollowCursor();
  void toggleDetachedPreview();
  void togglePreviewLock(const QUrl& url);
  void exportPDF();
  void showProblems();
  void findInProject();
  void closeActiveTab();
  void cycleTabs(int offset);

  // Jumps.
  // Asks the bridge off the main thread; the answer moves the caret when it comes.
  void jumpFromPreviewClick(qsizetype page, QPointF point);
  void handleCursorChange(qint64 offset, bool movedByEdit);
  void revealRange(const QUrl& url, qint64 start, qint64 length, bool focusEditor);
  void openOutlineEntry(const RunelBridge::OutlineEntry& entry, bool focusEditor);
  // The symbol palette's text, over the editor's selection.
  void insertSymbol(const QString& text);

  // Lifecycle: the first show restores the session; the window's close saves and writes it.
  void windowDidAppear();
  void windowWillDisappear();

  // The window's title and its menu records, whenever they change.
  std::function<void(const QString&)> onTitleChanged;
  std::function<void(const FocusedRecords&)> onRecordsChanged;

Q_SIGNALS:
  // An export ended: written to `path`, or failed with `error`.
  void pdfExportFinished(const QString& path, const QString& error);
  // The editor gained or lost the keyboard.
  void editorFocusedChanged(bool focused);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void buildLayout();
  void observeModels();
  void restoreSession(const std::optional<QUrl>& pending);
  void handleWillSwitchContent(const QUrl& from, const QUrl& to);
  void selectedFileDidChange(const QUrl& from, const QUrl& to);
  void liveViewDidChange();
  void lockedFileDidChange(const QUrl& from, const QUrl& to);
  void fileStructureDidChange();
  void compilerVersionDidChange();
  void scheduleSelectionPass();
  void refreshContent();
  void dropPlaceholder();
  void dropEditorArea();
  void dropBibHost();
  void showBibliography(const QUrl& url);
  // An image, an SVG or a PDF in place of the editor, shown by the holder's viewer, which `show`
  // asks for with the callback that ends the switch's freeze.
  void showMedia(const QUrl& url);
  void showPDF(const QUrl& url);
  void showViewer(ActiveFileContent content, bool nothingToWaitFor,
                  const std::function<QWidget*(std::function<void()>)>& show);
  void focusShownEditor();
  void refreshPreview();
  void refreshToolbar();
  void schedulePublish();
  void publish();
  PreviewPane* makePreviewPane();
  void scrollPreview(qint64 page, double x, double y);
  void jumpToSource(const SourceJumpTarget& target);
  // A jump into another file: parked for its editor, which takes the keyboard with `focus`.
  void jumpIntoOtherFile(const QUrl& url, qint64 start, qint64 length, bool focus);
  void editorFocusChanged(bool focused);
  quint32 compilerVersion() const;
  static void finishPDFExport(QPointer<ProjectWindowView> view, const std::optional<QByteArray>& bytes,
                              const QString& path);

  QUrl rootURL_;
  Panels& panels_;
  AppSettings& settings_;
  std::unique_ptr<Workspace> workspace_;
  ProjectWindowModel model_;
  CompilerBox compilerBox_;
  PreviewController previewController_;
  PreviewSyncController previewSync_;
  CursorJumpDispatcher jumpDispatcher_;
  EditorCaretModel caret_;
  ProjectSearchController projectSearch_{*workspace_};
  VimStateModel vimState_;
  // The file operations' own history, apart from the documents' (the tree's Ctrl+Z).
  UndoManager fileUndo_;
  CompatNotice compatNotice_{settings_, CompilerVersionStore::shared()};
  bool appeared_ = false;
  bool selectionPassQueued_ = false;
  bool publishQueued_ = false;

  QSplitter* splitter_ = nullptr;
  SidebarView* sidebar_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QToolButton* sidebarToggle_ = nullptr;
  DiagnosticStatusButton* statusButton_ = nullptr;
  QToolButton* liveToggle_ = nullptr;
  EditorTabBar* tabBar_ = nullptr;
  CompatNoticeBanner* compatBanner_ = nullptr;
  QWidget* contentArea_ = nullptr;
  QStackedLayout* contentStack_ = nullptr;
  QWidget* placeholder_ = nullptr;
  BibPaneHost* bibHost_ = nullptr;
  QWidget* editorArea_ = nullptr;
  DiagnosticsEditor* host_ = nullptr;
  FindBar* findBar_ = nullptr;
  EditorBottomBar* bottomBar_ = nullptr;
  EditorPreviewSplit* split_ = nullptr;
  bool paneOffersExport_ = false;
  QPointer<PreviewPane> detachedPane_;
  QWidget* coverHost_ = nullptr;
};
