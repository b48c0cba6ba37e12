/*
 * Reads a manifest line by line into a flat map, carrying the latest section name forward as the
 * prefix of the keys below it. Lines that fit no known form are passed over without an error; only
 * undecodable bytes or an unreadable file yield no map.
 */
#include "core/templates/mini_toml.h"

#include <QFile>
#include <QStringConverter>

namespace MiniTOML {
namespace {

bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QStringView trimBlanks(QStringView text) {
  qsizetype start = 0, end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

QStringView trimReturns(QStringView text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] == u'\r') ++start;
  while (end > start && text[end - 1] == u'\r') --end;
  return text.mid(start, end - start);
}

// Every double quote opens or closes a string; there are no escapes.
QStringList quotedStrings(QStringView raw) {
  QStringList strings;
  bool inside = false;
  QString current;
  for (QChar c : raw) {
    if (c == u'"') {
      // A string is kept only at its closing quote, so an unclosed one is dropped. Text between
      // strings, such as commas, is ignored.
      if (inside) strings.append(std::exchange(current, QString()));
      inside = !inside;
    } else if (inside) {
      current.append(c);
    }
  }
  return strings;
}

}  // namespace

std::optional<Map> parse(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  Map map;
  QString section;
  for (QStringView line : QStringView(text).split(u'\n')) {
    line = trimReturns(trimBlanks(line));
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      section = line.mid(1, line.size() - 2).toString();
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    // The split is at the first equals sign, so later ones stay in the value.
    if (equals < 0) continue;
    const QString key = section + QLatin1Char('.') + trimBlanks(line.left(equals)).toString();
    const QStringView raw = trimBlanks(line.mid(equals + 1));
    QStringList strings = quotedStrings(raw);
    // An array without strings is stored as an empty list, but a plain value without quotes, such
    // as 1, adds no key. A repeated key replaces the earlier value.
    if (raw.startsWith(u'['))
      map.insert(key, Value{std::nullopt, std::move(strings)});
    else if (!strings.isEmpty())
      map.insert(key, Value{strings.front(), std::nullopt});
  }
  return map;
}

std::optional<Map> parseFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return parse(file.readAll());
}

}  // namespace MiniTOML
