/*
 * Turns JSON text into entries along one of two paths. read() first tries a hand-written scanner
 * and, if that gives nothing, starts again from the beginning with Qt's parser. The scanner moves
 * a single index over the UTF-16 units; its helpers either consume exactly what they expect or
 * fail, and a required piece that fails ends the whole read. The general path builds a document
 * tree and checks the type of each member it needs. Neither path returns a partial list: one bad
 * entry makes the whole result absent.
 */
#include "core/bibliography/bib_bridge_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <vector>

namespace BibBridgeJson {

namespace {

// A JSON number that is a whole number within qint64; absent otherwise.
std::optional<qint64> jsonWholeNumber(const QJsonValue& value) {
  // A missing member arrives here as an undefined value, which is no double, so it is refused like
  // a wrong type.
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // The limit lies below 2^53 (about 9.007e15), where a double still holds each whole number
  // exactly, so the cast loses nothing: 12.0 gives 12, 12.5 is refused.
  if (std::floor(number) != number || std::fabs(number) > 9.0e15) return std::nullopt;
  return qint64(number);
}

std::optional<QString> jsonRequiredString(const QJsonObject& object, const char* name) {
  const QJsonValue value = object.value(QLatin1String(name));
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

// Reads the bridge's layout front to back with no backtracking; any surprise ends it.
class CompactReader {
 public:
  // Keeps only a pointer into the text, so the text must outlive the reader. The index is never
  // reset: one reader serves one call of entries().
  explicit CompactReader(QStringView json) : units_(json.utf16()), size_(json.size()) {}

  // The empty array is tested before the loop. Inside the loop a comma must be followed by another
  // entry, so a trailing comma, as in [{...},], fails at the next literal. The fields array works
  // the same way.
  std::optional<QList<Entry>> entries() {
    if (!take(u'[')) return std::nullopt;
    QList<Entry> list;
    if (!take(u']')) {
      do {
        Entry entry;
        if (!literal(u"{\"key\":") || !string(entry.key, false) || !literal(u",\"kind\":") ||
            !string(entry.kind, true) || !literal(u",\"start\":") || !number(entry.start) || !literal(u",\"len\":") ||
            !number(entry.len) || !literal(u",\"fields\":["))
          return std::nullopt;
        if (!take(u']')) {
          do {
            Field field;
            if (!literal(u"{\"name\":") || !string(field.name, true) || !literal(u",\"raw\":") ||
                !string(field.raw, false) || !take(u'}'))
              return std::nullopt;
            entry.fields.append(std::move(field));
          } while (take(u','));
          if (!take(u']')) return std::nullopt;
        }
        if (!take(u'}')) return std::nullopt;
        list.append(std::move(entry));
      } while (take(u','));
      if (!take(u']')) return std::nullopt;
    }
    // Anything after the closing bracket, even a line feed, refuses the text.
    if (at_ != size_) return std::nullopt;
    return list;
  }

 private:
  // Leaves the index alone on a mismatch, which lets callers use it to probe for an optional comma
  // or an early closing bracket.
  bool take(char16_t c) {
    if (at_ >= size_ || units_[at_] != c) return false;
    ++at_;
    return true;
  }

  // Moves the index only after the whole text has matched; the length test comes first so that the
  // comparison stays inside the buffer.
  bool literal(std::u16string_view text) {
    if (size_ - at_ < qsizetype(text.size())) return false;
    for (size_t k = 0; k < text.size(); ++k)
      if (units_[at_ + qsizetype(k)] != text[k]) return false;
    at_ += qsizetype(text.size());
    return true;
  }

  static int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  // Escapes the bridge writes are decoded; a \u of NUL or a surrogate, a raw control unit or a
  // lone surrogate is left to the general reader.
  bool string(QString& out, bool shareRepeats) {
    // Works in two passes: the first finds the closing quote and checks the raw units, the second
    // decodes and runs only if a backslash was seen. The second pass appends, so `out` must come
    // in empty.
    if (!take(u'"')) return false;
    const qsizetype begin = at_;
    bool escaped = false;
    while (at_ < size_) {
      const char16_t c = units_[at_];
      if (c == u'"') break;
      if (c < 0x20) return false;
      if (c == u'\\') {
        escaped = true;
        // Steps over the escaped unit too, so that \" does not end the string. A backslash as the
        // last unit puts the index past the end, which the test after the loop catches.
        at_ += 2;
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        if (c > 0xDBFF || at_ + 1 >= size_ || units_[at_ + 1] < 0xDC00 || units_[at_ + 1] > 0xDFFF) return false;
        at_ += 2;
        continue;
      }
      ++at_;
    }
    if (at_ >= size_) return false;
    // `end` is the closing quote's place and the index moves past it, ready for the next literal.
    const qsizetype end = at_++;
    const QStringView view(units_ + begin, end - begin);
    if (!escaped) {
      out = shareRepeats ? shared(view) : view.toString();
      return true;
    }
    // An escape never decodes to more units than it takes up, so this one reservation is enough.
    out.reserve(view.size());
    for (qsizetype k = 0; k < view.size(); ++k) {
      // The plain run up to the next escape in one piece.
      const qsizetype run = k;
      while (k < view.size() && view[k] != u'\\') ++k;
      out += view.sliced(run, k - run);
      if (k >= view.size()) break;
      if (++k >= view.size()) return false;
      switch (view[k].unicode()) {
        case u'"':
          out += QLatin1Char('"');
          break;
        case u'\\':
          out += QLatin1Char('\\');
          break;
        case u'/':
          out += QLatin1Char('/');
          break;
        case u'b':
          out += QLatin1Char('\b');
          break;
        case u'f':
          out += QLatin1Char('\f');
          break;
        case u'n':
          out += QLatin1Char('\n');
          break;
        case u'r':
          out += QLatin1Char('\r');
          break;
        case u't':
          out += QLatin1Char('\t');
          break;
        case u'u': {
          if (view.size() - k < 5) return false;
          int value = 0;
          for (int d = 1; d <= 4; ++d) {
            const int digit = hexDigit(view[k + d].unicode());
            if (digit < 0) return false;
            value = value * 16 + digit;
          }
          if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
          out += QChar(char16_t(value));
          // Stops on the last digit; the loop's own step then moves past it.
          k += 4;
          break;
        }
        default:
          return false;
      }
    }
    return true;
  }

  // Field names and entry kinds repeat across a file: one string each, implicitly shared.
  QString shared(QStringView view) {
    // The length limit and the cap of 32 known strings keep the linear search short. Once the list
    // is full, a new string is still returned but not remembered.
    if (view.size() > 32) return view.toString();
    for (const QString& known : known_)
      if (known == view) return known;
    QString made = view.toString();
    if (known_.size() < 32) known_.push_back(made);
    return made;
  }

  // Takes digits only, so -5 fails here for want of a digit, and 1.5 stops after the 1 and fails
  // at the next literal. A lone 0 is accepted, 007 is not. Fifteen digits stay below the general
  // reader's limit, so both readers agree on what is accepted here.
  bool number(qint64& out) {
    const qsizetype begin = at_;
    qint64 value = 0;
    while (at_ < size_ && units_[at_] >= u'0' && units_[at_] <= u'9') value = value * 10 + (units_[at_++] - u'0');
    const qsizetype digits = at_ - begin;
    // Leading zeros are not JSON; beyond 15 digits the general reader's doubles decide.
    if (digits == 0 || digits > 15 || (digits > 1 && units_[begin] == u'0')) return false;
    out = value;
    return true;
  }

  const char16_t* units_;
  qsizetype size_;
  qsizetype at_ = 0;
  std::vector<QString> known_;
};

}  // namespace

std::optional<QList<Entry>> readGeneral(const QString& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  const QJsonArray array = document.array();
  QList<Entry> entries;
  entries.reserve(array.size());
  for (const QJsonValue& entryValue : array) {
    if (!entryValue.isObject()) return std::nullopt;
    const QJsonObject object = entryValue.toObject();
    const std::optional<QString> key = jsonRequiredString(object, "key");
    const std::optional<QString> kind = jsonRequiredString(object, "kind");
    const std::optional<qint64> start = jsonWholeNumber(object.value(QLatin1String("start")));
    const std::optional<qint64> len = jsonWholeNumber(object.value(QLatin1String("len")));
    const QJsonValue fieldsValue = object.value(QLatin1String("fields"));
    // One missing or mistyped member refuses the whole text, not just this entry.
    if (!key || !kind || !start || !len || !fieldsValue.isArray()) return std::nullopt;
    Entry entry{*key, *kind, *start, *len, {}};
    const QJsonArray fieldArray = fieldsValue.toArray();
    entry.fields.reserve(fieldArray.size());
    for (const QJsonValue& fieldValue : fieldArray) {
      if (!fieldValue.isObject()) return std::nullopt;
      const QJsonObject field = fieldValue.toObject();
      const std::optional<QString> name = jsonRequiredString(field, "name");
      const std::optional<QString> raw = jsonRequiredString(field, "raw");
      if (!name || !raw) return std::nullopt;
      entry.fields.append(Field{*name, *raw});
    }
    entries.append(std::move(entry));
  }
  return entries;
}

std::optional<QList<Entry>> readCompact(QStringView json) { return CompactReader(json).entries(); }

// A refusal by the fast reader is no error in itself, only the cost of a second parse; malformed
// JSON is finally turned down by the general reader.
std::optional<QList<Entry>> read(const QString& json) {
  if (std::optional<QList<Entry>> entries = readCompact(json)) return entries;
  return readGeneral(json);
}

}  // namespace BibBridgeJson
