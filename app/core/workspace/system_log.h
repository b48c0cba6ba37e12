// The app's system log: failures the user is not shown, one line each on standard error. The
// text is written as given, never used as a format.
#pragma once

#include <QString>

// Writes "Vorel: " and `text` as one line.
void logSystemLine(const QString& text);
