// A range of UTF-16 code units in a text: the unit of QString indices and of the bridge's offsets.
#pragma once

#include <QtGlobal>

struct TextRange {
  qint64 location = 0;
  qint64 length = 0;
  bool operator==(const TextRange&) const = default;
};
