/*
 * Maps the four directions to their opposites, their start and end sides and their texts, and
 * connects them to the language's values. A direction travels as a dynamic value: into_value wraps
 * it, and from_value unwraps it or reports a cast error. The functions in the dir namespace mostly
 * forward to the Dir methods, while from and to build a direction out of an alignment.
 */
#include "runel/library/layout/dir.h"

#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/layout/dir.gen.h"
#include "runel/library/layout/sides.h"

namespace runel {

Dir Dir::inv() const {
  switch (m_kind) {
    case LTR: return RTL;
    case RTL: return LTR;
    case TTB: return BTT;
    case BTT: return TTB;
  }
  // Reached only if m_kind holds none of the four enumerators.
  return m_kind;
}

Alignment Dir::start() const {
  switch (m_kind) {
    case LTR: return HAlignment::Left;
    case RTL: return HAlignment::Right;
    case TTB: return VAlignment::Top;
    case BTT: return VAlignment::Bottom;
  }
  return HAlignment::Left;
}

// The end is the start of the opposite direction: for RTL, inv gives LTR, whose start is Left.
Alignment Dir::end() const { return inv().start(); }

std::string Dir::debug() const {
  switch (m_kind) {
    case LTR: return "LTR";
    case RTL: return "RTL";
    case TTB: return "TTB";
    case BTT: return "BTT";
  }
  return {};
}

SharedString Dir::repr() const {
  switch (m_kind) {
    case LTR: return SharedString("ltr");
    case RTL: return SharedString("rtl");
    case TTB: return SharedString("ttb");
    case BTT: return SharedString("btt");
  }
  return {};
}

// Accepts the same values as from_value below; the two tests must stay in step.
bool Reflect<Dir>::castable(const Value& v) {
  return v.kind() == ValueKind::Dyn && v.as<DynValue>().downcast<Dir>() != nullptr;
}

HintedResult<Dir> FromValue<Dir>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const Dir* dir = v.as<DynValue>().downcast<Dir>()) return *dir;
  }
  return Err(Reflect<Dir>::input().error(v));
}

Value IntoValue<Dir>::into_value(Dir v) { return Value(DynValue::make(v)); }

void extend_type_scope_direction(Scope& scope) {
  // The bound names come from repr, so changing its text also renames the constants.
  for (Dir dir : {Dir::LTR, Dir::RTL, Dir::TTB, Dir::BTT}) scope.define_value(dir.repr().view(), into_value(dir));
  for (const NativeFuncData* func : {&kDirFrom, &kDirTo, &kDirAxis, &kDirSign, &kDirStart, &kDirEnd, &kDirInv}) {
    scope.define_func_with_data(*func);
  }
}

}  // namespace runel

namespace runel::dir {

MessageResult<Dir> from(Alignment side) {
  switch (RUNEL_TRY(side_of(side))) {
    case Side::Left: return Dir(Dir::LTR);
    case Side::Top: return Dir(Dir::TTB);
    case Side::Right: return Dir(Dir::RTL);
    case Side::Bottom: return Dir(Dir::BTT);
  }
  return Dir(Dir::LTR);
}

MessageResult<Dir> to(Alignment side) {
  // A failed conversion returns its error here. For a right alignment, from gives RTL and the
  // inverse is LTR, which ends at the right.
  Dir start = RUNEL_TRY(from(side));
  return start.inv();
}

Str axis(Dir self_) { return Str(self_.is_horizontal() ? "horizontal" : "vertical"); }
int64_t sign(Dir self_) { return self_.is_positive() ? 1 : -1; }
Alignment start(Dir self_) { return self_.start(); }
Alignment end(Dir self_) { return self_.end(); }
Dir inv(Dir self_) { return self_.inv(); }

}  // namespace runel::dir
