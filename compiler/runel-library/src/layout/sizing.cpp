#include "runel/library/layout/sizing.h"

#include <utility>

#include "runel/library/foundations/value.h"

namespace runel {

void Sizing::hash(StableHasher& h) const {
  h.write_usize(m_value.index());
  if (kind() == Kind::Rel) rel().hash(h);
  if (kind() == Kind::Fr) fr().hash(h);
}

std::string Sizing::debug() const {
  switch (kind()) {
    case Kind::Auto:
      return "Auto";
    case Kind::Rel:
      return "Rel(" + rel().debug() + ")";
    case Kind::Fr:
      break;
  }
  return "Fr(" + fr().debug() + ")";
}

CastInfo Reflect<Sizing>::input() {
  return Reflect<AutoValue>::input() + Reflect<Rel<Length>>::input() + Reflect<Fr>::input();
}

bool Reflect<Sizing>::castable(const Value& v) {
  return v.kind() == ValueKind::Auto || v.kind() == ValueKind::Fraction || Reflect<Rel<Length>>::castable(v);
}

HintedResult<Sizing> FromValue<Sizing>::from_value(Value v) {
  if (v.kind() == ValueKind::Auto) return Sizing::auto_();
  if (v.kind() == ValueKind::Fraction) return Sizing(v.as<Fr>());
  if (Reflect<Rel<Length>>::castable(v)) {
    Rel<Length> rel = RUNEL_TRY(FromValue<Rel<Length>>::from_value(std::move(v)));
    return Sizing(rel);
  }
  return Err(Reflect<Sizing>::input().error(v));
}

Value IntoValue<Sizing>::into_value(Sizing v) {
  switch (v.kind()) {
    case Sizing::Kind::Auto:
      return Value::auto_();
    case Sizing::Kind::Rel:
      return Value(v.rel());
    case Sizing::Kind::Fr:
      break;
  }
  return Value(v.fr());
}

}  // namespace runel
