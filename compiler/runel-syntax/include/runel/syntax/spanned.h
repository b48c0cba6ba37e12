// Spanned<T>: a value together with the span it came from.
#pragma once

#include <utility>

#include "runel/syntax/span.h"

namespace runel {

template <class T>
struct Spanned {
  T v;
  Span span;

  Spanned(T value, Span at) : v(std::move(value)), span(at) {}

  friend bool operator==(const Spanned& a, const Spanned& b) { return a.v == b.v && a.span == b.span; }
};

}  // namespace runel
