// Which source file the preview shows: the locked one, else the selected file when it is a source
// file (extension "rnl" in any case), else none.
#pragma once

#include <QUrl>
#include <optional>

bool isPreviewSourceFile(const QUrl& url);
std::optional<QUrl> previewFileUrl(const std::optional<QUrl>& locked, const std::optional<QUrl>& selected);
