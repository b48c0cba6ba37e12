#include <utility>

#include "runel/library/foundations/block.h"
#include "runel/library/foundations/func.h"
#include "runel/library/layout/grid.h"

namespace runel {

TrackSizings::TrackSizings(std::vector<Sizing> tracks) {
  if (tracks.size() <= m_inline.size()) {
    for (size_t i = 0; i < tracks.size(); i++) m_inline[i] = tracks[i];
    m_len = static_cast<uint8_t>(tracks.size());
  } else {
    m_heap = std::move(tracks);
  }
}

void TrackSizings::hash(StableHasher& h) const {
  h.write_usize(size());
  for (const Sizing& s : tracks()) s.hash(h);
}

std::string TrackSizings::debug() const {
  std::string out = "TrackSizings([";
  bool first = true;
  for (const Sizing& s : tracks()) {
    out += (first ? "" : ", ") + s.debug();
    first = false;
  }
  return out + "])";
}

bool operator==(const TrackSizings& a, const TrackSizings& b) {
  std::span<const Sizing> x = a.tracks(), y = b.tracks();
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

CastInfo Reflect<TrackSizings>::input() {
  return Reflect<Sizing>::input() + CastInfo::type(types::int_) + CastInfo::type(types::array);
}

bool Reflect<TrackSizings>::castable(const Value& v) {
  return v.kind() == ValueKind::Int || v.kind() == ValueKind::Array || Reflect<Sizing>::castable(v);
}

HintedResult<TrackSizings> FromValue<TrackSizings>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) {
    NonZero<uint64_t> n = RUNEL_TRY(runel::from_value<NonZero<uint64_t>>(std::move(v)));
    if (n.get() > TrackSizings::kMaxTracks) {
      return Err(HintedString::new_(SharedString("too many tracks (at most " +
                                                 std::to_string(TrackSizings::kMaxTracks) + ")")));
    }
    return TrackSizings(std::vector<Sizing>(n.get(), Sizing::auto_()));
  }
  if (v.kind() == ValueKind::Array) {
    const Array& array = v.as<Array>();
    std::vector<Sizing> tracks;
    tracks.reserve(array.size());
    for (const Value* item = array.begin(); item != array.begin() + array.size(); item++) {
      tracks.push_back(RUNEL_TRY(runel::from_value<Sizing>(*item)));
    }
    return TrackSizings(std::move(tracks));
  }
  if (Reflect<Sizing>::castable(v)) return TrackSizings({RUNEL_TRY(runel::from_value<Sizing>(std::move(v)))});
  return Err(Reflect<TrackSizings>::input().error(v));
}

Value IntoValue<TrackSizings>::into_value(TrackSizings v) {
  Array array;
  for (const Sizing& s : v.tracks()) array.push(runel::into_value(s));
  return Value(std::move(array));
}

template <class T>
void PerCell<T>::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  switch (m_kind) {
    case Kind::Value: stable_hash(h, m_value); break;
    case Kind::Func: stable_hash(h, m_func); break;
    case Kind::Array: stable_hash(h, *m_array); break;
  }
}

template <class T>
std::string PerCell<T>::debug() const {
  switch (m_kind) {
    case Kind::Value: return "Value(" + debug_of(m_value) + ")";
    case Kind::Func: return "Func(" + m_func.as<Func>().repr().str() + ")";
    case Kind::Array: {
      std::string out = "Array([";
      for (size_t i = 0; i < m_array->size(); i++) out += (i > 0 ? ", " : "") + debug_of((*m_array)[i]);
      return out + "])";
    }
  }
  return {};
}

template <class T>
CastInfo Reflect<PerCell<T>>::input() {
  return Reflect<T>::input() + CastInfo::type(types::array) + CastInfo::type(types::function);
}

template <class T>
bool Reflect<PerCell<T>>::castable(const Value& v) {
  return v.kind() == ValueKind::Array || v.kind() == ValueKind::Func || Reflect<T>::castable(v);
}

template <class T>
HintedResult<PerCell<T>> FromValue<PerCell<T>>::from_value(Value v) {
  if (v.kind() == ValueKind::Array) {
    const Array& array = v.as<Array>();
    std::vector<T> items;
    items.reserve(array.size());
    for (const Value* item = array.begin(); item != array.begin() + array.size(); item++) {
      items.push_back(RUNEL_TRY(runel::from_value<T>(*item)));
    }
    return PerCell<T>::array(std::move(items));
  }
  if (v.kind() == ValueKind::Func) return PerCell<T>::func(std::move(v));
  if (Reflect<T>::castable(v)) return PerCell<T>(RUNEL_TRY(runel::from_value<T>(std::move(v))));
  return Err(Reflect<PerCell<T>>::input().error(v));
}

template <class T>
Value IntoValue<PerCell<T>>::into_value(PerCell<T> v) {
  switch (v.kind()) {
    case PerCell<T>::Kind::Value: return runel::into_value(v.value());
    case PerCell<T>::Kind::Func: return v.func_value();
    case PerCell<T>::Kind::Array: {
      Array array;
      for (const T& item : v.items()) array.push(runel::into_value(item));
      return Value(std::move(array));
    }
  }
  return Value::none();
}

#define RUNEL_PER_CELL(T)              \
  template class PerCell<T>;           \
  template struct Reflect<PerCell<T>>; \
  template struct FromValue<PerCell<T>>; \
  template struct IntoValue<PerCell<T>>;
RUNEL_PER_CELL(std::optional<Paint>)
RUNEL_PER_CELL(Smart<Alignment>)
RUNEL_PER_CELL(Sides<std::optional<Rel<Length>>>)
RUNEL_PER_CELL(Sides<std::optional<std::optional<Stroke>>>)
#undef RUNEL_PER_CELL

InsetPerCell fold_inset_per_cell(InsetPerCell inner, InsetPerCell outer) {
  if (inner.kind() != InsetPerCell::Kind::Value || outer.kind() != InsetPerCell::Kind::Value) return inner;
  return InsetPerCell(fold_sides(inner.value(), outer.value()));
}

StrokePerCell fold_stroke_per_cell(StrokePerCell inner, StrokePerCell outer) {
  if (inner.kind() != StrokePerCell::Kind::Value || outer.kind() != StrokePerCell::Kind::Value) return inner;
  return StrokePerCell(fold_stroke_sides(inner.value(), outer.value()));
}

}  // namespace runel
