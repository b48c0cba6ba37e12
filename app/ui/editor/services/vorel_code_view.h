// VorelCodeView: the project window's editor pane, a scroll area whose viewport is the editor
// (VorelTextView). The host makes it once per pane with make(config) and hands it the window's
// configuration with update(config) whenever any of it changes; each step reacts only to a real
// change. It writes edits into the bound text, reports caret and focus, and fills the window's
// jump and format controllers. A view holder keeps the editor across rebuilds of the pane, with
// its layout, caret and scroll position. Main thread.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/compile/runel_bridge.h"
#include "core/editor/services/editor_controllers.h"
#include "core/editor/services/editor_theme.h"

class OpenDocument;
class VorelCodeView;
class VorelSearchController;
class VorelTextView;
class VimStateModel;

// Keeps the pane's views while the window rebuilds it; one of the two alone counts as empty.
struct EditorViewHolder {
  QPointer<VorelCodeView> scrollView;
  QPointer<VorelTextView> textView;
};

struct VorelCodeViewConfig {
  // The bound text: read once to make a new editor, written after edits.
  QString text;
  std::function<void(const QString&)> setText;
  QFont font;
  EditorJumpController* jumpController = nullptr;
  EditorFormatController* formatController = nullptr;
  // The window's find bar model; bound when the editor is connected.
  VorelSearchController* search = nullptr;
  QList<RunelBridge::Diagnostic> diagnostics;
  std::function<void(qint64 offset, bool movedByEdit)> onCursorChange;
  std::function<void(bool focused)> onFocusChange;  // on the next main-loop turn
  EditorTheme theme = EditorTheme::xcodeDefault();
  bool animatedCaret = true;
  bool roundedSelection = true;
  bool showLineNumbers = true;
  bool bracketMatchingImmediate = true;
  bool plainText = false;
  bool spellChecking = true;
  bool vimMode = false;
  // The window's Vim badge model: receives every mode the editor's Vim engine reports.
  QPointer<VimStateModel> vimState;
  QUrl workspaceRoot;
  QUrl currentFileURL;
  EditorViewHolder* viewHolder = nullptr;
  std::shared_ptr<OpenDocument> document;
};

class VorelCodeView : public QAbstractScrollArea {
public:
  // The held pane when the holder has both views (connected anew, presenting the document), else a
  // new editor over config.text, left in the holder. Follow it with update(config).
  static VorelCodeView* make(const VorelCodeViewConfig& config, QWidget* parent = nullptr);

  using QAbstractScrollArea::update;
  // Applies the configuration: the font when it is not the one handed over last, the theme when
  // its id differs, the flags, the document, plain text, diagnostics and the width.
  void update(const VorelCodeViewConfig& config);

  VorelTextView* textView() const { return textView_; }

  ~VorelCodeView() override;

protected:
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  VorelCodeView(const VorelCodeViewConfig& config, QWidget* parent);
  void connectEditor();
  void connectSearch(VorelSearchController& search);
  void setShowLineNumbers(bool on);
  void updateScrollGeometry();

  VorelTextView* textView_;
  VorelCodeViewConfig parent_;  // the newest configuration; the installed closures read it
  std::optional<QFont> lastFontFromParent_;
};
