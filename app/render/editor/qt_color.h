// The editor's plain colours as Qt colours, resolved for one appearance.
#pragma once

#include <QColor>

#include "core/editor/services/editor_color.h"

inline QColor toQColor(const Rgba& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }
inline QColor toQColor(const EditorColor& c, bool dark) { return toQColor(c.resolved(dark)); }
