// DiagnosticsEditor: the editor as the project window hosts it. It binds the editor to the
// workspace's document text, hands it the settings and the compiler's diagnostics for the file it
// edits, and turns every change of the text after it was first shown into one onTextEdit call,
// timed for the editor log ("⏱ onChange(document.text)→onTextEdit" above 3 ms). Main thread.
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class AppSettings;
class CodeEditorAdapter;
class DocumentModel;
class OpenDocument;
class RunelCompiler;
class VimStateModel;

class DiagnosticsEditor : public QWidget {
  Q_OBJECT
public:
  struct Inputs {
    RunelCompiler* compiler = nullptr;  // these three outlive the host
    DocumentModel* document = nullptr;
    AppSettings* settings = nullptr;
    QUrl workspaceRoot;
    VimStateModel* vimState = nullptr;  // the Vim badge's model, outliving the host
    // The new text and the time of the change in seconds.
    std::function<void(const QString&, double)> onTextEdit;
    std::function<void(qint64, bool)> onCursorChange;
    std::function<void(bool)> onFocusChange;
  };

  explicit DiagnosticsEditor(Inputs inputs, QWidget* parent = nullptr);

  // The file the editor shows and its open document (null: none to present).
  void setActiveFile(const QUrl& url, std::shared_ptr<OpenDocument> document);
  const QUrl& activeFileURL() const { return activeFileURL_; }

  CodeEditorAdapter* editor() const { return editor_; }

private:
  void refreshDiagnostics();
  void applySettings();
  void documentTextDidChange(const QString& text);

  Inputs inputs_;
  CodeEditorAdapter* editor_;
  QUrl activeFileURL_;
};
