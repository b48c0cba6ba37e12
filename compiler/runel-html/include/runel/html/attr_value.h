// The value types of the attribute kinds and their attribute texts. Each wrapper casts from the
// language value its kind accepts; `IntoAttr::into_attr` writes the text an attribute gets. All are
// plain values, cheap to copy; the texts are fresh strings.
#pragma once

#include <cstdint>

#include "runel/library/foundations/cast.h"
#include "runel/utils/shared_string.h"

namespace runel {
class Color;
class Datetime;
struct Duration;
struct PositiveF64;
template <class T>
class NonZero;
}  // namespace runel

namespace runel::html {

// Booleans written as "true"/"false", "yes"/"no" and "on"/"off".
struct TrueFalseBool {
  bool value;
};
struct YesNoBool {
  bool value;
};
struct OnOffBool {
  bool value;
};
// `none` written as the empty text and as "undefined".
struct NoneEmpty {};
struct NoneUndefined {};
// A direction along the line only: ltr or rtl.
struct HorizontalDir {
  bool rtl;
};
// The size of an icon, width then height.
struct IconSize {
  uint64_t width;
  uint64_t height;
};
// One entry of a `srcset` and of a `sizes` list, held as their finished texts.
struct ImageCandidate {
  SharedString text;
};
struct SourceSize {
  SharedString text;
};

struct IntoAttr {
  static SharedString into_attr(NoneValue);
  static SharedString into_attr(NoneEmpty);
  static SharedString into_attr(NoneUndefined);
  static SharedString into_attr(AutoValue);
  static SharedString into_attr(TrueFalseBool value);
  static SharedString into_attr(YesNoBool value);
  static SharedString into_attr(OnOffBool value);
  static SharedString into_attr(HorizontalDir value);
  static SharedString into_attr(SharedString text);
  static SharedString into_attr(char32_t c);
  static SharedString into_attr(int64_t value);
  static SharedString into_attr(uint64_t value);
  static SharedString into_attr(NonZero<uint64_t> value);
  // The shortest text that reads back, never with an exponent: 2, 0.5, 0.0000001, NaN, inf.
  static SharedString into_attr(double value);
  static SharedString into_attr(PositiveF64 value);
  // 2024-01-02, 09:05 (seconds only when not zero), 2024-01-02T09:05.
  static SharedString into_attr(const Datetime& datetime);
  // Whole units: "1h 1m 1s".
  static SharedString into_attr(const Duration& duration);
  // The colour's CSS text.
  static SharedString into_attr(const Color& color);
  static SharedString into_attr(IconSize size);
  static SharedString into_attr(const ImageCandidate& candidate);
  static SharedString into_attr(const SourceSize& size);
};

}  // namespace runel::html

namespace runel {

#define RUNEL_HTML_ATTR_CAST(T)                                  \
  template <>                                                    \
  struct Reflect<html::T> {                                      \
    static CastInfo input();                                     \
    static CastInfo output() { return input(); }                 \
    static bool castable(const Value& v);                        \
  };                                                             \
  template <>                                                    \
  struct FromValue<html::T> {                                    \
    static HintedResult<html::T> from_value(Value v);            \
  };
RUNEL_HTML_ATTR_CAST(TrueFalseBool)
RUNEL_HTML_ATTR_CAST(YesNoBool)
RUNEL_HTML_ATTR_CAST(OnOffBool)
RUNEL_HTML_ATTR_CAST(NoneEmpty)
RUNEL_HTML_ATTR_CAST(NoneUndefined)
RUNEL_HTML_ATTR_CAST(HorizontalDir)
RUNEL_HTML_ATTR_CAST(IconSize)
RUNEL_HTML_ATTR_CAST(ImageCandidate)
RUNEL_HTML_ATTR_CAST(SourceSize)
#undef RUNEL_HTML_ATTR_CAST

}  // namespace runel
