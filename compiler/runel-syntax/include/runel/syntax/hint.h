// Hint: a hint text of a diagnostic with the place it points at.
#pragma once

#include "runel/syntax/span.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct Hint {
  DiagSpan span;  // the detached span for a hint without a place of its own
  SharedString text;

  friend bool operator==(const Hint&, const Hint&) = default;
};

}  // namespace runel
