#include "runel/library/layout/spacing.h"

#include <utility>

#include "runel/library/foundations/args.h"

namespace runel {

bool Spacing::is_zero() const {
  if (is_fr()) return fr().is_zero();
  return rel().rel.is_zero() && rel().abs.is_zero();
}

void Spacing::hash(StableHasher& h) const {
  h.write_usize(static_cast<size_t>(kind()));
  if (is_fr()) {
    fr().hash(h);
    return;
  }
  rel().hash(h);
}

std::string Spacing::debug() const {
  if (is_fr()) return "Fr(" + fr().debug() + ")";
  return "Rel(" + rel().debug() + ")";
}

CastInfo Reflect<Spacing>::input() { return Reflect<Rel<Length>>::input() + Reflect<Fr>::input(); }

CastInfo Reflect<Spacing>::output() { return input(); }

bool Reflect<Spacing>::castable(const Value& v) {
  return Reflect<Rel<Length>>::castable(v) || v.kind() == ValueKind::Fraction;
}

HintedResult<Spacing> FromValue<Spacing>::from_value(Value v) {
  if (v.kind() == ValueKind::Fraction) return Spacing(v.as<Fr>());
  if (Reflect<Rel<Length>>::castable(v)) {
    Rel<Length> rel = RUNEL_TRY(FromValue<Rel<Length>>::from_value(std::move(v)));
    return Spacing(rel);
  }
  return Err(Reflect<Spacing>::input().error(v));
}

Value IntoValue<Spacing>::into_value(Spacing v) {
  if (v.is_fr()) return Value(v.fr());
  const Rel<Length>& rel = v.rel();
  if (rel.rel.is_zero()) return Value(rel.abs);
  if (rel.abs.is_zero()) return Value(rel.rel);
  return Value(rel);
}

namespace {

SourceResult<std::optional<bool>> take_weak(Args& args) { return args.take_named<bool>("weak"); }

}  // namespace

SourceResult<VSet> v_set(Args& args) {
  VSet set;
  set.weak = RUNEL_TRY(take_weak(args));
  set.attach = false;
  return set;
}

SourceResult<VFields> v_construct(Args& args) {
  Spacing amount = RUNEL_TRY(args.expect_positional<Spacing>("amount"));
  std::optional<bool> weak = RUNEL_TRY(take_weak(args));
  return VFields{amount, weak, false};
}

}  // namespace runel
