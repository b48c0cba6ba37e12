/*
 * Answers every question about a record from two sources: a constant table with one row per plain
 * entry type, and the entry's own field map. Nothing derived is stored, so authors, year, URL and
 * missing fields are worked out again from the map on each call and follow a change made through
 * `set`. Equality, hashing and ordering are built on those same accessors and must be changed
 * together. JSON goes out through `toJson` and comes back through the public constructor, after
 * which the stored id replaces the fresh one.
 */
#include "bibtexkit/bibtex_entry.h"

#include <QHashFunctions>
#include <QJsonValue>

#include "bibtexkit/doi_detector.h"

#include <array>
#include <limits>

namespace {

// Pointers to literals, so the table needs no construction at run time. The two field lists are
// names parted by blanks, which `nameSet` splits on demand, and must be lower case to match the
// names they are compared with.
struct TypeFacts {
  const char* name;
  const char* description;
  const char* symbol;
  const char* required;
  const char* optional;
};

// In the order of the plain cases.
constexpr std::array<TypeFacts, 17> typeFacts{{
    {"article", "Journal article", "doc.text", "author title journal year",
     "volume number pages month doi url note abstract keywords"},
    {"book", "Book", "book", "author title publisher year",
     "volume number series address edition month doi url note abstract keywords editor"},
    {"booklet", "Booklet", "doc", "title", "author howpublished address month year note"},
    {"inbook", "Book section", "book", "author title chapter publisher year",
     "volume number series type address edition month pages note"},
    {"incollection", "Book chapter", "books.vertical", "author title booktitle publisher year",
     "editor volume number series type chapter pages address edition month note"},
    {"inproceedings", "Conference paper", "person.3", "author title booktitle year",
     "editor volume number series pages address month organization publisher note"},
    {"conference", "Conference paper", "person.3", "author title booktitle year",
     "editor volume number series pages address month organization publisher note"},
    {"manual", "Manual", "wrench.and.screwdriver", "title", "author organization address edition month year note"},
    {"mastersthesis", "Master's thesis", "graduationcap", "author title school year", "type address month note"},
    {"phdthesis", "PhD thesis", "graduationcap", "author title school year", "type address month note"},
    {"proceedings", "Proceedings", "person.3", "title year",
     "editor volume number series address month organization publisher note"},
    {"techreport", "Technical report", "doc.badge.gearshape", "author title institution year",
     "type number address month note"},
    {"unpublished", "Unpublished", "doc.badge.clock", "author title note", "month year"},
    {"misc", "Miscellaneous", "doc.questionmark", "", "author title howpublished month year note url"},
    {"online", "Online resource", "globe", "", "author title url urldate year month note"},
    {"software", "Software", "chevron.left.forwardslash.chevron.right", "", "author title url version year month note"},
    {"dataset", "Dataset", "tablecells", "", "author title url year publisher version note"},
}};

// Must not be called for `custom`: that case is 0, and 0 - 1 wraps to the largest size_t. The
// callers test `isCustom` first. `article` is 1 and reads row 0, `dataset` is 17 and reads row 16.
const TypeFacts& factsOf(BibTeXEntryType::Case plain) { return typeFacts[size_t(plain) - 1]; }

// Without SkipEmptyParts an empty list would split into one empty name, and a type that requires
// nothing would then require a nameless field.
QSet<QString> nameSet(const char* names) {
  QSet<QString> set;
  for (const QString& name : QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts)) set.insert(name);
  return set;
}

// Whitespace other than line breaks, as author and keyword pieces are trimmed.
bool isBlankNotBreak(QChar c) {
  if (c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028) || c == QChar(0x2029)) return false;
  if (c == u'\v' || c == u'\f') return false;
  // The tab is a control character by category, so it needs its own test. Separator_Space also
  // takes in the no-break space.
  return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A text of blanks alone moves `from` up to `to`, which leaves the second loop nothing to do and
// gives an empty string.
QString trimBlanks(QStringView text) {
  qsizetype from = 0, to = text.size();
  while (from < to && isBlankNotBreak(text[from])) ++from;
  while (to > from && isBlankNotBreak(text[to - 1])) --to;
  return text.mid(from, to - from).toString();
}

// Pieces that trim to nothing are dropped, so doubled or trailing separators leave no empty author
// or keyword.
QStringList trimmedPieces(const QStringList& pieces) {
  QStringList out;
  for (const QString& piece : pieces) {
    QString trimmed = trimBlanks(piece);
    if (!trimmed.isEmpty()) out.append(trimmed);
  }
  return out;
}

}  // namespace

BibTeXEntryType::BibTeXEntryType(Case plain) : m_case(plain) {}

// The loop index is one less than the case, hence `i + 1`. A match leaves `m_custom` empty, as the
// table supplies the name. Without a match the text keeps its letter case: "ARTICLE" becomes the
// plain case and later reads "article", while "Patent" stays "Patent".
BibTeXEntryType::BibTeXEntryType(const QString& rawValue) : m_case(Case::custom) {
  QString lower = rawValue.toLower();
  for (size_t i = 0; i < typeFacts.size(); ++i) {
    if (lower == QLatin1String(typeFacts[i].name)) {
      m_case = Case(i + 1);
      return;
    }
  }
  m_custom = rawValue;
}

// The table is not consulted, so `custom("article")` differs from the plain article although both
// have the same raw value. A trip through JSON, which stores just the raw value, turns it into the
// plain case.
BibTeXEntryType BibTeXEntryType::custom(const QString& name) {
  BibTeXEntryType type(Case::custom);
  type.m_custom = name;
  return type;
}

QString BibTeXEntryType::rawValue() const {
  return isCustom() ? m_custom : QString::fromLatin1(factsOf(m_case).name);
}

// A custom type requires nothing, which makes its entries valid whatever fields they hold.
QSet<QString> BibTeXEntryType::requiredFields() const {
  return isCustom() ? QSet<QString>() : nameSet(factsOf(m_case).required);
}

QSet<QString> BibTeXEntryType::optionalFields() const {
  return isCustom() ? QSet<QString>() : nameSet(factsOf(m_case).optional);
}

QString BibTeXEntryType::localizedDescription() const {
  if (!isCustom()) return QString::fromLatin1(factsOf(m_case).description);
  // Every word's first letter upper case, the others lower case.
  QString out = m_custom.toLower();
  // "my-tool v2" gives "My-Tool V2": the hyphen and the space each start a new word. A digit
  // counts as a word's first character, so "3d model" gives "3d Model".
  bool wordStart = true;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i].isLetterOrNumber()) {
      if (wordStart) out[i] = out[i].toUpper();
      wordStart = false;
    } else {
      // Mathematical and currency signs are not punctuation here, so "a+b" gives "A+b".
      wordStart = out[i].isSpace() || out[i].isPunct();
    }
  }
  return out;
}

QString BibTeXEntryType::symbolName() const {
  return isCustom() ? QStringLiteral("doc") : QString::fromLatin1(factsOf(m_case).symbol);
}

QList<BibTeXEntryType> BibTeXEntryType::allStandardTypes() {
  QList<BibTeXEntryType> types;
  for (size_t i = 1; i <= typeFacts.size(); ++i) types.append(BibTeXEntryType(Case(i)));
  return types;
}

// Plain cases hash as 0 to 16 and custom types as 17 with their name, which keeps the hash in step
// with equality: the name counts for custom types alone.
size_t qHash(const BibTeXEntryType& type, size_t seed) {
  if (!type.isCustom()) return qHashMulti(seed, int(type.kind()) - 1);
  return qHashMulti(seed, 17, type.rawValue());
}

// Each construction draws a new random id, whereas copying an entry keeps the old one.
BibTeXEntry::BibTeXEntry(BibTeXEntryType type, QString citationKey, QMap<QString, QString> fields,
                         std::optional<QString> rawBibTeX)
    : m_id(QUuid::createUuid()),
      m_type(std::move(type)),
      m_citationKey(std::move(citationKey)),
      m_fields(std::move(fields)),
      m_rawBibTeX(std::move(rawBibTeX)) {}

// An empty value is still a value; just an absent name gives nothing.
std::optional<QString> BibTeXEntry::operator[](const QString& name) const {
  auto found = m_fields.constFind(name.toLower());
  if (found == m_fields.constEnd()) return std::nullopt;
  return *found;
}

void BibTeXEntry::set(const QString& name, const std::optional<QString>& value) {
  if (value)
    m_fields.insert(name.toLower(), *value);
  else
    m_fields.remove(name.toLower());
}

// Names are parted at a lower-case "and" with one space on either side, so "Anderson and Sand"
// gives two names and neither is cut inside.
QStringList BibTeXEntry::authors() const {
  std::optional<QString> author = authorString();
  if (!author) return {};
  return trimmedPieces(author->split(QStringLiteral(" and ")));
}

// Semicolons are turned into commas first, so both separators may be mixed: "a; b,,c" gives a, b
// and c.
QStringList BibTeXEntry::keywords() const {
  std::optional<QString> value = (*this)[QStringLiteral("keywords")];
  if (!value) return {};
  QString unified = *value;
  unified.replace(u';', u',');
  return trimmedPieces(unified.split(u','));
}

// The whole text must be an optional sign and ASCII digits. "2020a" and " 2020" give nothing
// rather than a partial number.
std::optional<std::int64_t> BibTeXEntry::year() const {
  std::optional<QString> value = yearString();
  if (!value || value->isEmpty()) return std::nullopt;
  qsizetype i = 0;
  bool negative = false;
  if ((*value)[0] == u'+' || (*value)[0] == u'-') {
    negative = (*value)[0] == u'-';
    i = 1;
  }
  // A sign with no digit after it is no number.
  if (i == value->size()) return std::nullopt;
  // Accumulated negatively so that the least 64-bit value reads too.
  std::int64_t result = 0;
  for (; i < value->size(); ++i) {
    char16_t c = (*value)[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    int digit = c - u'0';
    // Checked before the multiplication, since signed overflow is undefined. Division truncates
    // toward zero, which for negatives rounds up to the least `result` that still fits. With
    // `result` at -922337203685477580 a digit 8 passes and reaches the minimum exactly; for a 9
    // the bound is -922337203685477579 and the text is refused.
    if (result < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
    result = result * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so negating it would overflow; 9223372036854775808
    // without a minus sign is refused here.
    if (result == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    result = -result;
  }
  return result;
}

std::optional<QUrl> BibTeXEntry::url() const {
  std::optional<QString> value = (*this)[QStringLiteral("url")];
  if (!value || value->isEmpty()) return std::nullopt;
  // Strict mode refuses malformed text that the tolerant default would try to mend.
  QUrl url(*value, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

bool BibTeXEntry::isValid() const { return missingRequiredFields().isEmpty(); }

// Looks names up exactly as the table spells them, so a field stored as "Title" through the
// constructor does not count. A field present with an empty value does.
QSet<QString> BibTeXEntry::missingRequiredFields() const {
  QSet<QString> missing;
  for (const QString& name : m_type.requiredFields())
    if (!m_fields.contains(name)) missing.insert(name);
  return missing;
}

// The copy keeps the id and the raw text; just the field map changes.
BibTeXEntry BibTeXEntry::settingField(const QString& name, const std::optional<QString>& value) const {
  BibTeXEntry copy = *this;
  copy.set(name, value);
  return copy;
}

// Names are lower-cased one by one in map order, so of "Title" and "title" the latter is set last
// and wins.
BibTeXEntry BibTeXEntry::settingFields(const QMap<QString, QString>& values) const {
  BibTeXEntry copy = *this;
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) copy.set(it.key(), it.value());
  return copy;
}

std::optional<QUrl> BibTeXEntry::doiURL() const {
  std::optional<QString> value = doi();
  if (!value) return std::nullopt;
  return DOIDetector::doiURL(*value);
}

std::optional<QString> BibTeXEntry::normalizedDOI() const {
  std::optional<QString> value = doi();
  if (!value) return std::nullopt;
  return DOIDetector::normalize(*value);
}

// Validity is judged on the normalized form, not on the field as written.
bool BibTeXEntry::hasValidDOI() const {
  std::optional<QString> normalized = normalizedDOI();
  return normalized && DOIDetector::isValidDOI(*normalized);
}

QJsonObject BibTeXEntry::toJson() const {
  QJsonObject fields;
  for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) fields.insert(it.key(), it.value());
  QJsonObject object{
      {QStringLiteral("id"), m_id.toString(QUuid::WithoutBraces).toUpper()},
      {QStringLiteral("type"), m_type.rawValue()},
      {QStringLiteral("citationKey"), m_citationKey},
      {QStringLiteral("fields"), fields},
  };
  // The key is left out when there is no raw text, which `fromJson` reads back as none.
  if (m_rawBibTeX) object.insert(QStringLiteral("rawBibTeX"), *m_rawBibTeX);
  return object;
}

std::optional<BibTeXEntry> BibTeXEntry::fromJson(const QJsonObject& object) {
  QJsonValue id = object.value(QStringLiteral("id"));
  QJsonValue type = object.value(QStringLiteral("type"));
  QJsonValue key = object.value(QStringLiteral("citationKey"));
  QJsonValue fields = object.value(QStringLiteral("fields"));
  QJsonValue raw = object.value(QStringLiteral("rawBibTeX"));
  if (!id.isString() || !type.isString() || !key.isString() || !fields.isObject()) return std::nullopt;
  // A null counts as absent, but a value of another type fails the whole entry.
  if (!raw.isUndefined() && !raw.isNull() && !raw.isString()) return std::nullopt;
  QUuid uuid = QUuid::fromString(id.toString());
  // Unreadable text also parses to the null id, so the null id is accepted just when it is spelled
  // out in full.
  if (uuid.isNull() && id.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
  QMap<QString, QString> map;
  const QJsonObject fieldObject = fields.toObject();
  for (auto it = fieldObject.constBegin(); it != fieldObject.constEnd(); ++it) {
    // One value that is not a string rejects the entry instead of being skipped.
    if (!it.value().isString()) return std::nullopt;
    map.insert(it.key(), it.value().toString());
  }
  std::optional<QString> rawText;
  if (raw.isString()) rawText = raw.toString();
  BibTeXEntry entry(BibTeXEntryType(type.toString()), key.toString(), std::move(map), std::move(rawText));
  // Replaces the random id the constructor has just drawn, so that an entry keeps its identity
  // across saving.
  entry.m_id = uuid;
  return entry;
}

// Citation keys compare without regard to letter case, and `qHash` lower-cases the key for the
// same reason: equal entries must hash alike.
bool operator==(const BibTeXEntry& a, const BibTeXEntry& b) {
  return a.m_type == b.m_type && a.m_citationKey.toLower() == b.m_citationKey.toLower() && a.m_fields == b.m_fields;
}

// Each criterion decides just when both sides have it and differ. Take three entries without
// authors: 2021 titled "c", 2020 titled "a", and one without a year titled "b". The first precedes
// the second by year, the second precedes the third by title, and the third precedes the first by
// title, which is a circle.
bool operator<(const BibTeXEntry& a, const BibTeXEntry& b) {
  std::optional<std::int64_t> yearA = a.year(), yearB = b.year();
  if (yearA && yearB && *yearA != *yearB) return *yearA > *yearB;
  QStringList authorsA = a.authors(), authorsB = b.authors();
  if (!authorsA.isEmpty() && !authorsB.isEmpty() && authorsA.first() != authorsB.first())
    return authorsA.first() < authorsB.first();
  return a.title().value_or(QString()) < b.title().value_or(QString());
}

// Each step feeds the previous hash in as the seed, so the result depends on the order of the
// fields.
size_t qHash(const BibTeXEntry& entry, size_t seed) {
  size_t hash = qHashMulti(seed, entry.type(), entry.citationKey().toLower());
  // QMap iterates its names in ascending order.
  for (auto it = entry.fields().constBegin(); it != entry.fields().constEnd(); ++it)
    hash = qHashMulti(hash, it.key(), it.value());
  return hash;
}

QList<BibTeXEntry> sorted(QList<BibTeXEntry> entries,
                          const std::function<bool(const BibTeXEntry&, const BibTeXEntry&)>& less) {
  // Bottom-up merge of index runs; every index read is checked against the run it belongs to, so
  // no answer of `less` can lead outside the list.
  qsizetype n = entries.size();
  // Indices are merged instead of entries, which are copied just once, at the end.
  QList<qsizetype> order(n), scratch(n);
  for (qsizetype i = 0; i < n; ++i) order[i] = i;
  for (qsizetype width = 1; width < n; width *= 2) {
    for (qsizetype lo = 0; lo < n; lo += 2 * width) {
      // Both bounds are clamped to `n`. With five entries and width 2 the last run starts at 4,
      // with `mid` and `hi` both 5, so its right half is empty and the run is copied over as it
      // is.
      qsizetype mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      // The right run gives its entry just when it is strictly less, so ties take the left one and
      // keep the input order.
      qsizetype i = lo, j = mid, k = lo;
      while (i < mid && j < hi) scratch[k++] = less(entries[order[j]], entries[order[i]]) ? order[j++] : order[i++];
      while (i < mid) scratch[k++] = order[i++];
      while (j < hi) scratch[k++] = order[j++];
    }
    // Each pass fills `scratch` completely, so after the swap `order` holds the merged runs and
    // the old indices may be overwritten.
    std::swap(order, scratch);
  }
  QList<BibTeXEntry> out;
  out.reserve(n);
  for (qsizetype index : order) out.append(entries[index]);
  return out;
}
