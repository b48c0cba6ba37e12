// CodeEditorAdapter: the one place the project window reaches the source editor. It makes the
// editor pane (VorelCodeView) with its jump and format controllers and view holder, presents the
// workspace's open document, hands the settings and diagnostics on as the pane's configuration,
// reports the text, caret and focus, and moves the caret for jumps. Main thread.
#pragma once

#include <QFont>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/compile/runel_bridge.h"
#include "core/editor/services/editor_controllers.h"
#include "core/editor/services/search_controller.h"
#include "core/editor/text_range.h"
#include "ui/editor/services/vorel_code_view.h"

class EditorCore;
class OpenDocument;
class VorelTextView;
class VimStateModel;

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
    bool vimMode = false;
    VimStateModel* vimState = nullptr;  // the window's badge model
    QUrl workspaceRoot;
    QUrl currentFileURL;
  };
  void configure(const Configuration& configuration);
  void setDiagnostics(const QList<RunelBridge::Diagnostic>& diagnostics);

  // The editor's text after each edit, the caret (UTF-16, and whether an edit moved it) and its
  // keyboard focus.
  std::function<void(const QString&)> onTextChange;
  std::function<void(qint64, bool)> onCursorChange;
  std::function<void(bool)> onFocusChange;

  // The jumps: the caret at `offset` (clamped); a selection now; one parked until the next
  // document is presented; text in place of the selection. With `focus` the editor takes the
  // keyboard.
  void perform(qint64 offset, bool focus);
  void performSelect(qint64 start, qint64 length, bool focus);
  void performQueue(qint64 start, qint64 length, bool focus);
  void performInsert(const QString& text);
  // A formatting command on the selection; nothing until the editor has installed its handler.
  void performFormat(EditorFormatAction action);
  EditorFormatController& formats() { return formats_; }

  // The find bar's model, bound to the editor for the adapter's life.
  VorelSearchController& search() { return search_; }

  VorelCodeView* codeView() const { return view_; }
  VorelTextView* textView() const;
  EditorCore& core() const;
  TextRange selection() const;

private:
  void apply();

  EditorJumpController jumps_;
  EditorFormatController formats_;
  VorelSearchController search_;
  EditorViewHolder holder_;
  VorelCodeViewConfig config_;
  VorelCodeView* view_ = nullptr;
};
