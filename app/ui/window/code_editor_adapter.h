// CodeEditorAdapter: the one place the project window reaches the source editor. It puts the text
// view into the window, presents the workspace's open document, passes settings and diagnostics
// on, reports the text, caret and focus, and moves the caret for jumps. Until the editor takes
// keyboard input itself, it also turns key presses into edits: text, Backspace, Delete, Return,
// Left and Right. Main thread.
#pragma once

#include <QFont>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/compile/runel_bridge.h"
#include "core/editor/text_range.h"

class EditorCore;
class OpenDocument;
class VorelTextView;
struct EditorTheme;

class CodeEditorAdapter : public QWidget {
  Q_OBJECT
public:
  explicit CodeEditorAdapter(const QFont& font, QWidget* parent = nullptr);
  ~CodeEditorAdapter() override;

  // Presents `document` (null: keeps what is shown); a parked jump is then applied.
  void present(std::shared_ptr<OpenDocument> document);
  const std::shared_ptr<OpenDocument>& presented() const;

  struct Configuration {
    QFont font;
    const EditorTheme* theme = nullptr;
    bool animatedCaret = true;
    bool roundedSelection = true;
    bool showLineNumbers = true;
    bool bracketMatchingImmediate = true;
    bool plainText = false;
    bool spellChecking = true;
    QUrl workspaceRoot;
    QUrl currentFileURL;
  };
  void configure(const Configuration& configuration);
  void setDiagnostics(const QList<RunelBridge::Diagnostic>& diagnostics);

  // The editor's text after each edit, the caret (UTF-16, moved by an edit: at once, else 0.25 s
  // after the move) and its keyboard focus.
  std::function<void(const QString&)> onTextChange;
  std::function<void(qint64, bool)> onCursorChange;
  std::function<void(bool)> onFocusChange;

  // The jumps: the caret at `offset` (clamped); a selection now; one parked until the next
  // document is presented; text in place of the selection. With `focus` the editor takes the
  // keyboard and its window is raised.
  void perform(qint64 offset, bool focus);
  void performSelect(qint64 start, qint64 length, bool focus);
  void performQueue(qint64 start, qint64 length, bool focus);
  void performInsert(const QString& text);

  VorelTextView* textView() const { return view_; }
  EditorCore& core() const;
  TextRange selection() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool handleKey(QKeyEvent* event);
  void insertAtSelection(const QString& text);
  void deleteRange(TextRange range);
  void setCaret(qint64 offset, bool movedByEdit);
  void takeFocus();

  VorelTextView* view_;
  struct ParkedJump {
    TextRange range;
    bool focus = false;
  };
  std::optional<ParkedJump> parked_;
  std::unique_ptr<QObject> caretReport_;
};
