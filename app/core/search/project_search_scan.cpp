// The background half of a project search: the file filters, the reading, the line records and
// the pool that searches a run's files a few at a time.
#include "core/search/project_search_scan.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStringDecoder>
#include <QThreadPool>
#include <algorithm>
#include <mutex>

#include "core/search/project_search_controller.h"

// The mutex guards every field here. totalMatches keeps counting results that takePending has
// already handed out, so the cap holds for the whole run and not just for what is waiting.
struct ScanAccumulator::State {
  std::mutex mutex;
  QList<FileSearchResult> pending;
  int totalMatches = 0;
  bool capped = false;
};

ScanAccumulator::ScanAccumulator() : state_(std::make_unique<State>()) {}
ScanAccumulator::~ScanAccumulator() = default;

void ScanAccumulator::add(FileSearchResult result) {
  std::lock_guard lock(state_->mutex);
  if (state_->capped) return;
  // Room is at least 1 here, because reaching the cap sets capped. With 9,990 matches held, room
  // is 10: a file with 25 is trimmed to 10, and one with exactly 10 loses nothing but is still
  // marked limited and closes the run.
  const int room = cap - state_->totalMatches;
  if (result.lineMatches.size() >= room) {
    result.lineMatches.resize(room);
    result.limited = true;
    state_->capped = true;
  }
  state_->totalMatches += int(result.lineMatches.size());
  if (!result.lineMatches.isEmpty()) state_->pending.append(std::move(result));
}

QList<FileSearchResult> ScanAccumulator::takePending() {
  std::lock_guard lock(state_->mutex);
  // The exchange leaves an empty list behind, so a result is handed out once.
  return std::exchange(state_->pending, {});
}

bool ScanAccumulator::capped() const {
  std::lock_guard lock(state_->mutex);
  return state_->capped;
}

int ScanAccumulator::totalMatches() const {
  std::lock_guard lock(state_->mutex);
  return state_->totalMatches;
}

const QSet<QString>& ProjectSearchController::skippedExtensions() {
  static const QSet<QString> extensions{
      "png",  "jpg",  "jpeg", "gif", "svg",  "webp", "heic",  "bmp", "tiff", "ico",    "pdf",    "ttf",
      "otf",  "ttc",  "woff", "woff2", "eot", "zip",  "gz",    "tar", "wasm", "cbor",   "dylib",  "a",
      "o",    "bin",  "mp4",  "mov", "m4v",  "mp3",  "wav",   "aiff", "key", "numbers", "pages"};
  return extensions;
}

// Gives 2 for 1 processor, 4 for 8, 5 for 11 and 6 from 12 up.
int ProjectSearchController::scanWidth(int processors) {
  if (processors < 4) return 2;
  if (processors < 12) return processors / 2;
  return 6;
}

std::optional<QString> ProjectSearchController::readSearchableText(const QUrl& url) {
  const QString path = url.toLocalFile();
  const QFileInfo info(path);
  // A size that cannot be read does not stop the reading; the read itself stays bounded.
  if (info.exists() && (!info.isFile() || info.size() > maxFileBytes)) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The file may have grown since it was measured.
  const QByteArray bytes = file.read(maxFileBytes + 1);
  // The one byte asked for beyond the limit tells a file of exactly maxFileBytes, which is
  // accepted, from a longer one. A failed read can also return an empty array, so the error is
  // checked to keep it apart from an empty file.
  if (bytes.size() > maxFileBytes || file.error() != QFileDevice::NoError) return std::nullopt;
  // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
  // call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QList<LineMatch> ProjectSearchController::lineMatches(const QList<TextRange>& ranges, const QString& text) {
  QList<qsizetype> starts{0};
  for (qsizetype at = 0; at < text.size();) {
    const qsizetype feed = text.indexOf(QLatin1Char('\n'), at);
    if (feed < 0) break;
    starts.append(feed + 1);
    at = feed + 1;
  }
  QList<LineMatch> matches;
  matches.reserve(ranges.size());
  // Matches on one line share its text: a long line with many matches is copied once.
  qsizetype sharedLine = -1;
  QString sharedText;
  for (const TextRange& range : ranges) {
    const auto after = std::upper_bound(starts.cbegin(), starts.cend(), range.location);
    const qsizetype line = std::max<qsizetype>(0, (after - starts.cbegin()) - 1);
    const qsizetype start = starts[line];
    qsizetype end = line + 1 < starts.size() ? starts[line + 1] : text.size();
    // The feed goes before the return, so a CRLF pair is dropped whole. The end > start tests keep
    // an empty line from reaching into the one before.
    if (end > start && text[end - 1] == QLatin1Char('\n')) --end;
    if (end > start && text[end - 1] == QLatin1Char('\r')) --end;
    const qsizetype column = range.location - start;
    LineMatch match;
    match.id = QUuid::createUuid();
    match.fileRange = range;
    match.lineNumber = int(line + 1);
    if (line != sharedLine) {
      sharedLine = line;
      sharedText = text.mid(start, end - start);
    }
    match.lineText = sharedText;
    // A match may run past its line: in "ab\ncd", location 1 with length 3 is clipped to length 1.
    // One that starts inside the break would come out negative, so it becomes 0.
    match.rangeInLine = TextRange{column, std::max<qint64>(0, std::min<qint64>(range.length, (end - start) - column))};
    matches.append(std::move(match));
  }
  return matches;
}

namespace {

// A leading dot does not begin an extension: ".png" gives an empty string, "a.tar.GZ" gives "gz".
QString lowerExtension(const QUrl& url) {
  const QString name = url.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

}  // namespace

// Runs on a pool thread. Files finish in any order, so the index travels with the result as its
// order.
void ProjectSearchController::searchFile(int index, const QUrl& url, const ScanRequest& request,
                                         ScanAccumulator& accumulator, const std::atomic<bool>& cancelled) {
  if (cancelled.load() || accumulator.capped()) return;
  if (skippedExtensions().contains(lowerExtension(url))) return;
  std::optional<QString> text;
  // Unsaved edits win over the disk, whatever their size.
  if (auto open = request.openTexts.constFind(url); open != request.openTexts.cend())
    text = *open;
  else
    text = readSearchableText(url);
  if (!text) return;
  const QList<TextRange> ranges = request.options.matchRanges(*text, request.query);
  if (ranges.isEmpty()) return;
  QList<LineMatch> matches = lineMatches(ranges, *text);
  if (matches.isEmpty()) return;
  accumulator.add(FileSearchResult{url, std::move(matches), index, false});
}

void ProjectSearchController::scanFiles(const ScanRequest& request, ScanAccumulator& accumulator,
                                        const std::atomic<bool>& cancelled) {
  QThreadPool pool;
  pool.setMaxThreadCount(request.width);
  // A slot per file in flight: the next file starts, in list order, only when one has finished.
  QSemaphore slots(request.width);
  for (int index = 0; index < request.files.size(); ++index) {
    slots.acquire();
    // Tested after the wait, since a job that finished meanwhile may have reached the cap.
    if (cancelled.load() || accumulator.capped()) {
      slots.release();
      break;
    }
    // The index is copied because the loop moves on; everything else is captured by reference.
    pool.start([&, index] {
      searchFile(index, request.files[index], request, accumulator, cancelled);
      slots.release();
    });
  }
  // Needed before returning: the jobs use the semaphore, which is destroyed before the pool.
  pool.waitForDone();
}
