// Bytes as Vim keys through the parser and the commands into an editor core laid out one row per
// line, without a window. Escape, Ctrl+R, Ctrl+D and Ctrl+U come from their control bytes, a few
// bytes type text in insert mode (emoji and combining marks included), and every other byte is
// itself a key. After every key the selection lies within the text with its ends on grapheme
// boundaries, the register holds text that was in the document before the key, and at the end
// undoing everything gives back the first text.
#include <QCoreApplication>
#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/compile/bridge_api.h"
#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/editor/services/vim/vim_engine.h"
#include "core/workspace/open_document.h"
#include "core/workspace/undo_manager.h"
#include "row_typesetter.h"

namespace {

uint32_t plainMode(const char*, uint32_t) noexcept { return 0; }

bool onBoundary(const QString& text, qint64 offset) {
  if (offset <= 0 || offset >= text.size()) return true;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(int(offset));
  return finder.isAtBoundary();
}

void check(const EditorCore& core, const VimEngine& engine, const std::optional<VimRegister>& before,
           const QString& previousText) {
  const QString& text = core.presentedDocument->nativeText();
  const qint64 length = text.size();
  const TextRange s = core.selection;
  if (s.location < 0 || s.length < 0 || s.location + s.length > length) std::abort();
  if (!onBoundary(text, s.location) || !onBoundary(text, s.location + s.length)) std::abort();
  if (engine.register_ && engine.register_ != before) {
    QString held = engine.register_->text;
    // A linewise register gains the line feed the last line lacked.
    if (engine.register_->linewise && !previousText.contains(held)) held.chop(1);
    if (!previousText.contains(held)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  static BridgeApi api = BridgeApi::real();
  api.cursorMode = &plainMode;
  BridgeApi::install(&api);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString typed[] = {QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("😀"),
                                  QStringLiteral("e\u0301")};
  const QString first = QStringLiteral("alpha beta\n  gamma 😀 e\u0301\r\n\n\tdelta x\n");
  vorel_test::RowTypesetter typesetter;
  auto core = std::make_unique<EditorCore>(QString(), QStringLiteral("Mono@13.0"), 13);
  core->setTypesetter(&typesetter);
  core->setBoundsWidth(400);
  auto document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/p/a.rnl")), first, std::nullopt);
  core->presentDocument(document);
  VimEngine engine;
  engine.textView = core.get();
  engine.setEnabled(true);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    const std::optional<VimRegister> before = engine.register_;
    const QString previousText = document->nativeText();
    VimEngine::KeyPress press;
    switch (byte) {
      case 0x1B: press = {true, VimKey::escape()}; break;
      case 0x12: press = {false, VimKey::ctrl(QLatin1Char('r'))}; break;
      case 0x04: press = {false, VimKey::ctrl(QLatin1Char('d'))}; break;
      case 0x15: press = {false, VimKey::ctrl(QLatin1Char('u'))}; break;
      default:
        if (byte < 4) {
          if (engine.state.mode.kind == VimMode::Kind::insert) EditorActions::insertText(*core, typed[byte]);
          break;
        }
        if (byte >= 0x20 && byte < 0x7F) press = {false, VimKey::char_(QString(QChar(byte)))};
    }
    if (press.escape || press.key) engine.handleKeyDown(press);
    check(*core, engine, before, previousText);
  }
  core->closeTypingUndoGroup();
  UndoManager& undo = document->undoManager();
  while (undo.canUndo()) undo.undo();
  if (document->nativeText() != first) std::abort();
  core->setTypesetter(nullptr);
  return 0;
}
