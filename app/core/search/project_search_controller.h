// ProjectSearchController: the model behind the sidebar's search tab, one per project window. It
// owns the query, the replacement and the options, checks a regular expression as it is typed,
// starts a run 180 ms after the last change and publishes the run's results in batches every
// 200 ms, sorted by file at the end. A run scans the listed files and the open documents' texts on
// background threads (project_search_scan.cpp); replacing goes into the open documents, one undo
// step per file, and the workspace saves them as it saves any edit.
//
// Main thread only; every property signals on each assignment. A run's threads touch only their
// own copies and accumulator, and hand results back by queued calls that drop themselves once the
// run is no longer the current one or the controller is gone.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/editor/text_range.h"
#include "core/search/project_search_scan.h"
#include "core/search/search_options.h"

class Workspace;

class ProjectSearchController : public QObject {
  Q_OBJECT
public:
  static constexpr int debounceMs = 180;
  static constexpr int flushMs = 200;
  static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

  explicit ProjectSearchController(Workspace& workspace, QObject* parent = nullptr);
  ~ProjectSearchController() override;

  const QString& query() const { return query_; }
  void setQuery(const QString& query);
  const QString& replacement() const { return replacement_; }
  void setReplacement(const QString& replacement);
  bool showReplace() const { return showReplace_; }
  void setShowReplace(bool show);
  const SearchOptions& options() const { return options_; }
  void setOptions(const SearchOptions& options);
  const QList<FileSearchResult>& results() const { return results_; }
  bool isSearching() const { return isSearching_; }
  int matchCount() const { return matchCount_; }
  int fileCount() const { return fileCount_; }
  const std::optional<QString>& regexError() const { return regexError_; }
  bool resultsLimited() const { return resultsLimited_; }
  int focusTick() const { return focusTick_; }
  void setFocusTick(int tick);
  int runID() const { return runID_; }

  // Opens a match: file, range in its text, and whether the editor takes the keyboard. The
  // window sets it; the controller never calls it.
  std::function<void(const QUrl&, qint64 start, qint64 length, bool focus)> onJump;
  Workspace& workspace;

  void queryDidChange();
  void clearResults();
  void runSearch();
  void replace(const QUrl& url);
  void replaceAll();

  // The scan's parts (project_search_scan.cpp), pure or thread-safe.
  static const QSet<QString>& skippedExtensions();
  // Files searched at once for a machine with this many processors.
  static int scanWidth(int processors);
  static std::optional<QString> readSearchableText(const QUrl& url);
  static QList<LineMatch> lineMatches(const QList<TextRange>& ranges, const QString& text);
  struct ScanRequest {
    QString query;
    SearchOptions options;
    QList<QUrl> files;
    QHash<QUrl, QString> openTexts;
    int width = 2;
  };
  static void searchFile(int index, const QUrl& url, const ScanRequest& request, ScanAccumulator& accumulator,
                         const std::atomic<bool>& cancelled);
  // Searches the listed files, `width` at a time in list order, until all are done, the run is
  // capped or cancelled; blocks until its file jobs have ended.
  static void scanFiles(const ScanRequest& request, ScanAccumulator& accumulator, const std::atomic<bool>& cancelled);

Q_SIGNALS:
  void queryChanged();
  void replacementChanged();
  void showReplaceChanged();
  void optionsChanged();
  void resultsChanged();
  void isSearchingChanged();
  void matchCountChanged();
  void fileCountChanged();
  void regexErrorChanged();
  void resultsLimitedChanged();
  void focusTickChanged();

private:
  struct Run;
  void applyBatch(QList<FileSearchResult> batch, int runID);
  void finishSearch(int runID, bool capped);
  void flush();
  void cancelRun();
  std::optional<QString> textForReplace(const QUrl& url) const;
  bool replaceIn(const QUrl& url, const QString& query, const QString& replacement, const SearchOptions& options);

  void setResults(QList<FileSearchResult> results);
  void setIsSearching(bool value);
  void setMatchCount(int value);
  void setFileCount(int value);
  void setRegexError(const std::optional<QString>& value);
  void setResultsLimited(bool value);

  QString query_;
  QString replacement_;
  bool showReplace_ = false;
  SearchOptions options_;
  QList<FileSearchResult> results_;
  bool isSearching_ = false;
  int matchCount_ = 0;
  int fileCount_ = 0;
  std::optional<QString> regexError_;
  bool resultsLimited_ = false;
  int focusTick_ = 0;

  std::unique_ptr<QObject> debounceTask_;
  std::unique_ptr<QObject> flushTimer_;
  std::shared_ptr<Run> searchTask_;
  int runID_ = 0;
};
