// MiniTOML: the line reader of template manifests ("runel.toml"). It understands the few forms
// templates use: section headers, and keys whose values are quoted strings or arrays of them;
// everything else on a line is skipped. Not a TOML parser. Any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace MiniTOML {

// Exactly one of the two is set.
struct Value {
  std::optional<QString> string;
  std::optional<QStringList> array;
  bool operator==(const Value&) const = default;
};

// Flat keys: the section, ".", the key ("package.name"; ".name" before any section).
using Map = QHash<QString, Value>;

// None for bytes that are not UTF-8.
std::optional<Map> parse(const QByteArray& bytes);
// None when the file cannot be read or is not UTF-8.
std::optional<Map> parseFile(const QString& path);

}  // namespace MiniTOML
