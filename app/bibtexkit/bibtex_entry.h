// BibTeXEntry: one bibliography record (type, citation key, fields and, when the parser keeps it,
// its source text) and BibTeXEntryType, the kind of record with its per-type facts. Plain values:
// copies are independent and may be used on any thread. Field names are lower case by convention;
// the accessors look names up lower-cased, the initialiser stores them as given. Equality, hashing
// and ordering ignore the id and the raw text.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

struct BibTeXAttributedText;
class AnyBibTeXTheme;
enum class BibTeXColorScheme : std::uint8_t;

class BibTeXEntryType {
public:
  enum class Case : std::uint8_t {
    custom,
    article,
    book,
    booklet,
    inbook,
    incollection,
    inproceedings,
    conference,
    manual,
    mastersthesis,
    phdthesis,
    proceedings,
    techreport,
    unpublished,
    misc,
    online,
    software,
    dataset,
  };

  BibTeXEntryType(Case plain = Case::misc);  // NOLINT: a plain case stands for its type
  // A known name in any letter case gives its case, any other text `custom` holding it.
  explicit BibTeXEntryType(const QString& rawValue);
  static BibTeXEntryType custom(const QString& name);

  Case kind() const { return m_case; }
  bool isCustom() const { return m_case == Case::custom; }
  QString rawValue() const;
  QString description() const { return rawValue(); }
  QSet<QString> requiredFields() const;
  QSet<QString> optionalFields() const;
  QString localizedDescription() const;
  QString symbolName() const;

  // The seventeen plain cases, article first and dataset last.
  static QList<BibTeXEntryType> allStandardTypes();

  friend bool operator==(const BibTeXEntryType& a, const BibTeXEntryType& b) {
    return a.m_case == b.m_case && (a.m_case != Case::custom || a.m_custom == b.m_custom);
  }
  friend bool operator!=(const BibTeXEntryType& a, const BibTeXEntryType& b) { return !(a == b); }

private:
  Case m_case;
  QString m_custom;
};

size_t qHash(const BibTeXEntryType& type, size_t seed = 0);

class BibTeXEntry {
public:
  struct FormattingStyle {
    QStringList fieldOrder;
    bool includeUnorderedFields = true;
    QString indentation;
    bool alignEquals = false;

    static const QStringList& standardFieldOrder();
    static const FormattingStyle& standard();
    static const FormattingStyle& compact();
    static const FormattingStyle& minimal();
    static const FormattingStyle& aligned();

    friend bool operator==(const FormattingStyle&, const FormattingStyle&) = default;
  };

  // Raw values "APA", "MLA", "Chicago", "IEEE", "Harvard" (citation_style.h).
  enum class CitationStyle : std::uint8_t { apa, mla, chicago, ieee, harvard };

  BibTeXEntry(BibTeXEntryType type, QString citationKey, QMap<QString, QString> fields = {},
              std::optional<QString> rawBibTeX = std::nullopt);

  const QUuid& id() const { return m_id; }
  const BibTeXEntryType& type() const { return m_type; }
  const QString& citationKey() const { return m_citationKey; }
  const QMap<QString, QString>& fields() const { return m_fields; }
  const std::optional<QString>& rawBibTeX() const { return m_rawBibTeX; }

  // The subscript: read and write under the lower-cased name; writing nothing removes it.
  std::optional<QString> operator[](const QString& name) const;
  void set(const QString& name, const std::optional<QString>& value);

  std::optional<QString> title() const { return (*this)[QStringLiteral("title")]; }
  std::optional<QString> authorString() const { return (*this)[QStringLiteral("author")]; }
  std::optional<QString> yearString() const { return (*this)[QStringLiteral("year")]; }
  std::optional<QString> doi() const { return (*this)[QStringLiteral("doi")]; }
  std::optional<QString> journal() const { return (*this)[QStringLiteral("journal")]; }
  std::optional<QString> booktitle() const { return (*this)[QStringLiteral("booktitle")]; }
  std::optional<QString> publisher() const { return (*this)[QStringLiteral("publisher")]; }
  std::optional<QString> volume() const { return (*this)[QStringLiteral("volume")]; }
  std::optional<QString> number() const { return (*this)[QStringLiteral("number")]; }
  std::optional<QString> pages() const { return (*this)[QStringLiteral("pages")]; }
  std::optional<QString> abstract() const { return (*this)[QStringLiteral("abstract")]; }
  std::optional<QString> month() const { return (*this)[QStringLiteral("month")]; }

  QStringList authors() const;
  QStringList keywords() const;
  std::optional<std::int64_t> year() const;
  std::optional<QUrl> url() const;
  bool isValid() const;
  QSet<QString> missingRequiredFields() const;

  [[nodiscard]] BibTeXEntry settingField(const QString& name, const std::optional<QString>& value) const;
  [[nodiscard]] BibTeXEntry settingFields(const QMap<QString, QString>& values) const;

  QString formatted(const FormattingStyle& style) const;
  QString description() const { return formatted(FormattingStyle::standard()); }

  // A one-line reference, italics marked by asterisks; only author, year, title, journal,
  // volume, number, pages and (APA) doi are used.
  QString citation(CitationStyle style) const;
  // One name, two joined by " & ", or the first and " et al.".
  std::optional<QString> citationAuthors() const;
  // «Doe, Jane Ann» gives «J. A. Doe»; a name without ", " stays as it is.
  static QString abbreviatedName(const QString& name);

  // The text in the style, highlighted (bibtex_highlighter.h).
  BibTeXAttributedText highlighted(const AnyBibTeXTheme& theme, const FormattingStyle& style) const;
  BibTeXAttributedText highlighted(BibTeXColorScheme scheme, const FormattingStyle& style) const;

  // The "doi" field through DOIDetector.
  std::optional<QUrl> doiURL() const;
  std::optional<QString> normalizedDOI() const;
  bool hasValidDOI() const;

  QJsonObject toJson() const;
  // Nothing when "id", "type", "citationKey" or "fields" is missing or of the wrong type.
  static std::optional<BibTeXEntry> fromJson(const QJsonObject& object);

  friend bool operator==(const BibTeXEntry& a, const BibTeXEntry& b);
  friend bool operator!=(const BibTeXEntry& a, const BibTeXEntry& b) { return !(a == b); }
  // Newer years first, then the first author, then the title. No strict weak order once some
  // entries lack a year: sort with `sorted`, not std::sort.
  friend bool operator<(const BibTeXEntry& a, const BibTeXEntry& b);
  friend bool operator>(const BibTeXEntry& a, const BibTeXEntry& b) { return b < a; }
  friend bool operator<=(const BibTeXEntry& a, const BibTeXEntry& b) { return !(b < a); }
  friend bool operator>=(const BibTeXEntry& a, const BibTeXEntry& b) { return !(a < b); }

private:
  QUuid m_id;
  BibTeXEntryType m_type;
  QString m_citationKey;
  QMap<QString, QString> m_fields;
  std::optional<QString> m_rawBibTeX;
};

size_t qHash(const BibTeXEntry& entry, size_t seed = 0);

// A stable merge sort that stays within the list whatever the comparator answers, so an order
// that is no strict weak order still gives a permutation of the input.
QList<BibTeXEntry> sorted(QList<BibTeXEntry> entries,
                          const std::function<bool(const BibTeXEntry&, const BibTeXEntry&)>& less =
                              [](const BibTeXEntry& a, const BibTeXEntry& b) { return a < b; });
