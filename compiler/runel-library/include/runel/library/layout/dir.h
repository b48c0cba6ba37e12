// Dir: one of the four directions into which content is laid out.
//
// One byte (LTR 0, RTL 1, TTB 2, BTT 3) that owns nothing; copy it freely and share it across
// threads. In the language it travels as a dynamic value of the type `direction`, written as the
// constants `ltr`, `rtl`, `ttb` and `btt`.
#pragma once

#include <cstdint>
#include <string>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/align.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Dir {
 public:
  enum Kind : uint8_t { LTR = 0, RTL = 1, TTB = 2, BTT = 3 };

  constexpr Dir(Kind kind) : m_kind(kind) {}  // NOLINT: implicit by design, `Dir::RTL` is a Dir

  constexpr Kind kind() const { return m_kind; }
  // LTR and RTL.
  constexpr bool is_horizontal() const { return m_kind == LTR || m_kind == RTL; }
  // Coordinates grow along LTR and TTB.
  constexpr bool is_positive() const { return m_kind == LTR || m_kind == TTB; }
  Dir inv() const;
  // The alignment at which the direction starts, and the one at which it ends.
  Alignment start() const;
  Alignment end() const;

  static Type native_type() { return Type(types::direction); }

  // "LTR".
  std::string debug() const;
  // "ltr": the constant's name, so the text evaluates back to the same direction.
  SharedString repr() const;
  void hash(StableHasher& h) const { h.write_u8(m_kind); }

  friend bool operator==(Dir, Dir) = default;

 private:
  Kind m_kind;
};

static_assert(sizeof(Dir) == 1);

// A direction value (a dynamic value carrying a Dir); anything else fails with the mismatch
// expecting direction.
template <>
struct Reflect<Dir> {
  static CastInfo input() { return CastInfo::type(types::direction); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Dir> {
  static HintedResult<Dir> from_value(Value v);
};
template <>
struct IntoValue<Dir> {
  static Value into_value(Dir v);
};

}  // namespace runel
