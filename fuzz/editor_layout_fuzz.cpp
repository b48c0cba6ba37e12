// Bytes as a text and a list of edits on an editor core with the real typesetter (offscreen),
// laid out at a width taken from the first byte. After every edit, whatever path it took, the
// lines equal a full layout of the new text: ranges, positions and numbers. Colours are not
// compared: an edit may recolour text beyond the lines it touched (an opened string), which the
// lines outside the span show only after the next recolouring.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "core/editor/editor_core.h"
#include "core/editor/line_geometry.h"
#include "core/workspace/open_document.h"
#include "render/editor/line_typesetter.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

QFont& font() {
  static QFont mono;
  return mono;
}

QString textFrom(Reader& in, int most) {
  static const char16_t units[] = {u'a', u' ', u'\n', u'=', u'*', u'#', u'$', 0xD83D, 0xDE00, u'w', u'\t', u'"'};
  QString text;
  for (int n = in.byte() % most; n > 0; --n) {
    const char16_t unit = units[in.byte() % 12];
    // Surrogates only in pairs, as typed text has them.
    if (unit == 0xD83D || unit == 0xDE00) {
      text.append(QChar(0xD83D)).append(QChar(0xDE00));
      continue;
    }
    text.append(QChar(unit));
  }
  return text;
}

void expectLikeFull(const EditorCore& core, const FontTypesetter& typesetter, double width) {
  const QString& text = core.presentedDocument->nativeText();
  const QList<VorelLine> full = typesetter.typeset(text, LineGeometry::wrapWidth(width, core.gutterWidth));
  if (full.size() != core.lines.size()) std::abort();
  for (qsizetype i = 0; i < full.size(); ++i) {
    const VorelLine& a = core.lines[i];
    const VorelLine& b = full[i];
    if (a.range != b.range || a.yPos != b.yPos || a.logicalLineNumber != b.logicalLineNumber) std::abort();
  }
  if (core.currentMaxLogicalLine != text.count(QLatin1Char('\n')) + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed, as in the app: the font caches outlive it.
  new QGuiApplication(*argc, *argv);
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FUZZ_FONT));
  font() = QFont(QFontDatabase::applicationFontFamilies(id).value(0));
  font().setPointSizeF(13);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const double width = 30 + in.byte() * 2;
  const FontTypesetter typesetter(font());
  EditorCore core(textFrom(in, 40), QStringLiteral("mono@13.0"), 13);
  core.setTypesetter(&typesetter);
  core.setBoundsWidth(width);
  expectLikeFull(core, typesetter, width);
  while (in.more()) {
    const qint64 length = core.presentedDocument->storage().length();
    const qint64 at = in.byte() % (length + 1);
    const qint64 count = in.byte() % 6;
    // Never cut a surrogate pair: move the ends off a low surrogate.
    const QString& text = core.presentedDocument->nativeText();
    qint64 start = at, end = std::min(length, at + count);
    if (start > 0 && start < length && text.at(start).isLowSurrogate()) --start;
    if (end > 0 && end < length && text.at(end).isLowSurrogate()) ++end;
    core.replaceCharacters(TextRange{start, end - start}, textFrom(in, 4));
    expectLikeFull(core, typesetter, width);
  }
  core.setTypesetter(nullptr);
  return 0;
}
