// A one-pixel horizontal rule in a given ink, the divider every panel draws between its parts.
#pragma once

#include <QFrame>

class QColor;

QFrame* dividerLine(const QColor& ink, QWidget* parent = nullptr);
