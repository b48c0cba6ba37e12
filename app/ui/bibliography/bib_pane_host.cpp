/*
 * Borrows the bibliography view from the workspace's holder, or makes it and leaves it there.
 * holder.url records which file the view's model belongs to, and retarget() compares against it,
 * so it must be set whenever the model is.
 */
#include "ui/bibliography/bib_pane_host.h"

#include <QVBoxLayout>

#include "core/bibliography/bib_pane_holder.h"
#include "core/preview/media/viewer_cache_log.h"
#include "core/workspace/workspace.h"
#include "ui/bibliography/bib_library_view.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/widgets/divider_line.h"

BibPaneHost::BibPaneHost(Workspace& workspace, const QUrl& url, Panels& panels, QWidget* parent)
    : QWidget(parent), workspace_(workspace), url_(url) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QColor separator = SidebarStyle::color(NamedColor::separator);
  separator.setAlphaF(separator.alphaF() * 0.5f);
  column->addWidget(dividerLine(separator));

  BibPaneHolder& holder = workspace_.viewerCache.bib;
  auto* view = qobject_cast<BibLibraryView*>(holder.view());
  view_ = view;
  if (view) {
    if (viewerCacheLogging()) viewerCacheLog(bibPaneReparentedLine(holder.url, url_));
    retarget();
  } else {
    if (viewerCacheLogging()) viewerCacheLog(bibPaneCreatedLine(url_));
    view = new BibLibraryView(panels);
    // The model is set while the view is still hidden, so the reparse waits for the show() below.
    view->setModel(&holder.model(url_, workspace_));
    holder.setView(view);
    holder.url = url_;
    view_ = view;
  }
  // Adding it to this layout also takes it out of an earlier host.
  column->addWidget(view, 1);
  // Needed because a closing host hides the view explicitly.
  view->show();
}

BibPaneHost::~BibPaneHost() {
  // The view outlives its hosts: the holder keeps it for the next one.
  if (view_ && view_->parentWidget() == this) {
    // Hidden before it loses its parent; a later host that already took it is left alone.
    view_->hide();
    view_->setParent(nullptr);
  }
}

void BibPaneHost::setURL(const QUrl& url) {
  url_ = url;
  if (view_) retarget();
}

void BibPaneHost::retarget() {
  BibPaneHolder& holder = workspace_.viewerCache.bib;
  if (holder.url == url_) return;
  view_->setModel(&holder.model(url_, workspace_));
  holder.url = url_;
}
