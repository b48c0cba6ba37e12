/*
 * Converts a window's open tabs to a small JSON file in the project folder and back. fromTabs
 * reduces the tabs to relative paths and an index, encode writes them by hand in a fixed layout,
 * and decode reads them through Qt's JSON parser. save relies on that fixed layout: it compares
 * bytes with the existing file to decide whether to write at all.
 */
#include "core/workspace/project_session.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "core/workspace/system_log.h"

ProjectSession ProjectSession::fromTabs(const QUrl& root, const QList<EditorTab>& tabs, const QUuid& activeTabId) {
  QString folder = QDir::cleanPath(root.toLocalFile());
  // The trailing slash keeps "/p/app2/x" from passing as a file of "/p/app"; the root "/" already
  // ends in one.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  ProjectSession session;
  for (const EditorTab& tab : tabs) {
    if (tab.url.isEmpty()) continue;
    // The size before the append is this tab's position among the file tabs. With an empty tab, a
    // and b open and b active, the index is 1.
    if (tab.id == activeTabId) session.activeTabIndex = session.tabs.size();
    const QString file = QDir::cleanPath(tab.url.toLocalFile());
    session.tabs.append(file.startsWith(folder) ? file.mid(folder.size()) : tab.url.fileName());
  }
  return session;
}

QString ProjectSession::filePath(const QUrl& root) {
  return QDir(root.toLocalFile()).filePath(QStringLiteral(".vorel"));
}

namespace {

// A JSON string as the file keeps it: "/" escaped, control characters and unpaired surrogates
// as \u escapes (so any text reads back as itself), everything else as UTF-8.
void appendString(QByteArray& out, const QString& text) {
  out += '"';
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i].unicode();
    switch (c) {
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'/': out += "\\/"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      default: break;
    }
    const bool high = QChar::isHighSurrogate(c), low = QChar::isLowSurrogate(c);
    // A surrogate pair is one character and must be converted as a whole, since neither half has a
    // UTF-8 form of its own.
    if (high && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
      out += QStringView(text).mid(i, 2).toUtf8();
      ++i;
    } else if (c < 0x20 || high || low) {
      out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
    } else {
      out += QStringView(text).mid(i, 1).toUtf8();
    }
  }
  out += '"';
}

// A whole number that fits in 64 bits; anything else takes the default.
qint64 integerOr(const QJsonValue& value, qint64 fallback) {
  if (!value.isDouble()) return fallback;
  const qint64 integer = value.toInteger(0);
  // Catches fractions: for 2.5 toInteger gives 0, which differs from 2.5, so the fallback is used,
  // while 3.0 passes as 3.
  if (double(integer) != value.toDouble()) return fallback;
  return integer;
}

}  // namespace

QByteArray ProjectSession::encode() const {
  // Keys in sorted order; the layout is fixed so the same session always gives the same bytes.
  QByteArray out = "{\n  \"activeTabIndex\" : " + QByteArray::number(activeTabIndex) + ",\n  \"tabs\" : [";
  for (qsizetype i = 0; i < tabs.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    appendString(out, tabs[i]);
  }
  // An empty list closes on the same line as "[]"; otherwise the bracket gets its own line.
  out += tabs.isEmpty() ? "]" : "\n  ]";
  out += ",\n  \"version\" : " + QByteArray::number(version) + "\n}";
  return out;
}

std::optional<ProjectSession> ProjectSession::decode(const QByteArray& bytes, QString* error) {
  QJsonParseError parse{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError || !document.isObject()) {
    // The error is written only on failure; on success the caller's string keeps its old value.
    if (error)
      *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                       : QStringLiteral("the top level is not an object");
    return std::nullopt;
  }
  const QJsonObject object = document.object();
  ProjectSession session;
  session.version = integerOr(object.value(QLatin1String("version")), 1);
  // Taken as stored, without a check against the number of tabs, so it may be negative or past the
  // end of the list.
  session.activeTabIndex = integerOr(object.value(QLatin1String("activeTabIndex")), 0);
  const QJsonValue tabs = object.value(QLatin1String("tabs"));
  if (tabs.isArray()) {
    const QJsonArray list = tabs.toArray();
    QStringList entries;
    entries.reserve(list.size());
    for (const QJsonValue& entry : list) {
      // The version and index already read are kept; only the tabs stay empty.
      if (!entry.isString()) return session;  // one stray element voids the whole list
      entries.append(entry.toString());
    }
    session.tabs = std::move(entries);
  }
  return session;
}

void ProjectSession::save(const QUrl& root) const {
  const QString path = filePath(root);
  const QByteArray bytes = encode();
  {
    QFile current(path);
    // The size test spares reading a file that must differ. A file that cannot be opened, such as
    // one not yet made, falls through to the write.
    if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes) return;
  }
  QFile file(path);
  bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  written = written && file.write(bytes) == bytes.size();
  // QFile buffers its writes, so a full disk may show up only at the flush.
  if (written) written = file.flush();
  if (!written) {
    logSystemLine(QStringLiteral("failed to save session file ") + path + QStringLiteral(": ") + file.errorString());
  }
}
