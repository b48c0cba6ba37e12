// The record list's type badges: the named colour of each entry type and the pale capsule behind
// its text, the type colour blended 16 % into white, or into a grey of 0.17 when dark. Pure.
#pragma once

#include <QString>

#include "core/editor/services/named_colors.h"

NamedColor bibTypeColor(const QString& entryType);
Rgba bibBadgeFill(const QString& entryType, bool dark);
