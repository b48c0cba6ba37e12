// The bridge's bibliography JSON as plain entries, before BibLibrary checks them against the text.
// Two readers: a general one over QJsonDocument, and a fast one that knows only the compact form
// the bridge writes and gives up (absent) on anything else, so callers fall back to the general
// one. Both give the same entries for every text the fast one accepts. Pure; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace BibBridgeJson {

struct Field {
  QString name;
  QString raw;
  bool operator==(const Field&) const = default;
};

struct Entry {
  QString key;
  QString kind;
  qint64 start = 0;
  qint64 len = 0;
  QList<Field> fields;
  bool operator==(const Entry&) const = default;
};

// Any JSON array of entries with every key present (other keys ignored); absent when it does not
// decode.
std::optional<QList<Entry>> readGeneral(const QString& json);
// Only the bridge's own compact layout: no blanks, members in the bridge's order and no others,
// unsigned integers of at most 15 digits. Absent for anything else, valid JSON or not.
std::optional<QList<Entry>> readCompact(QStringView json);
// readCompact(), else readGeneral().
std::optional<QList<Entry>> read(const QString& json);

}  // namespace BibBridgeJson
