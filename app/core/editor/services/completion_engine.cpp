#include "core/editor/services/completion_engine.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "core/compile/runel_bridge.h"

namespace CompletionEngine {
namespace {

// Letters are categories L and M, alphanumerics L, M and N.
bool isLetterCategory(QChar::Category category) {
  return (category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing) ||
         (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
}

bool isNumberCategory(QChar::Category category) {
  return category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
}

// The scans test single UTF-16 units; a surrogate's category is neither, so it ends them.
bool isLetterUnit(QChar c) { return isLetterCategory(c.category()); }
bool isAlphanumericUnit(QChar c) { return isLetterUnit(c) || isNumberCategory(c.category()); }
bool isDigitUnit(QChar c) { return c.category() == QChar::Number_DecimalDigit; }

// After an at sign and a label-like run, a reference is being typed.
bool afterReferenceMarker(const QString& text, qsizetype caret) {
  qsizetype i = caret - 1;
  while (i >= 0) {
    QChar c = text[i];
    if (!(isAlphanumericUnit(c) || c == u'-' || c == u'.' || c == u':' || c == u'_')) break;
    --i;
  }
  return i >= 0 && text[i] == u'@';
}

// Whether the line before the caret holds an odd number of unescaped double quotes.
bool insideStringLiteral(const QString& text, qsizetype caret) {
  qsizetype lineStart = caret;
  while (lineStart > 0 && text[lineStart - 1] != u'\n' && text[lineStart - 1] != u'\r') --lineStart;
  int quotes = 0;
  for (qsizetype i = lineStart; i < caret; ++i) {
    if (text[i] != u'"') continue;
    qsizetype backslashes = 0;
    while (i - 1 - backslashes >= lineStart && text[i - 1 - backslashes] == u'\\') ++backslashes;
    if (backslashes % 2 == 0) ++quotes;
  }
  return quotes % 2 == 1;
}

// A word is being typed, or the caret follows a character after which code continues.
bool atWordOrTrigger(const QString& text, qsizetype caret) {
  QChar before = text[caret - 1];
  if (isAlphanumericUnit(before) || before == u'-' || before == u'_') return true;
  qsizetype i = caret - 1;
  while (i >= 0 && (text[i] == u' ' || text[i] == u'\t')) --i;
  if (i < 0) return false;
  return QStringView(u"#(,.:=").contains(text[i]);
}

bool mathWordHasLetter(const QString& text, qsizetype caret) {
  for (qsizetype i = caret - 1; i >= 0; --i) {
    QChar c = text[i];
    if (isLetterUnit(c)) return true;
    if (!isDigitUnit(c)) return false;
  }
  return false;
}

RunelBridge::CursorMode modeAt(const QString& text, qsizetype caret) {
  return RunelBridge::cursorModeFromCode(RunelBridge::syntaxContextAt(text, caret))
      .value_or(RunelBridge::CursorMode::none);
}

// A text in composed form split into grapheme clusters, so that a precomposed letter equals its
// decomposed spelling and what a user sees as one character is one entry. Entries are views into
// `text`, marked by their ends, to keep scoring free of a string per character.
struct Characters {
  QString text;
  QList<qsizetype> ends;

  explicit Characters(const QString& given) {
    // ASCII is already composed and, but for CR LF, one character per unit; most labels are.
    bool plain = true;
    for (QChar c : given) plain = plain && c.unicode() < 0x80 && c != u'\r';
    text = plain ? given : given.normalized(QString::NormalizationForm_C);
    ends.reserve(text.size());
    if (plain) {
      for (qsizetype i = 1; i <= text.size(); ++i) ends.append(i);
      return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1) ends.append(finder.position());
  }
  qsizetype size() const { return ends.size(); }
  QStringView operator[](qsizetype i) const {
    const qsizetype start = i == 0 ? 0 : ends[i - 1];
    return QStringView(text).mid(start, ends[i] - start);
  }
  bool startsWith(const Characters& part) const {
    if (part.size() > size()) return false;
    for (qsizetype i = 0; i < part.size(); ++i) {
      if ((*this)[i] != part[i]) return false;
    }
    return true;
  }
};

// A character counts as a letter by its first code point.
bool isLetterCharacter(QStringView character) {
  if (character.isEmpty()) return false;
  char32_t point = character.at(0).isHighSurrogate() && character.size() > 1
                       ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                       : character.at(0).unicode();
  return isLetterCategory(QChar::category(point));
}

}  // namespace

int kindOrder(CompletionItem::Kind kind) {
  // Indexed by the bridge's kind code.
  static constexpr int order[] = {2, 3, 4, 6, 5, 9, 7, 8, 0, 1};
  return order[int(kind)];
}

bool isKeyword(const QString& word) {
  static const QSet<QString> keywords = {
      QStringLiteral("set"),     QStringLiteral("let"),     QStringLiteral("show"),     QStringLiteral("if"),
      QStringLiteral("else"),    QStringLiteral("while"),   QStringLiteral("for"),      QStringLiteral("import"),
      QStringLiteral("include"), QStringLiteral("return"),  QStringLiteral("break"),    QStringLiteral("continue"),
      QStringLiteral("context"),
  };
  return keywords.contains(word);
}

bool shouldComplete(const QString& text, qint64 caret) {
  if (caret < 1 || caret > text.size()) return false;
  const qsizetype at = qsizetype(caret);
  if (afterReferenceMarker(text, at)) return true;
  if (insideStringLiteral(text, at)) return modeAt(text, at) == RunelBridge::CursorMode::code;
  if (!atWordOrTrigger(text, at)) return false;
  switch (modeAt(text, at)) {
    case RunelBridge::CursorMode::code:
      return true;
    case RunelBridge::CursorMode::math:
      return mathWordHasLetter(text, at);
    default:
      return false;
  }
}

std::optional<Context> makeContext(const QString& text, qint64 caret, Request request) {
  if (caret < 0 || !shouldComplete(text, caret)) return std::nullopt;
  Response response = request(text, caret);
  if (response.items.isEmpty()) return std::nullopt;
  const qint64 start = std::max<qint64>(std::min<qint64>(response.applyOffset, text.size()), 0);
  Context context;
  if (caret > start) {
    context.prefix = text.mid(qsizetype(start), qsizetype(caret - start));
    context.replaceRange = {start, caret - start};
  } else {
    context.replaceRange = {start, 0};
  }
  context.items = rankItems(response.items, context.prefix);
  if (context.items.isEmpty()) return std::nullopt;
  return context;
}

QList<CompletionItem> rankItems(const QList<CompletionItem>& items, const QString& prefix) {
  auto byKind = [](const CompletionItem& a, const CompletionItem& b) { return kindOrder(a.kind) < kindOrder(b.kind); };
  if (prefix.isEmpty()) {
    QList<CompletionItem> out = items;
    std::stable_sort(out.begin(), out.end(), byKind);
    return out;
  }

  struct Scored {
    int score;
    qsizetype index;
  };
  QList<Scored> scored;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (std::optional<int> score = fuzzyScore(items[i].label, prefix)) scored.append({*score, i});
  }
  std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    return kindOrder(items[a.index].kind) < kindOrder(items[b.index].kind);
  });

  QList<CompletionItem> out;
  out.reserve(scored.size());
  bool typedKeyword = false;
  for (const Scored& s : scored) {
    const CompletionItem& item = items[s.index];
    typedKeyword = typedKeyword || (item.kind == CompletionItem::Kind::syntax && item.label == prefix);
    out.append(item);
  }
  if (!typedKeyword && !(out.isEmpty() && isKeyword(prefix))) return out;

  QSet<QString> ranked;
  for (const CompletionItem& item : out) ranked.insert(item.label);
  QList<CompletionItem> rest;
  for (const CompletionItem& item : items) {
    if (!ranked.contains(item.label)) rest.append(item);
  }
  std::stable_sort(rest.begin(), rest.end(), byKind);
  out.append(rest);
  return out;
}

std::optional<int> fuzzyScore(const QString& label, const QString& prefix) {
  if (prefix.isEmpty()) return 0;
  // toLower is Unicode's default lowercasing, free of the locale.
  const Characters lower(label.toLower());
  const Characters typed(prefix.toLower());
  if (lower.startsWith(typed)) {
    const int base = Characters(label).startsWith(Characters(prefix)) ? 10100 : 10000;
    return base - int(std::min<qsizetype>(lower.size(), 1 << 30));
  }

  qint64 score = 0;
  qsizetype p = 0;
  qsizetype lastMatch = -1;
  if (lower.size() > 0 && lower[0] == typed[0]) {
    score = 30;
    p = 1;
    lastMatch = 0;
  }
  for (qsizetype i = 1; i < lower.size() && p < typed.size(); ++i) {
    if (lower[i] != typed[p]) continue;
    score += 10;
    if (lastMatch == i - 1) score += 15;
    if (!isLetterCharacter(lower[i - 1])) score += 20;
    ++p;
    lastMatch = i;
  }
  if (p < typed.size()) return std::nullopt;
  return int(score - qint64(lower.size() / 8));
}

}  // namespace CompletionEngine
