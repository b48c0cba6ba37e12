// How the welcome window names a recent folder: "~" and the rest when the path starts with the
// home folder's path (a plain text prefix, as users read it), else the path unchanged. Pure.
#pragma once

#include <QString>

QString displayPath(const QString& path, const QString& home);
