// PDFFileView: what a project window shows in place of the editor for a PDF file of the project:
// the workspace's one PDF holder loads the file and hands back its container, the same widget for
// every PDF of the window. The real services (QPdfDocument parsed on the global thread pool, a
// QPdfView per file fitted to the width) are installed on first use. Main thread only.
#pragma once

#include <QUrl>
#include <functional>

#include "core/preview/viewers/pdf_pane_holder.h"

class QWidget;
class Workspace;

PDFFileServices realPDFFileServices();

// Shows `url`; `onFirstRender` is called once the first pages are on screen, or at once when the
// file cannot be opened.
QWidget* showPDFFile(Workspace& workspace, const QUrl& url, std::function<void()> onFirstRender);
