// The text a dropped file becomes in the editor: its path relative to the folder of the file
// being edited when both lie in the project, else its absolute path. Any thread.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace DropPaths {

// The path from folder `base` to `file`: ".." for each of base's components not shared, then
// file's own; the file's name when nothing is left.
QString relativePath(const QString& base, const QString& file);

// The path to insert for `file`; `root` and `current` may be empty.
QString insertionPath(const QUrl& file, const QUrl& root, const QUrl& current);

// The paths of the local files among `urls` (others, such as http: links, are left out), joined
// by single spaces.
QString insertionText(const QList<QUrl>& urls, const QUrl& root, const QUrl& current);

}  // namespace DropPaths
