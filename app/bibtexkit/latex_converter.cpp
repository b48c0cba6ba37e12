#include "bibtexkit/latex_converter.h"

#include <QHash>
#include <QList>
#include <QTextBoundaryFinder>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

struct Accent {
  QChar mark;
  QHash<QChar, QChar> letters;
};

// Greek names before the accents and the text table's short keys, so that «\kappa» is no «\k»
// on «a»; each table is replaced longest key first.
const Pairs& greekTable() {
  static Pairs table;
  static std::once_flag once;
  std::call_once(once, [] {
    static const char* const names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
                                        "iota", "kappa", "lambda", "mu", "nu", "xi", "pi", "rho",
                                        "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega"};
    // Small letters run from α without ο and ς; capitals from Α without Ο and the unassigned U+03A2.
    char16_t small = 0x03B1, capital = 0x0391;
    for (const char* name : names) {
      if (small == 0x03BF) ++small;
      if (small == 0x03C2) ++small;
      if (capital == 0x039F) ++capital;
      if (capital == 0x03A2) ++capital;
      QString lower = QString::fromLatin1(name);
      QString upper = lower;
      upper[0] = upper[0].toUpper();
      table.emplace_back(u'\\' + lower, QString(QChar(small++)));
      table.emplace_back(u'\\' + upper, QString(QChar(capital++)));
    }
  });
  return table;
}

const std::vector<Accent>& accentTable() {
  static std::vector<Accent> table;
  static std::once_flag once;
  std::call_once(once, [] {
    static const std::pair<char16_t, const char16_t*> rows[] = {
        {u'\'', u"aáeéiíoóuúyýAÁEÉIÍOÓUÚYÝcćCĆnńNŃsśSŚzźZŹlĺLĹrŕRŔ"},
        {u'`', u"aàeèiìoòuùAÀEÈIÌOÒUÙ"},
        {u'^', u"aâeêiîoôuûAÂEÊIÎOÔUÛcĉCĈgĝGĜhĥHĤjĵJĴsŝSŜwŵWŴyŷYŶ"},
        {u'"', u"aäeëiïoöuüyÿAÄEËIÏOÖUÜYŸ"},
        {u'~', u"aãnñoõAÃNÑOÕ"},
        {u'=', u"aāeēiīoōuūAĀEĒIĪOŌUŪ"},
        {u'.', u"cċCĊeėEĖgġGĠzżZŻIİ"},
        {u'u', u"aăAĂgğGĞuŭUŬ"},
        {u'v', u"cčCČdďDĎeěEĚnňNŇrřRŘsšSŠtťTŤzžZŽ"},
        {u'H', u"oőOŐuűUŰ"},
        {u'c', u"cçCÇsşSŞtţTŢ"},
        {u'k', u"aąAĄeęEĘ"},
        {u'r', u"aåAÅuůUŮ"},
    };
    for (const auto& [mark, pairs] : rows) {
      Accent accent{QChar(mark), {}};
      for (const char16_t* p = pairs; p[0] && p[1]; p += 2) accent.letters.insert(QChar(p[0]), QChar(p[1]));
      table.push_back(std::move(accent));
    }
  });
  return table;
}

const Pairs& mathTable() {
  static Pairs table;
  static std::once_flag once;
  std::call_once(once, [] {
    static const std::pair<const char*, char16_t> rows[] = {
        {"times", 0x00D7}, {"div", 0x00F7}, {"pm", 0x00B1}, {"mp", 0x2213}, {"cdot", 0x00B7},
        {"bullet", 0x2022}, {"circ", 0x2218}, {"leq", 0x2264}, {"geq", 0x2265}, {"neq", 0x2260},
        {"approx", 0x2248}, {"equiv", 0x2261}, {"sim", 0x223C}, {"propto", 0x221D}, {"infty", 0x221E},
        {"partial", 0x2202}, {"nabla", 0x2207}, {"sum", 0x2211}, {"prod", 0x220F}, {"int", 0x222B},
        {"sqrt", 0x221A}, {"angle", 0x2220}, {"degree", 0x00B0}, {"forall", 0x2200}, {"exists", 0x2203},
        {"in", 0x2208}, {"notin", 0x2209}, {"subset", 0x2282}, {"supset", 0x2283}, {"cup", 0x222A},
        {"cap", 0x2229}, {"land", 0x2227}, {"lor", 0x2228}, {"neg", 0x00AC}, {"rightarrow", 0x2192},
        {"leftarrow", 0x2190}, {"leftrightarrow", 0x2194}, {"Rightarrow", 0x21D2}, {"Leftarrow", 0x21D0},
        {"Leftrightarrow", 0x21D4},
    };
    for (const auto& [name, symbol] : rows)
      table.emplace_back(u'\\' + QString::fromLatin1(name), QString(QChar(symbol)));
  });
  return table;
}

const Pairs& textTable() {
  static Pairs table;
  static std::once_flag once;
  std::call_once(once, [] {
    auto add = [](const QString& key, const QString& value) { table.emplace_back(key, value); };
    for (const char* escaped : {"&", "%", "$", "#", "_", "{", "}"})
      add(u'\\' + QString::fromLatin1(escaped), QString::fromLatin1(escaped));
    add(u"\\textasciitilde"_qs, u"~"_qs);
    add(u"\\textasciicircum"_qs, u"^"_qs);
    add(u"\\textbackslash"_qs, u"\\"_qs);
    // «\ss{}», «\ss » and «\ss» give one letter; the longest-first order makes the space vanish.
    static const std::pair<const char*, char16_t> letters[] = {
        {"ss", 0x00DF}, {"ae", 0x00E6}, {"AE", 0x00C6}, {"oe", 0x0153}, {"OE", 0x0152}, {"aa", 0x00E5},
        {"AA", 0x00C5}, {"o", 0x00F8}, {"O", 0x00D8}, {"l", 0x0142}, {"L", 0x0141}, {"i", 0x0131}, {"j", 0x0237},
    };
    for (const auto& [name, letter] : letters) {
      QString command = u'\\' + QString::fromLatin1(name);
      add(command + QStringLiteral("{}"), QString(QChar(letter)));
      add(command + u' ', QString(QChar(letter)));
      add(command, QString(QChar(letter)));
    }
    add(u"\\SS"_qs, u"SS"_qs);
    static const std::pair<const char*, char16_t> symbols[] = {
        {"dag", 0x2020}, {"ddag", 0x2021}, {"S", 0x00A7}, {"P", 0x00B6}, {"copyright", 0x00A9},
        {"pounds", 0x00A3}, {"euro", 0x20AC}, {"yen", 0x00A5}, {"textregistered", 0x00AE},
        {"texttrademark", 0x2122}, {"textdegree", 0x00B0}, {"textmu", 0x00B5}, {"ldots", 0x2026},
        {"textendash", 0x2013}, {"textemdash", 0x2014}, {"textquoteleft", 0x0027},
        {"textquoteright", 0x0027}, {"textquotedblleft", 0x201C}, {"textquotedblright", 0x201D},
    };
    for (const auto& [name, symbol] : symbols) add(u'\\' + QString::fromLatin1(name), QString(QChar(symbol)));
    add(u"---"_qs, QString(QChar(0x2014)));
    add(u"--"_qs, QString(QChar(0x2013)));
    add(u"``"_qs, QString(QChar(0x201C)));
    add(u"''"_qs, QString(QChar(0x201D)));
    add(u"`"_qs, u"'"_qs);
  });
  return table;
}

// The tables' pairs longest key first; every key is ASCII, so units are characters.
Pairs byLength(const Pairs& table) {
  Pairs sorted = table;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return sorted;
}

struct Passes {
  Pairs greek, math, text;
  Pairs ligatures;  // the text table's keys without a backslash, in the same order
  // Per accent: the braced, spaced and bare patterns, any of which may be missing should it fail
  // to compile.
  std::vector<std::unique_ptr<icu::RegexPattern>> patterns;
  std::vector<QString> prefixes;
};

const Passes& passes() {
  static Passes built;
  static std::once_flag once;
  std::call_once(once, [] {
    built.greek = byLength(greekTable());
    built.math = byLength(mathTable());
    built.text = byLength(textTable());
    for (const auto& pair : built.text)
      if (!pair.first.startsWith(u'\\')) built.ligatures.push_back(pair);
    for (const Accent& accent : accentTable()) {
      QString mark = accent.mark.isLetterOrNumber() ? QString(accent.mark) : u'\\' + QString(accent.mark);
      built.prefixes.push_back(u'\\' + QString(accent.mark));
      for (const char* tail : {"\\{([a-zA-Z])\\}", " ([a-zA-Z])", "([a-zA-Z])"}) {
        QString source = u"\\\\"_qs + mark + QString::fromLatin1(tail);
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
            icu::UnicodeString(reinterpret_cast<const UChar*>(source.utf16()), int32_t(source.size())), 0,
            parseError, status));
        if (U_FAILURE(status)) pattern.reset();
        built.patterns.push_back(std::move(pattern));
      }
    }
  });
  return built;
}

void replaceAll(QString& text, const Pairs& pairs) {
  for (const auto& [key, value] : pairs) text.replace(key, value);
}

// Which ASCII characters follow a backslash in the text.
struct AfterBackslash {
  bool seen[128] = {};
  explicit AfterBackslash(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
      if (text[i] == u'\\' && text[i + 1].unicode() < 128) seen[text[i + 1].unicode()] = true;
  }
};

// The same as replaceAll, skipping the backslash keys whose second character follows no
// backslash in the text as it stands: most values hold few commands, and most of the scans
// would find nothing.
void replaceCommands(QString& text, const Pairs& pairs) {
  AfterBackslash after(text);
  for (const auto& [key, value] : pairs) {
    if (key.size() >= 2 && key[0] == u'\\' && key[1].unicode() < 128 && !after.seen[key[1].unicode()]) continue;
    qsizetype before = text.size();
    text.replace(key, value);
    if (text.size() != before) after = AfterBackslash(text);
  }
}

// One accent pattern: every match whose letter the accent knows becomes the composed letter.
// Matches are found on the text as it was and put together left to right, which is what
// replacing them from the last to the first gives.
void composeAccent(QString& text, const icu::RegexPattern* pattern, const QHash<QChar, QChar>& letters) {
  if (!pattern) return;
  icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return;
  QString out;
  qsizetype copied = 0;
  while (matcher->find(status) && U_SUCCESS(status)) {
    int32_t start = matcher->start(status);
    int32_t end = matcher->end(status);
    int32_t letterAt = matcher->start(1, status);
    if (U_FAILURE(status) || start < copied || end > text.size() || letterAt < 0) break;
    auto found = letters.constFind(text[letterAt]);
    if (found == letters.constEnd()) continue;
    if (out.isEmpty()) out.reserve(text.size());
    out.append(QStringView(text).mid(copied, start - copied));
    out.append(*found);
    copied = end;
  }
  if (copied == 0) return;
  out.append(QStringView(text).mid(copied));
  text = std::move(out);
}

void accentPass(QString& text) {
  const Passes& built = passes();
  const std::vector<Accent>& accents = accentTable();
  for (size_t a = 0; a < accents.size(); ++a) {
    // Every pattern starts with the backslash and the accent character.
    if (!text.contains(built.prefixes[a])) continue;
    for (size_t form = 0; form < 3; ++form) composeAccent(text, built.patterns[a * 3 + form].get(), accents[a].letters);
  }
}

bool isBrace(char32_t c) { return c == u'{' || c == u'}'; }

// «{}» goes first; then «{c}» around one non-brace code point becomes «c» until none is left.
// Built as a stack: a new match can only close right after the character just unwrapped, so
// looking back from each appended "}" finds every one in a single pass.
void bracePass(QString& text) {
  text.replace(u"{}"_qs, QString());
  if (!text.contains(u'{')) return;
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    out.append(c);
    if (c != u'}') continue;
    qsizetype n = out.size();
    // «{x}», where a lone surrogate counts as a code point too, or «{» and a surrogate pair and «}».
    if (n >= 3 && out[n - 3] == u'{' && !isBrace(out[n - 2].unicode())) {
      QChar inner = out[n - 2];
      out.chop(3);
      out.append(inner);
    } else if (n >= 4 && out[n - 4] == u'{' && out[n - 3].isHighSurrogate() && out[n - 2].isLowSurrogate()) {
      QChar high = out[n - 3], low = out[n - 2];
      out.chop(4);
      out.append(high);
      out.append(low);
    }
  }
  text = std::move(out);
}

const QHash<QString, QString>& reverseTable() {
  static QHash<QString, QString> table;
  static std::once_flag once;
  std::call_once(once, [] {
    const QString unbraced = u"'`^\"~"_qs;
    for (const Accent& accent : accentTable()) {
      for (auto it = accent.letters.constBegin(); it != accent.letters.constEnd(); ++it) {
        QString base(it.key());
        QString command = u'\\' + QString(accent.mark) + (unbraced.contains(accent.mark) ? base : u'{' + base + u'}');
        table.insert(QString(it.value()), command);
      }
    }
    static const std::pair<char16_t, const char*> fixed[] = {
        {u'&', "\\&"}, {u'%', "\\%"}, {u'$', "\\$"}, {u'#', "\\#"}, {u'_', "\\_"},
        {0x00DF, "\\ss"}, {0x00E6, "\\ae"}, {0x00C6, "\\AE"}, {0x0153, "\\oe"}, {0x0152, "\\OE"},
        {0x00F8, "\\o"}, {0x00D8, "\\O"}, {0x0142, "\\l"}, {0x0141, "\\L"},
    };
    for (const auto& [character, command] : fixed) table.insert(QString(QChar(character)), QString::fromLatin1(command));
    for (const auto& [key, value] : greekTable())
      if (value.size() == 1) table.insert(value, key);
  });
  return table;
}

}  // namespace

QString LaTeXConverter::convert(const QString& input) {
  QString text = input;
  const Passes& built = passes();
  // Keys of the Greek, math and text tables and every accent pattern start with a backslash, and
  // no value brings one in before the text pass: text without one needs the ligatures only.
  if (text.contains(u'\\')) {
    replaceCommands(text, built.greek);
    accentPass(text);
    replaceCommands(text, built.math);
    replaceCommands(text, built.text);
  } else if (text.contains(u'-') || text.contains(u'`') || text.contains(u'\'')) {
    replaceAll(text, built.ligatures);
  }
  bracePass(text);
  return text;
}

QString LaTeXConverter::toLaTeX(const QString& text) {
  const QHash<QString, QString>& table = reverseTable();
  QString out;
  out.reserve(text.size());
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype next = finder.toNextBoundary();
    if (next <= at) next = text.size();
    QString character = text.mid(at, next - at);
    auto found = table.constFind(character);
    out.append(found == table.constEnd() ? character : *found);
    at = next;
  }
  return out;
}

LaTeXConverter::TableSizes LaTeXConverter::tableSizes() {
  TableSizes sizes;
  sizes.greek = int(greekTable().size());
  sizes.accents = int(accentTable().size());
  for (const Accent& accent : accentTable()) sizes.accentPairs += int(accent.letters.size());
  sizes.math = int(mathTable().size());
  sizes.text = int(textTable().size());
  sizes.reverse = int(reverseTable().size());
  return sizes;
}
