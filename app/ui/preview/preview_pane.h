// PreviewPane: a project window's preview area, beside the editor or alone in the detached
// window. Before the first result it shows "Compiling…", after a first failed compile the failure
// view, and otherwise the screen of the renderer in use, which keeps the last good document when
// a later compile fails. The display-list and smooth screens share one document, so a switch
// between them shows it at once.
// The pane keeps no state of its own beyond the screen it shows. Main thread.
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/settings/preview_backend.h"
#include "ui/preview/preview_screens.h"

class AppSettings;
class PreviewController;
class QLabel;
class QStackedLayout;
class RunelCompiler;
struct PreviewSyncController;

// The project's files as the pane needs them, kept by the window's workspace.
struct PreviewPaneFiles {
  std::optional<QUrl> lockedFileURL;
  std::optional<QUrl> selectedFileURL;
  // Locks the preview to a file, or unlocks it when that file is the locked one.
  std::function<void(const QUrl&)> toggleLock;
};

struct PreviewPaneInputs {
  RunelCompiler* compiler = nullptr;      // these three must outlive the pane
  AppSettings* settings = nullptr;
  PreviewController* controller = nullptr;
  std::function<void(qsizetype, QPointF)> onSourceClick;
  PreviewSyncController* previewSync = nullptr;
  std::function<void()> onToggleWindow;  // always given
  std::function<void()> onExport;        // empty when the window offers no export
};

class PreviewPane : public QWidget {
  Q_OBJECT
public:
  enum class Content { compiling, failed, screen };

  explicit PreviewPane(PreviewPaneInputs inputs, QWidget* parent = nullptr);

  // The window calls this whenever the workspace's lock or selection changes.
  void setFiles(PreviewPaneFiles files);
  bool isPreviewLocked() const { return files_.lockedFileURL.has_value(); }
  std::optional<QUrl> previewFileURL() const;
  // The callback the lock button calls, or none when there is no file to lock to.
  std::function<void()> lockToggle() const;

  Content content() const { return content_; }
  // The screen shown, or null.
  PreviewScreen* screen() const { return screen_; }
  QWidget* placeholder() const { return placeholder_; }
  QWidget* failureView() const { return failureView_; }

  // Brings the pane up to its inputs; called on every change they signal.
  void refresh();

private:
  void showScreen(PreviewBackend backend);

  PreviewPaneInputs inputs_;
  PreviewPaneFiles files_;
  QStackedLayout* stack_;
  QWidget* placeholder_;
  QWidget* failureView_;
  PreviewScreen* screen_ = nullptr;
  std::optional<PreviewBackend> screenBackend_;
  Content content_ = Content::compiling;
};
