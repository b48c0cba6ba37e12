// Bytes as a window, prose ranges and a text: the masked window has the window's length, keeps
// the text's units inside prose and spaces elsewhere, and every word the checker would be asked
// about maps back inside the text.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "core/editor/services/spell/spell_text.h"

namespace {

qint64 readNumber(const uint8_t*& data, size_t& size) {
  if (size < 2) return 0;
  const qint64 value = qint64(data[0]) | (qint64(data[1]) << 8);
  data += 2;
  size -= 2;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // One byte counts the prose ranges; each number is two bytes, signed by a bias.
  const int count = data[0] % 8;
  ++data;
  --size;
  const TextRange window{readNumber(data, size) - 100, readNumber(data, size) - 100};
  QList<TextRange> prose;
  for (int i = 0; i < count; ++i) prose.append(TextRange{readNumber(data, size) - 100, readNumber(data, size) - 100});
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  const std::optional<QString> masked = SpellText::maskedProseText(text, window, prose);
  if (!masked) return 0;
  if (window.length <= 0 || masked->size() != window.length) std::abort();
  for (qsizetype i = 0; i < masked->size(); ++i) {
    const qint64 at = window.location + i;
    bool inProse = false;
    for (const TextRange& range : prose) inProse = inProse || (range.location <= at && at < range.location + range.length);
    const QChar expected = inProse && at >= 0 && at < text.size() ? text.at(at) : QChar(u' ');
    if (masked->at(i) != expected) std::abort();
  }
  for (const TextRange& word : SpellText::checkableWords(*masked)) {
    const qint64 start = window.location + word.location;
    if (word.length <= 0 || start < 0 || start + word.length > text.size()) std::abort();
  }
  return 0;
}
