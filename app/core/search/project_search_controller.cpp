/*
 * Turns edits of the query or options into debounced search runs and collects what they find.
 * runSearch snapshots its input and scans on a pool thread, flush moves finished files into
 * results_ on the main thread, and finishSearch takes the rest and sorts. runID_ names the current
 * run, and batches or endings with another number are dropped. cancelRun comes before every new
 * run and every clearing. Replacing edits texts through the workspace and then schedules a new
 * search.
 */
#include "core/search/project_search_controller.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include "core/shell/timer_source.h"
#include "core/workspace/workspace.h"

// One run's shared part: its cancellation flag and its accumulator, kept alive by the run's
// thread and by the controller while the run is current.
struct ProjectSearchController::Run {
  // Atomic because the main thread sets it while the run's threads read it.
  std::atomic<bool> cancelled{false};
  ScanAccumulator accumulator;
};

namespace {

// The runs' own threads: a run blocks on its file jobs, which the shared pool should not wait on.
QThreadPool& runThreads() {
  // Made on first use and never deleted, since a QThreadPool's destructor waits for its running
  // threads.
  static QThreadPool* pool = [] {
    auto* created = new QThreadPool;
    // A cancelled run may still be winding down when the next one starts; with one thread the new
    // run would have to wait for it.
    created->setMaxThreadCount(4);
    return created;
  }();
  return *pool;
}

// Moves a timer out of its slot as it fires (deleted later: it is the one firing), so the work
// may schedule into the same slot.
void releaseSearchTimer(std::unique_ptr<QObject>& slot) {
  if (QObject* fired = slot.release()) fired->deleteLater();
}

}  // namespace

ProjectSearchController::ProjectSearchController(Workspace& workspace, QObject* parent)
    : QObject(parent), workspace(workspace) {}

// Raises the flag without waiting. The scan may outlive the controller, as it holds its Run by
// shared pointer and the controller by QPointer.
ProjectSearchController::~ProjectSearchController() { cancelRun(); }

void ProjectSearchController::setQuery(const QString& query) {
  // Compared before the assignment: the signal goes out either way, but only a real change
  // schedules a search.
  const bool changed = query != query_;
  query_ = query;
  Q_EMIT queryChanged();
  if (changed) queryDidChange();
}

void ProjectSearchController::setReplacement(const QString& replacement) {
  replacement_ = replacement;
  Q_EMIT replacementChanged();
}

void ProjectSearchController::setShowReplace(bool show) {
  showReplace_ = show;
  Q_EMIT showReplaceChanged();
}

void ProjectSearchController::setOptions(const SearchOptions& options) {
  const bool changed = !(options == options_);
  options_ = options;
  Q_EMIT optionsChanged();
  if (changed) queryDidChange();
}

void ProjectSearchController::setFocusTick(int tick) {
  focusTick_ = tick;
  Q_EMIT focusTickChanged();
}

void ProjectSearchController::setResults(QList<FileSearchResult> results) {
  results_ = std::move(results);
  Q_EMIT resultsChanged();
}

void ProjectSearchController::setIsSearching(bool value) {
  isSearching_ = value;
  Q_EMIT isSearchingChanged();
}

void ProjectSearchController::setMatchCount(int value) {
  matchCount_ = value;
  Q_EMIT matchCountChanged();
}

void ProjectSearchController::setFileCount(int value) {
  fileCount_ = value;
  Q_EMIT fileCountChanged();
}

void ProjectSearchController::setRegexError(const std::optional<QString>& value) {
  regexError_ = value;
  Q_EMIT regexErrorChanged();
}

void ProjectSearchController::setResultsLimited(bool value) {
  resultsLimited_ = value;
  Q_EMIT resultsLimitedChanged();
}

void ProjectSearchController::queryDidChange() {
  // Destroying the pending timer restarts the wait: changes at 0, 100 and 200 ms lead to one run
  // at about 380 ms.
  debounceTask_.reset();
  const QString query = query_;
  const SearchOptions options = options_;
  std::optional<QString> error;
  if (options.mode == SearchMatchMode::regex && !query.isEmpty()) error = options.regexError(query);
  setRegexError(error);
  // Blanks alone never search; anything else is searched as typed, blanks included.
  if (query.trimmed().isEmpty() || regexError_) {
    // Takes effect at once, without the debounce, and also stops a run still working on the
    // previous query.
    clearResults();
    return;
  }
  // Until this fires, a run for the earlier query goes on adding results; runSearch is what
  // cancels it.
  debounceTask_ = TimerSource::current().singleShot(debounceMs, this, [this] {
    releaseSearchTimer(debounceTask_);
    runSearch();
  });
}

void ProjectSearchController::cancelRun() {
  // The flag has to be set before the pointer is dropped, as it is the only way to reach the run's
  // thread, which keeps its own reference.
  if (searchTask_) searchTask_->cancelled.store(true);
  searchTask_.reset();
  flushTimer_.reset();
}

void ProjectSearchController::clearResults() {
  cancelRun();
  // The flag cannot recall a finishSearch call already queued; the new number makes that call
  // stale.
  ++runID_;
  setResults({});
  setMatchCount(0);
  setFileCount(0);
  setResultsLimited(false);
  setIsSearching(false);
}

void ProjectSearchController::runSearch() {
  cancelRun();
  const int id = ++runID_;
  // Everything the scan needs is copied here on the main thread, so the scan reads neither the
  // workspace nor the controller's fields.
  ScanRequest request;
  request.query = query_;
  request.options = options_;
  // Without a root the file list stays empty, and the run still starts and finishes in the usual
  // way.
  if (workspace.root()) Workspace::collectFileURLs(*workspace.root(), request.files);
  request.openTexts = workspace.textsByURL();
  request.width = scanWidth(QThread::idealThreadCount());
  setResults({});
  setMatchCount(0);
  setFileCount(0);
  setResultsLimited(false);
  setIsSearching(true);

  auto run = std::make_shared<Run>();
  searchTask_ = run;
  flushTimer_ = TimerSource::current().singleShot(flushMs, this, [this] { flush(); });
  // Passed through the pool thread but tested only in the queued call on the main thread, where
  // the controller lives.
  QPointer<ProjectSearchController> self(this);
  runThreads().start([run, request = std::move(request), self, id] {
    scanFiles(request, run->accumulator, run->cancelled);
    // Read after scanFiles has returned, when its file jobs have ended and the answer is final.
    const bool capped = run->accumulator.capped();
    // The application object, not the controller, carries the call: the controller may be
    // going away on the main thread right now. At exit there is no one left to tell.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [self, id, capped] {
          if (self) self->finishSearch(id, capped);
        },
        Qt::QueuedConnection);
  });
}

void ProjectSearchController::flush() {
  releaseSearchTimer(flushTimer_);
  // With no current run the timer is not set again, which ends the chain of flushes.
  if (!searchTask_) return;
  QList<FileSearchResult> batch = searchTask_->accumulator.takePending();
  if (!batch.isEmpty()) applyBatch(std::move(batch), runID_);
  // Set again even after an empty batch, and only once the batch is applied, so slow listeners
  // delay the next flush and flushes do not pile up.
  flushTimer_ = TimerSource::current().singleShot(flushMs, this, [this] { flush(); });
}

void ProjectSearchController::applyBatch(QList<FileSearchResult> batch, int runID) {
  if (runID != runID_) return;
  int matches = 0;
  for (const FileSearchResult& result : batch) matches += int(result.lineMatches.size());
  const int files = int(batch.size());
  // The list is grown as a copy and assigned whole, so that listeners get one signal per batch.
  QList<FileSearchResult> grown = results_;
  grown.append(std::move(batch));
  setResults(std::move(grown));
  // Counts add up over batches: 10 matches in 3 files plus a batch of two files with 4 and 1 give
  // 15 in 5.
  setMatchCount(matchCount_ + matches);
  setFileCount(fileCount_ + files);
}

void ProjectSearchController::finishSearch(int runID, bool capped) {
  // Turns away a run that was replaced or cleared while this call sat in the queue.
  if (runID != runID_ || !searchTask_) return;
  flushTimer_.reset();
  // Files finished since the last flush are still in the accumulator and would be lost once the
  // run is released.
  QList<FileSearchResult> rest = searchTask_->accumulator.takePending();
  if (!rest.isEmpty()) applyBatch(std::move(rest), runID);
  searchTask_.reset();
  QList<FileSearchResult> sorted = results_;
  // Batches hold files in the order they were finished, so the final order has to be made here.
  // The counts do not depend on it and stay.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FileSearchResult& a, const FileSearchResult& b) { return a.order < b.order; });
  setResults(std::move(sorted));
  setResultsLimited(capped);
  // Signalled last, so a listener waiting for the end finds the sorted list and the limit already
  // in place.
  setIsSearching(false);
}

std::optional<QString> ProjectSearchController::textForReplace(const QUrl& url) const {
  // An open document's text wins over the disk, so edits not yet saved are kept.
  if (std::optional<QString> live = workspace.text(url)) return live;
  QFile file(url.toLocalFile());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

bool ProjectSearchController::replaceIn(const QUrl& url, const QString& query, const QString& replacement,
                                        const SearchOptions& options) {
  const std::optional<QString> text = textForReplace(url);
  // False means only that the text could not be had; a text without a match gives true and is not
  // set.
  if (!text) return false;
  if (std::optional<SearchReplacement> replaced = options.replaceMatches(query, replacement, *text))
    workspace.setText(replaced->text, url);
  return true;
}

void ProjectSearchController::replace(const QUrl& url) {
  // A pattern that does not compile is refused before any text is read or changed.
  if (options_.mode == SearchMatchMode::regex && !query_.isEmpty() && options_.regexError(query_)) return;
  replaceIn(url, query_, replacement_, options_);
  // Runs whether or not the text changed, because the listed match positions belong to the text
  // before the replacement.
  queryDidChange();
}

void ProjectSearchController::replaceAll() {
  if (options_.mode == SearchMatchMode::regex && !query_.isEmpty() && options_.regexError(query_)) return;
  // The list as it stands now, even while a run is still adding to it.
  const QList<FileSearchResult> listed = results_;
  // Copies keep the whole pass on one query and one set of options, whatever a listener to the
  // text changes assigns meanwhile.
  const QString query = query_;
  const QString replacement = replacement_;
  const SearchOptions options = options_;
  // Works on the full text of each listed file, not on the listed matches. Files a running search
  // has not listed yet are left alone.
  for (const FileSearchResult& result : listed) replaceIn(result.url, query, replacement, options);
  queryDidChange();
}
