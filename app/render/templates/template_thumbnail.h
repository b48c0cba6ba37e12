// The picture of a template's first page, "thumbnail.png" in its package folder: the entry file
// compiled by the built-in compiler off the main thread, the first page drawn 600 points wide at 2
// pixels a point. Written once; a template that does not compile, or a folder that cannot be
// written, gets none and says nothing. Main thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "core/templates/template_store.h"

namespace TemplateStore {

// The PDF of the entry text's own compile in the scaffold folder; none when it fails. Any thread.
std::optional<QByteArray> compilePDF(const QString& text, const RunelTemplate& templ);

// Draws the thumbnail when the entry file can be read and compiles; `done` runs on the main thread
// either way, when the work has ended.
void renderThumbnail(const RunelTemplate& templ, std::function<void()> done = {});

// The first page of `pdf` as a PNG 600 points wide (2 pixels a point, 144 dpi); none when there is
// no first page or it has no width.
std::optional<QByteArray> firstPagePng(const QByteArray& pdf);

}  // namespace TemplateStore
