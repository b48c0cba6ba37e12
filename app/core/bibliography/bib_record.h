// BibRecord and BibField: one parsed entry of a bibliography text and one of its fields. A record
// is a snapshot of the text it came from, located by a UTF-16 range into it; edits rewrite the
// text and parse it again. Plain values, cheap to copy (implicitly shared strings); any thread.
#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "core/editor/text_range.h"

struct BibField {
  QUuid id;          // new for every field of every parse
  QString name;      // as written, case kept
  QString value;     // rawValue without one outer pair of delimiters
  QString rawValue;  // as written, delimiters included
  bool edited = false;
  bool operator==(const BibField&) const = default;
};

struct BibRecord {
  TextRange range;    // from the "@" through the closing delimiter
  QString entryType;  // lower-cased
  QString key;        // as written
  QList<BibField> fields;
  QString raw;  // the text of `range`
  bool operator==(const BibRecord&) const = default;

  // Key, "@" and location: two entries of one key differ, and a moved entry gets a new id.
  QString id() const { return key + QLatin1Char('@') + QString::number(range.location); }
  // The value of the first field named `name`, ignoring case.
  std::optional<QString> fieldValue(const QString& name) const;
};
