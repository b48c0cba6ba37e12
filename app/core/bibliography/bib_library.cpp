/*
 * Turns bibliography text into records and records back into text. Records come either from the
 * bridge's JSON, checked against the text, or from a scan that looks for @ and matches delimiters;
 * both routes build their fields through parsedField(), which gives each a fresh id, its raw text
 * and its value without delimiters. A record also carries its range in UTF-16 units and a copy of
 * its source. When an entry is written, a field's edited flag decides between the raw text and the
 * value. Parsing and writing share no state but the counter behind the field ids.
 */
#include "core/bibliography/bib_library.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <atomic>
#include <vector>

#include "bibtexkit/latex_converter.h"
#include "core/bibliography/bib_bridge_json.h"
#include "core/compile/runel_bridge.h"

// With duplicate fields the first one wins, and case is ignored: "author" finds "Author". The
// result is the value without its outer delimiters, not the raw text.
std::optional<QString> BibRecord::fieldValue(const QString& name) const {
  for (const BibField& field : fields)
    if (field.name.compare(name, Qt::CaseInsensitive) == 0) return field.value;
  return std::nullopt;
}

namespace BibLibrary {

QUuid newFieldID() {
  // A random base drawn once and a counter: unique like fresh random ids, at a fraction of the
  // cost (a big file parses tens of thousands of fields).
  static const QUuid base = QUuid::createUuid();
  static std::atomic<quint64> counter{0};
  // The atomic step gives each caller its own number, even when several threads parse at once.
  const quint64 n = ++counter;
  QUuid id = base;
  // XOR with a fixed base maps different numbers to different ids. The counter is spread over
  // three parts: for n = 2^32 + 5 the first part is changed by 5 and the second by 1.
  id.data1 ^= quint32(n);
  id.data2 ^= quint16(n >> 32);
  id.data3 ^= quint16(n >> 48);
  return id;
}

namespace {

bool isAscii(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The grapheme clusters of an entry body: the body reads its delimiters as whole characters, so a
// comma carrying a combining mark is no comma.
struct BodyClusters {
  // A reference, not a copy: the body must outlive this object.
  const QString& text;
  std::vector<qsizetype> starts;  // one per cluster, then the text's end

  explicit BodyClusters(const QString& body) : text(body) {
    starts.reserve(size_t(body.size()) + 1);
    if (isAscii(body)) {
      // Every ASCII unit is a cluster of its own, but a carriage return before a line feed.
      for (qsizetype i = 0; i < body.size(); ++i)
        if (i == 0 || body[i] != u'\n' || body[i - 1] != u'\r') starts.push_back(i);
      // The closing sentinel gives the last cluster an end. The ASCII text "a,\r\nb" yields 0, 1,
      // 2, 4, 5, which is four clusters.
      starts.push_back(body.size());
      return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, body);
    // The finder begins at 0 and reports only the boundaries after it, so the first start is added
    // by hand; it returns -1 when there are no more.
    starts.push_back(0);
    while (finder.toNextBoundary() > 0) starts.push_back(finder.position());
    if (starts.back() != body.size()) starts.push_back(body.size());
  }
  qsizetype count() const { return qsizetype(starts.size()) - 1; }
  // Reads the start after `i`, so `i` must be below count(); callers test that first.
  bool is(qsizetype i, char16_t c) const { return starts[i + 1] - starts[i] == 1 && text[starts[i]] == c; }
  // A carriage return with its line feed is one cluster of two units, so it needs a case of its
  // own to count as space.
  bool isSpace(qsizetype i) const {
    const qsizetype length = starts[i + 1] - starts[i];
    if (length == 1) return text[starts[i]].isSpace();
    return length == 2 && text[starts[i]] == u'\r' && text[starts[i] + 1] == u'\n';
  }
};

qsizetype clusterCount(const QString& text) {
  // Counts a carriage return with its line feed once, as BodyClusters does: "a\r\nb" has four
  // units but three clusters.
  if (isAscii(text)) return text.size() - text.count(QLatin1String("\r\n"));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

QString trimmedOfBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return text.mid(begin, end - begin);
}

// The raw text is kept beside the value so that a field nobody edits can be written back with its
// own delimiters.
BibField parsedField(const QString& name, const QString& raw) {
  return BibField{newFieldID(), name, stripDelimiters(raw), raw, false};
}

}  // namespace

std::optional<QList<BibRecord>> parse(const QString& text) {
  const std::optional<QString> json = RunelBridge::bibParse(text);
  if (!json) return std::nullopt;
  return decodeBridgeRecords(*json, text);
}

std::optional<QList<BibRecord>> decodeBridgeRecords(const QString& json, const QString& text) {
  std::optional<QList<BibBridgeJson::Entry>> entries = BibBridgeJson::read(json);
  if (!entries) return std::nullopt;
  const qint64 length = text.size();
  QList<BibRecord> records;
  records.reserve(entries->size());
  // The end of the last entry kept; a dropped entry does not move it. In a text of 100 units,
  // (0,40) is kept, (30,20) overlaps it, (50,60) runs past the end, and (40,60) fits exactly and
  // is kept.
  qint64 keptEnd = 0;
  // Kinds repeat: lower-case each distinct one once.
  QString lastKind, lastLowerKind;
  for (BibBridgeJson::Entry& entry : *entries) {
    QList<BibField> fields;
    fields.reserve(entry.fields.size());
    for (const BibBridgeJson::Field& field : entry.fields) fields.append(parsedField(field.name, field.raw));
    // Ranges that cannot be the text's own (outside it, overlapping the previous entry, or
    // holding more key or fields than the entry has units) are not shown.
    const qint64 start = entry.start, len = entry.len;
    // The end is tested as length - len because start + len could overflow on large numbers from
    // the JSON; `len` is known not to be negative by then.
    if (start < 0 || len < 0 || start > length - len || start < keptEnd) continue;
    if (entry.key.size() > len || fields.size() > len) continue;
    keptEnd = start + len;
    if (entry.kind != lastKind) {
      lastKind = entry.kind;
      lastLowerKind = entry.kind.toLower();
    }
    records.append(
        BibRecord{{start, len}, lastLowerKind, std::move(entry.key), std::move(fields), text.mid(start, len)});
  }
  return records;
}

// Jumps from one @ to the next and past each closed block as a whole, so an @ inside an entry's
// value starts no new entry.
QList<BibRecord> parseFallback(const QString& text) {
  QList<BibRecord> records;
  const QChar* units = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (units[i] != u'@') {
      ++i;
      continue;
    }
    const qsizetype at = i;
    qsizetype typeEnd = at + 1;
    while (typeEnd < n && units[typeEnd].isLetter()) ++typeEnd;  // a surrogate half is no letter
    qsizetype k = typeEnd;
    while (k < n && (units[k] == u' ' || units[k] == u'\t' || units[k] == u'\n' || units[k] == u'\r')) ++k;
    if (k >= n || (units[k] != u'{' && units[k] != u'(')) {
      // No delimiter follows, so the scan resumes right after the letters and not after the white
      // space: in "@see @book{k}" the second @ is still found.
      i = typeEnd;
      continue;
    }
    const bool braced = units[k] == u'{';
    // Counting starts on the opening delimiter itself, which brings its count to 1. In "@book(k, t
    // = {a (b) c})" the inner pair takes the parentheses to 2 and back to 1, and only the last one
    // closes the entry. In a braced entry parentheses are ignored.
    int braces = 0, parens = 0;
    qsizetype closer = -1;
    for (qsizetype m = k; m < n; ++m) {
      const QChar c = units[m];
      if (c == u'{') {
        ++braces;
      } else if (c == u'}') {
        if (--braces == 0 && braced) {
          closer = m;
          break;
        }
      } else if (!braced && c == u'(') {
        ++parens;
      } else if (!braced && c == u')') {
        if (--parens == 0 && braces == 0) {
          closer = m;
          break;
        }
      }
    }
    if (closer < 0) break;  // never closed: it and everything after it give nothing
    const QString type = text.mid(at + 1, typeEnd - at - 1).toLower();
    // These blocks, and one without a type, give no record but are still skipped to their closer.
    if (!type.isEmpty() && type != QLatin1String("comment") && type != QLatin1String("string") &&
        type != QLatin1String("preamble")) {
      EntryBody body = parseFields(text.mid(k + 1, closer - k - 1));
      // The range includes both the @ and the closer, hence the +1: "@misc{a}" at 0 has its closer
      // at 7 and length 8.
      records.append(BibRecord{{at, closer + 1 - at}, type, body.key, std::move(body.fields), text.mid(at, closer + 1 - at)});
    }
    i = closer + 1;
  }
  return records;
}

QList<BibRecord> parseRecords(const QString& text) {
  // An empty list from the bridge is returned as it is; only an absent one starts the scanner.
  if (std::optional<QList<BibRecord>> records = parse(text)) return *std::move(records);
  return parseFallback(text);
}

EntryBody parseFields(const QString& body) {
  const BodyClusters chars(body);
  const qsizetype n = chars.count();
  qsizetype pos = 0;
  while (pos < n && !chars.is(pos, u',')) ++pos;
  // Without a comma the whole body is the key and there are no fields.
  if (pos == n) return EntryBody{body.trimmed(), {}};
  EntryBody result{body.left(chars.starts[pos]).trimmed(), {}};
  ++pos;
  const auto skipSpace = [&] {
    while (pos < n && chars.isSpace(pos)) ++pos;
  };
  while (pos < n) {
    skipSpace();
    if (pos >= n) break;
    const qsizetype nameStart = pos;
    while (pos < n && !chars.is(pos, u'=') && !chars.isSpace(pos) && !chars.is(pos, u',')) ++pos;
    // A last name with nothing after it is dropped.
    if (pos >= n) break;
    const QString name = body.mid(chars.starts[nameStart], chars.starts[pos] - chars.starts[nameStart]);
    skipSpace();
    if (pos >= n) break;
    // White space ended the name and no equals sign follows, or a comma came first. The piece is
    // skipped through its comma, which also moves the scan on when the name is empty, as in ",,".
    if (!chars.is(pos, u'=')) {
      while (pos < n && !chars.is(pos, u',')) ++pos;
      ++pos;
      continue;
    }
    ++pos;
    skipSpace();
    const qsizetype valueStart = pos < n ? chars.starts[pos] : body.size();
    // Stays at the body's end for a last value that has no comma after it.
    qsizetype valueEnd = body.size();
    int depth = 0;
    bool inQuotes = false;
    // Only a comma outside braces and quotes ends the value: in "title = {A, B}, year = 2001" the
    // first comma is at depth 1 and the second at 0. Quote marks count only at depth 0, and braces
    // inside quotes are not counted.
    for (; pos < n; ++pos) {
      if (!inQuotes && chars.is(pos, u'{')) {
        ++depth;
      } else if (!inQuotes && chars.is(pos, u'}')) {
        --depth;
      } else if (depth == 0 && chars.is(pos, u'"')) {
        inQuotes = !inQuotes;
      } else if (depth == 0 && !inQuotes && chars.is(pos, u',')) {
        valueEnd = chars.starts[pos];
        ++pos;
        break;
      }
    }
    const QString value = body.mid(valueStart, valueEnd - valueStart).trimmed();
    // The raw value is tested, so "note = ," gives no field while "note = {}" gives one with an
    // empty value.
    if (!name.isEmpty() && !value.isEmpty()) result.fields.append(parsedField(name, value));
  }
  return result;
}

QString stripDelimiters(const QString& raw) {
  // Removes one layer only: {{A}} becomes {A}. The length test leaves a lone quote mark, which is
  // both first and last unit, as it is, and keeps front() and back() off an empty string.
  if (raw.size() >= 2 && ((raw.front() == u'{' && raw.back() == u'}') || (raw.front() == u'"' && raw.back() == u'"')))
    return raw.mid(1, raw.size() - 2);
  return raw;
}

QString displayValue(const QString& value) {
  QString text = LaTeXConverter::convert(value);
  // Braces go only after the conversion, because they mark the arguments of LaTeX commands.
  text.remove(QLatin1Char('{'));
  text.remove(QLatin1Char('}'));
  return text.simplified();
}

std::optional<QString> formatAuthors(const BibRecord& record) {
  std::optional<QString> names = record.fieldValue(QStringLiteral("author"));
  // Editors stand in only when there is no author field at all; an author field with an empty
  // value still counts and gives an empty string.
  if (!names) names = record.fieldValue(QStringLiteral("editor"));
  if (!names) return std::nullopt;
  QStringList surnames;
  // displayValue() has already turned line breaks into single spaces, so names spread over several
  // lines split here too. "Doe, Jane and John Smith" gives "Doe, Smith": the part before a comma,
  // else the last word.
  for (const QString& name : displayValue(*names).split(QStringLiteral(" and "))) {
    if (const qsizetype comma = name.indexOf(QLatin1Char(',')); comma >= 0) {
      surnames << trimmedOfBlanks(name.left(comma));
      continue;
    }
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    surnames << (words.isEmpty() ? name : words.last());
  }
  return surnames.join(QStringLiteral(", "));
}

const QStringList& entryTypes() {
  static const QStringList types{
      QStringLiteral("article"),     QStringLiteral("book"),          QStringLiteral("inproceedings"),
      QStringLiteral("incollection"), QStringLiteral("inbook"),       QStringLiteral("proceedings"),
      QStringLiteral("phdthesis"),   QStringLiteral("mastersthesis"), QStringLiteral("techreport"),
      QStringLiteral("manual"),      QStringLiteral("booklet"),       QStringLiteral("unpublished"),
      QStringLiteral("misc"),        QStringLiteral("conference"),    QStringLiteral("online")};
  return types;
}

// Compares exactly, so the type must be in lower case, as the parsers deliver it. Types not named
// here, "misc" among them, get the last list.
QStringList requiredFields(const QString& type) {
  const auto is = [&](const char* name) { return type == QLatin1String(name); };
  if (is("article")) return {"author", "title", "journal", "year"};
  if (is("book")) return {"author", "title", "publisher", "year"};
  if (is("inproceedings") || is("conference")) return {"author", "title", "booktitle", "year"};
  if (is("incollection")) return {"author", "title", "booktitle", "publisher", "year"};
  if (is("inbook")) return {"author", "title", "chapter", "publisher", "year"};
  if (is("proceedings")) return {"title", "year"};
  if (is("phdthesis") || is("mastersthesis")) return {"author", "title", "school", "year"};
  if (is("techreport")) return {"author", "title", "institution", "year"};
  if (is("manual") || is("booklet")) return {"title"};
  if (is("unpublished")) return {"author", "title", "note"};
  if (is("online")) return {"author", "title", "url", "urldate"};
  return {"author", "title", "year"};
}

// May repeat a required name, such as "url" for "online" or "chapter" for "inbook", so a caller
// that joins the two lists has to expect duplicates.
QStringList suggestedFields(const QString& type) {
  const auto is = [&](const char* name) { return type == QLatin1String(name); };
  QStringList fields;
  if (is("article"))
    fields = {"volume", "number", "pages", "publisher", "issn"};
  else if (is("book"))
    fields = {"editor", "volume", "series", "address", "edition", "isbn"};
  else if (is("inproceedings") || is("conference"))
    fields = {"editor", "pages", "organization", "publisher", "address", "series"};
  else if (is("incollection") || is("inbook"))
    fields = {"editor", "pages", "chapter", "series", "address", "edition"};
  else if (is("phdthesis") || is("mastersthesis"))
    fields = {"address", "type"};
  else if (is("techreport"))
    fields = {"number", "address", "type"};
  else if (is("online"))
    fields = {"organization", "year"};
  else
    fields = {"howpublished", "organization", "address", "editor", "pages"};
  fields << "doi" << "url" << "note" << "abstract" << "keywords" << "month";
  return fields;
}

QString serialize(const QString& type, const QString& key, const QList<BibField>& fields) {
  qsizetype width = 0;
  std::vector<qsizetype> nameWidths;
  nameWidths.reserve(fields.size());
  for (const BibField& field : fields) {
    // Widths are counted in clusters, not units, so a name with combining marks still lines up.
    // Beside "author", "year" gets two spaces of padding.
    nameWidths.push_back(clusterCount(field.name));
    width = std::max(width, nameWidths.back());
  }
  QString text = QLatin1Char('@') + type + QLatin1Char('{') + key + QStringLiteral(",\n");
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const BibField& field = fields[i];
    QString value = field.rawValue;
    if (field.edited) {
      value = field.value.trimmed();
      // An edited 2001 is written bare, 12a becomes {12a} and an empty value {}. An unedited value
      // skips this, so a bare word such as jan stays unbraced.
      const bool digits = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return c >= u'0' && c <= u'9';
      });
      if (!digits) value = QLatin1Char('{') + value + QLatin1Char('}');
    }
    // The last field gets a comma too; parseFields() accepts that, as only white space follows it.
    text += QStringLiteral("  ") + field.name + QString(width - nameWidths[size_t(i)], QLatin1Char(' ')) +
            QStringLiteral(" = ") + value + QStringLiteral(",\n");
  }
  return text + QLatin1Char('}');
}

QString appendEntry(const QString& text, const QString& file) {
  // A line feed after a carriage return is one character with it, never a line feed of its own.
  const auto endsWithLineFeed = [](const QString& s) {
    return s.endsWith(QLatin1Char('\n')) && !s.endsWith(QLatin1String("\r\n"));
  };
  QString joined = file;
  while (joined.endsWith(QLatin1String("\n\n")) && !joined.endsWith(QLatin1String("\r\n\n"))) joined.chop(1);
  if (!joined.isEmpty()) {
    if (!endsWithLineFeed(joined)) joined += QLatin1Char('\n');
    joined += QLatin1Char('\n');
  }
  return joined + text + QLatin1Char('\n');
}

}  // namespace BibLibrary
