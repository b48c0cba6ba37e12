// BibPaneHolder: a project window's one bibliography pane, kept by its viewer cache: the file the
// pane shows, one model per bibliography file shown so far (never evicted, only re-keyed after
// moves), and the pane's single view, which the user interface makes once and then moves into
// every new host. Main thread; the view and the models are released there.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BibPaneModel;
class Workspace;

class BibPaneHolder {
public:
  using Mapping = std::function<std::optional<QUrl>(const QUrl&)>;

  BibPaneHolder();
  ~BibPaneHolder();
  BibPaneHolder(const BibPaneHolder&) = delete;
  BibPaneHolder& operator=(const BibPaneHolder&) = delete;

  // The file the view shows; empty until it was first shown.
  QUrl url;

  // The model of `fileURL`, made on first use.
  BibPaneModel& model(const QUrl& fileURL, Workspace& workspace);
  BibPaneModel* existingModel(const QUrl& fileURL) const;
  qsizetype modelCount() const { return qsizetype(models_.size()); }
  // Whether the view exists and shows `fileURL`: showing it again costs nothing.
  bool isWarm(const QUrl& fileURL) const { return view_ && url == fileURL; }
  // After moves and renames: each model, and the shown file, follow their files; the view is
  // left alone, so the next showing under the new name rebuilds nothing.
  void remapURLs(const Mapping& mapping);

  QObject* view() const { return view_.data(); }
  // Takes the view; it is deleted with the holder unless its window deleted it first.
  void setView(QObject* view) { view_ = view; }

private:
  std::vector<std::pair<QUrl, std::unique_ptr<BibPaneModel>>> models_;
  QPointer<QObject> view_;
};

// The line a host logs when it takes over the existing view: "📦 bib pane re-parented (url
// 'a.bib' → 'b.bib')", "nil" for a holder that shows no file.
QString bibPaneReparentedLine(const QUrl& from, const QUrl& to);
QString bibPaneCreatedLine(const QUrl& url);
