// MediaImageView: what a project window shows in place of the editor for an image or SVG file:
// the workspace's one media holder loads the file and hands back its zoom view, the same widget for
// every media file of the window. The real services (QImageReader, the bridge's rasteriser with
// QSvgRenderer behind it, the global thread pool) are installed on first use. Main thread only.
#pragma once

#include <QUrl>
#include <functional>

#include "core/preview/media/media_image_pane_holder.h"

class QWidget;
class Workspace;

MediaServices realMediaServices();

// Shows `url`; `onFirstRender` is called once the first picture is on screen (at once when warm).
QWidget* showMediaImage(Workspace& workspace, const QUrl& url, std::function<void()> onFirstRender);
