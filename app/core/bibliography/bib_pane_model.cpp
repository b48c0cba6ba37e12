/*
 * Turns the text of one .bib file into records and turns pane edits back into text. An edit takes
 * the workspace document's text, splices or appends entries, assigns the result and parses it
 * again at once, so records and their ranges match what was just written. Those assignments and
 * typing in the editor share the textChanged subscription, which reparses after a quiet spell.
 * Record ids contain the location in the text, so a selection that must survive a parse is carried
 * over by key. The draft is a separate copy of one record and reaches the text only through
 * commitDraft.
 */
#include "core/bibliography/bib_pane_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstdio>

#include "core/bibliography/bib_library.h"
#include "core/shell/debug_flags.h"
#include "core/shell/timer_source.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"

// Shared by all models of the process; select() logs the time since this stamp and then clears it,
// so one click is timed once.
double BibPaneModel::selectionClickTime = 0;

namespace {

// The format must match the call: one floating-point placeholder without a count, plus an integer
// one when a count of 0 or more is given.
void bibLog(const char* format, double ms, qsizetype count = -1) {
  if (!DebugFlags::bibLogsEnabled()) return;
  if (count >= 0)
    std::printf(format, ms, int(count));
  else
    std::printf(format, ms);
  std::printf("\n");
  std::fflush(stdout);
}

double elapsedMs(double since) { return (BibPaneModel::mediaTime() - since) * 1000.0; }

// Whether `range` lies in `text` without cutting a surrogate pair at either end.
bool rangeFits(const TextRange& range, const QString& text) {
  // Callers pass ranges from an earlier parse, which the current text may no longer hold.
  // Comparing with size - length avoids the sum, which could overflow: in a text of 10 units,
  // location 4 with length 6 passes (4 > 4 is false), while length 7 fails (4 > 3).
  const qint64 size = text.size();
  if (range.location < 0 || range.length < 0 || range.location > size - range.length) return false;
  const qint64 end = range.location + range.length;
  const auto cuts = [&](qint64 at) { return at > 0 && at < size && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate(); };
  return !cuts(range.location) && !cuts(end);
}

// Strips spaces and tabs only, so line breaks stay. A blank key makes begin meet end and gives an
// empty string; " \tsmith20 " has begin 2 and end 9, which leaves "smith20".
QString trimmedKey(const QString& key) {
  qsizetype begin = 0, end = key.size();
  while (begin < end && (key[begin] == u' ' || key[begin] == u'\t')) ++begin;
  while (end > begin && (key[end - 1] == u' ' || key[end - 1] == u'\t')) --end;
  return key.mid(begin, end - begin);
}

// A dropped file's text: a regular file reached without a link, within the store's size, as UTF-8.
std::optional<QString> readDroppedFile(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  // O_NOFOLLOW fails the open when the last path component is a symbolic link, and O_NONBLOCK
  // keeps a FIFO without a writer from hanging the main thread before its type can be checked.
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  QByteArray bytes;
  // Checked on the open descriptor rather than the path, so the file that is tested is the one
  // that is read, even if the name is replaced meanwhile.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= DocumentStore::maximumTextFileSize;
  if (ok) {
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    // read() may return less than asked, so it repeats until the size from fstat is reached. Bytes
    // added to the file after that are not read, which keeps the size limit in force.
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
      if (got <= 0) break;
      done += got;
    }
    // Drops the unfilled tail of the buffer when the file ended earlier than fstat said.
    bytes.truncate(done);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);
  // Malformed UTF-8 rejects the whole file instead of importing replacement characters.
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace

double BibPaneModel::mediaTime() {
  // The clock starts at the first call, so stamps can be compared only within one run of the
  // process.
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  // Never 0, which stands for "no stamp".
  return double(clock.nsecsElapsed()) / 1e9 + 1e-9;
}

BibPaneModel::BibPaneModel(const QUrl& url, Workspace& workspace, QObject* parent)
    : QObject(parent), url_(url), workspace_(workspace) {
  // Assigned directly, without recordsChanged: nothing can be connected to the signals during
  // construction.
  records_ = BibLibrary::parseRecords(fileText());
  if (!records_.isEmpty()) {
    selectedIDs_ = {records_.front().id()};
    loadDraft(records_.front());
  }
  textObserver_ = connect(&workspace_.document, &DocumentModel::textChanged, this, &BibPaneModel::textDidChange);
}

// The base class would drop the connection too, but only after the members are gone; cutting it
// here keeps textDidChange from running on destroyed members.
BibPaneModel::~BibPaneModel() { disconnect(textObserver_); }

// --- published state ---

void BibPaneModel::setSearch(const QString& search) {
  // Like the other setters, this emits even when the value is equal, so a handler that writes the
  // same property back must guard against a loop.
  search_ = search;
  Q_EMIT searchChanged();
}

void BibPaneModel::setSelectedIDs(const QSet<QString>& ids) {
  selectedIDs_ = ids;
  Q_EMIT selectedIDsChanged();
}

void BibPaneModel::setDraftKey(const QString& key) {
  // Draft setters leave records_ and the text alone.
  draftKey_ = key;
  Q_EMIT draftKeyChanged();
}

void BibPaneModel::setDraftType(const QString& type) {
  draftType_ = type;
  Q_EMIT draftTypeChanged();
}

void BibPaneModel::setDraftFields(const QList<BibField>& fields) {
  draftFields_ = fields;
  Q_EMIT draftFieldsChanged();
}

void BibPaneModel::setRecords(const QList<BibRecord>& records) {
  records_ = records;
  Q_EMIT recordsChanged();
}

// --- derived ---

QList<BibRecord> BibPaneModel::filteredRecords() const {
  // A search of only spaces and tabs counts as no search and gives the full list.
  const QString query = trimmedKey(search_).toLower();
  if (query.isEmpty()) return records_;
  QList<BibRecord> kept;
  for (const BibRecord& record : records_) {
    const auto fieldDisplay = [&](const char* name) {
      const std::optional<QString> value = record.fieldValue(QLatin1String(name));
      return value ? BibLibrary::displayValue(*value) : QString();
    };
    // The query is lower-cased, so the other side must be too. The entry type already is, and the
    // year is compared as displayed.
    if (record.key.toLower().contains(query) || fieldDisplay("title").toLower().contains(query) ||
        BibLibrary::formatAuthors(record).value_or(QString()).toLower().contains(query) ||
        fieldDisplay("year").contains(query) || record.entryType.contains(query))
      kept.append(record);
  }
  return kept;
}

QList<BibRecord> BibPaneModel::selectedRecords() const {
  QList<BibRecord> selected;
  // Walks the records rather than the id set, so the result is in list order and ids that no
  // longer match a record drop out.
  for (const BibRecord& record : records_)
    if (selectedIDs_.contains(record.id())) selected.append(record);
  return selected;
}

std::optional<BibRecord> BibPaneModel::selectedRecord() const {
  // Several selected records count as no single record, just like an empty selection; an id left
  // from an earlier parse gives nullopt as well.
  if (selectedIDs_.size() != 1) return std::nullopt;
  const QString id = *selectedIDs_.cbegin();
  for (const BibRecord& record : records_)
    if (record.id() == id) return record;
  return std::nullopt;
}

bool BibPaneModel::isDuplicateKey(const QString& key, const QString& excludingID) const {
  // Keys are compared with case. The record being edited is left out by id, so its own key is not
  // reported, but a second entry with the same key is.
  return std::any_of(records_.cbegin(), records_.cend(),
                     [&](const BibRecord& record) { return record.key == key && record.id() != excludingID; });
}

QSet<QUuid> BibPaneModel::longFieldIDs(const BibRecord& record) {
  QSet<QUuid> ids;
  for (const BibField& field : record.fields) {
    // A line break makes a field long whatever its length.
    if (field.value.contains(QLatin1Char('\n'))) {
      ids.insert(field.id);
      continue;
    }
    // Clusters are never more than units: only a long value needs counting.
    if (field.value.size() <= longFieldLength) continue;
    // Counts user-perceived characters, so an emoji built from several units counts once. Counting
    // stops at 161, enough to pass the limit of 160 without walking a huge value to its end.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, field.value);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() > 0 && clusters <= longFieldLength) ++clusters;
    if (clusters > longFieldLength) ids.insert(field.id);
  }
  return ids;
}

// --- the file's text ---

QString BibPaneModel::fileText() const {
  std::shared_ptr<OpenDocument> document = workspace_.store.document(url_);
  // With no open document for the URL the text is empty, which parses to no records.
  return document ? document->nativeText() : QString();
}

void BibPaneModel::writeDocumentText(const QString& text) { workspace_.document.setText(text); }

void BibPaneModel::textDidChange(const QString& text) {
  pendingText_ = text;
  // Assigning the new timer destroys the pending one, so each change restarts the wait: changes at
  // 0, 200 and 400 ms settle once, at about 700 ms.
  settleTimer_ = TimerSource::current().singleShot(reparseDelayMs, this, [this] { textDidSettle(); });
}

void BibPaneModel::textDidSettle() {
  settleTimer_.reset();
  if (lastSettledText_ && *lastSettledText_ == pendingText_) return;
  lastSettledText_ = pendingText_;
  // The empty check matters because two empty URLs compare equal.
  if (!workspace_.selectedFileURL().isEmpty() && workspace_.selectedFileURL() == url_) reparse();
}

// --- operations ---

void BibPaneModel::reparse() {
  const double start = mediaTime();
  QList<BibRecord> parsed = BibLibrary::parseRecords(fileText());
  if (parsed != records_) {
    // Collected before setRecords, while the selected ids still match. Text inserted earlier in
    // the file turns "smith@0" into "smith@10", so only the key finds the entry again; entries
    // sharing a selected key all become selected.
    QSet<QString> keys;
    for (const BibRecord& record : selectedRecords()) keys.insert(record.key);
    setRecords(parsed);
    if (!keys.isEmpty()) {
      QSet<QString> ids;
      for (const BibRecord& record : records_)
        if (keys.contains(record.key)) ids.insert(record.id());
      setSelectedIDs(ids);
    }
  }
  // Also reached when the selected keys have vanished from the text: the first record that passes
  // the search takes over, together with its draft.
  if (selectedIDs_.isEmpty()) {
    const QList<BibRecord> filtered = filteredRecords();
    if (!filtered.isEmpty()) {
      setSelectedIDs({filtered.front().id()});
      loadDraft(filtered.front());
    }
  }
  bibLog("⏱BIB reparse %.1fms (%d records)", elapsedMs(start), records_.size());
}

void BibPaneModel::select(const BibRecord& record) {
  loadDraft(record);
  if (selectionClickTime != 0) {
    bibLog("⏱BIB select→draft %.1fms", elapsedMs(selectionClickTime));
    selectionClickTime = 0;
  }
}

void BibPaneModel::loadDraft(const BibRecord& record) {
  setDraftKey(record.key);
  setDraftType(record.entryType);
  setDraftFields(record.fields);
  // Ties the draft to this exact record; commitDraft refuses any other id.
  draftRecordID_ = record.id();
  Q_EMIT draftRecordIDChanged();
  longFieldIDs_ = longFieldIDs(record);
  Q_EMIT longFieldIDsChanged();
}

void BibPaneModel::selectRecord(const QString& key) {
  for (const BibRecord& record : records_) {
    if (record.key != key) continue;
    const BibRecord found = record;  // select() may replace records_
    setSelectedIDs({found.id()});
    select(found);
    return;
  }
  // An unknown key clears the selection but leaves the draft as it was.
  setSelectedIDs({});
}

void BibPaneModel::commitDraft(const BibRecord& record, bool force) {
  // Keeps a late commit for one record from writing a draft that was since loaded from another.
  if (!draftRecordID_ || *draftRecordID_ != record.id()) return;
  const QString key = trimmedKey(draftKey_);
  if (key.isEmpty()) return;
  // Force skips only this comparison; an empty key, or an entry that serializes to the same text,
  // still writes nothing.
  if (!force && key == record.key && draftType_ == record.entryType && draftFields_ == record.fields) return;
  commit(record, draftType_, key, draftFields_);
}

void BibPaneModel::commit(const BibRecord& record, const QString& type, const QString& key,
                          const QList<BibField>& fields) {
  const double start = mediaTime();
  const QString entry = BibLibrary::serialize(type, key, fields);
  if (entry == record.raw) return;
  QString text = workspace_.document.text();
  // Replaces just the entry's own range, so comments and spacing around it stay as they were.
  if (rangeFits(record.range, text)) text.replace(record.range.location, record.range.length, entry);
  writeDocumentText(text);
  setRecords(BibLibrary::parseRecords(text));
  QSet<QString> ids;
  // Only the first entry with the key is selected, so a duplicate key does not widen the
  // selection.
  for (const BibRecord& parsed : records_) {
    if (parsed.key != key) continue;
    ids.insert(parsed.id());
    break;
  }
  setSelectedIDs(ids);
  bibLog("⏱BIB commit %.1fms", elapsedMs(start));
}

void BibPaneModel::delete_(const QList<BibRecord>& doomed) {
  if (doomed.isEmpty()) return;
  QSet<QString> doomedIDs;
  for (const BibRecord& record : doomed) doomedIDs.insert(record.id());
  // Finds the nearest kept record above the first deleted one in the filtered list: with A, B, C,
  // D shown and B and C deleted, that is A. When the top record goes there is none, and the first
  // remaining record is taken below.
  std::optional<QString> neighbourKey;
  const QList<BibRecord> filtered = filteredRecords();
  for (qsizetype i = 0; i < filtered.size(); ++i) {
    if (!doomedIDs.contains(filtered[i].id())) continue;
    for (qsizetype j = i - 1; j >= 0; --j) {
      if (doomedIDs.contains(filtered[j].id())) continue;
      neighbourKey = filtered[j].key;
      break;
    }
    break;
  }
  QList<BibRecord> byPlace = doomed;
  // Removes from the end of the text backwards, so each cut leaves the ranges of the entries
  // before it valid.
  std::sort(byPlace.begin(), byPlace.end(),
            [](const BibRecord& a, const BibRecord& b) { return a.range.location > b.range.location; });
  QString text = workspace_.document.text();
  for (const BibRecord& record : byPlace) {
    if (!rangeFits(record.range, text)) continue;
    qint64 end = record.range.location + record.range.length;
    // Takes up to two line feeds along, so no gap is left behind: an entry at 100 with length 50
    // followed by two feeds loses 52 units.
    for (int feeds = 0; feeds < 2 && end < text.size() && text[end] == u'\n'; ++feeds) ++end;
    text.remove(record.range.location, end - record.range.location);
  }
  writeDocumentText(text);
  setRecords(BibLibrary::parseRecords(text));
  if (neighbourKey) {
    for (const BibRecord& record : records_) {
      if (record.key != *neighbourKey) continue;
      const BibRecord found = record;
      setSelectedIDs({found.id()});
      select(found);
      return;
    }
  }
  const QList<BibRecord> remaining = filteredRecords();
  if (!remaining.isEmpty()) {
    setSelectedIDs({remaining.front().id()});
    select(remaining.front());
    return;
  }
  setSelectedIDs({});
}

void BibPaneModel::addRecord(const QString& type) {
  QSet<QString> keys;
  for (const BibRecord& record : records_) keys.insert(record.key);
  QString key;
  // Takes the lowest free number: with "book-1" and "book-2" present, a new book becomes "book-3".
  for (qint64 counter = 1;; ++counter) {
    key = type + QLatin1Char('-') + QString::number(counter);
    if (!keys.contains(key)) break;
  }
  QList<BibField> fields;
  for (const QString& name : BibLibrary::requiredFields(type))
    fields.append(BibField{BibLibrary::newFieldID(), name, QString(), QStringLiteral("{}"), true});
  const QString text = BibLibrary::appendEntry(BibLibrary::serialize(type, key, fields), workspace_.document.text());
  writeDocumentText(text);
  setRecords(BibLibrary::parseRecords(text));
  // The search is cleared first, since it could hide the new record from the list.
  setSearch(QString());
  selectRecord(key);
}

std::optional<QString> BibPaneModel::appendRaw(const QString& pasted) {
  // Parsed on its own first, so text without entries is refused before the document is touched;
  // otherwise the pasted text goes in whole, including what lies between its entries.
  const QList<BibRecord> found = BibLibrary::parseRecords(pasted);
  if (found.isEmpty()) return QStringLiteral("No valid BibTeX entries found in the pasted text.");
  const QString text = BibLibrary::appendEntry(pasted, workspace_.document.text());
  writeDocumentText(text);
  setRecords(BibLibrary::parseRecords(text));
  setSearch(QString());
  selectRecord(found.front().key);
  return std::nullopt;
}

bool BibPaneModel::importFiles(const QList<QUrl>& urls) {
  // Entries of all files gather in this one string and are written once at the end, which makes
  // the import a single edit.
  QString text = workspace_.document.text();
  std::optional<QString> firstKey;
  for (const QUrl& url : urls) {
    // The dot test is needed because section() returns the whole name when there is no dot, which
    // would let a file named just "bib" through. "refs.BIB" passes.
    if (!url.fileName().contains(QLatin1Char('.')) ||
        url.fileName().section(QLatin1Char('.'), -1).toLower() != QLatin1String("bib"))
      continue;
    const std::optional<QString> contents = readDroppedFile(url);
    if (!contents) continue;
    for (const BibRecord& record : BibLibrary::parseRecords(*contents)) {
      text = BibLibrary::appendEntry(record.raw, text);
      if (!firstKey) firstKey = record.key;
    }
  }
  // No key means no entry was appended, so the document is not written.
  if (!firstKey) return false;
  writeDocumentText(text);
  setRecords(BibLibrary::parseRecords(text));
  setSearch(QString());
  selectRecord(*firstKey);
  return true;
}

void BibPaneModel::undo() { stepHistory(false); }

void BibPaneModel::redo() { stepHistory(true); }

void BibPaneModel::stepHistory(bool forward) {
  std::shared_ptr<OpenDocument> document = workspace_.store.activeDocument;
  // The history belongs to the active document; without this check the shortcut could step back
  // another file.
  if (!document || document->url != url_) return;
  auto& history = document->undoManager();
  if (!(forward ? history.canRedo() : history.canUndo())) return;
  forward ? history.redo() : history.undo();
  // The step changes the open document; its text is then handed to the workspace so that both
  // agree.
  writeDocumentText(document->nativeText());
  setRecords(BibLibrary::parseRecords(document->nativeText()));
}
