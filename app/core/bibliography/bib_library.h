// BibLibrary: the stateless functions that turn a bibliography text into BibRecords (through the
// compiler bridge, or the front end's own scanner when the bridge gives nothing usable), show
// field values, and write entry text back. All pure but parse(), which calls the bridge; any
// thread, though the pane calls them on the main thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/bibliography/bib_record.h"

namespace BibLibrary {

// A new field id: unique in the process, cheap enough for every field of every parse.
QUuid newFieldID();

// The bridge's records of `text`; absent when it gave none or JSON that does not decode. An empty
// list is a result. Entries whose range does not fit the text are dropped.
std::optional<QList<BibRecord>> parse(const QString& text);
// The same records from the bridge's JSON of `text` (what parse() decodes).
std::optional<QList<BibRecord>> decodeBridgeRecords(const QString& json, const QString& text);
// The front end's own scanner over UTF-16 units; never fails.
QList<BibRecord> parseFallback(const QString& text);
// parse(), else parseFallback(): what every caller wants.
QList<BibRecord> parseRecords(const QString& text);

struct EntryBody {
  QString key;
  QList<BibField> fields;
};
// The key and fields of the text between an entry's delimiters, walked by grapheme clusters.
EntryBody parseFields(const QString& body);

QString stripDelimiters(const QString& raw);
// LaTeX converted to Unicode, braces removed, white space collapsed to single spaces.
QString displayValue(const QString& value);
// The authors' (else editors') surnames joined by ", "; absent when there are neither.
std::optional<QString> formatAuthors(const BibRecord& record);

// The 15 types offered for new records and in the type menu, in menu order.
const QStringList& entryTypes();
QStringList requiredFields(const QString& type);
QStringList suggestedFields(const QString& type);

// The canonical text of one entry: names padded to the longest, edited values braced unless all
// ASCII digits, unedited values as parsed; no line feed after the closing brace.
QString serialize(const QString& type, const QString& key, const QList<BibField>& fields);
// `text` appended to `file` after one blank line (none for an empty file), ending in a line feed.
QString appendEntry(const QString& text, const QString& file);

}  // namespace BibLibrary
