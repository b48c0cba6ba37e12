// The editor's font as the settings describe it: "System Monospaced" is the system's fixed-pitch
// font, any other name a family that falls back to it when it is not installed. GUI thread.
#pragma once

#include <QFont>
#include <QString>

class AppSettings;

QFont editorFont(const QString& name, double pointSize);
// The font of the settings' editorFontName at editorFontSize.
QFont editorFont(const AppSettings& settings);
// The key a parked layout remembers its font by: "family@13.0".
QString editorFontKey(const QFont& font);
