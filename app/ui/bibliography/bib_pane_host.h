// BibPaneHost: what a project window shows for a bibliography file: a hairline over the window's
// one bibliography pane, which the workspace's holder keeps. The first host makes the pane; later
// hosts take the same view over (moving it into themselves) and only swap its model when the file
// changed. Deleting a host leaves the view with the holder. Main thread.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "ui/bibliography/bib_library_view.h"

class Panels;
class Workspace;

class BibPaneHost : public QWidget {
  Q_OBJECT

public:
  BibPaneHost(Workspace& workspace, const QUrl& url, Panels& panels, QWidget* parent = nullptr);
  ~BibPaneHost() override;

  // Shows another file (or the same one: nothing happens).
  void setURL(const QUrl& url);
  const QUrl& url() const { return url_; }
  BibLibraryView* view() const { return view_; }

private:
  void retarget();

  Workspace& workspace_;
  QUrl url_;
  // Not the holder's: the window may outlive its workspace while it is torn down.
  QPointer<BibLibraryView> view_;
};
