#include "runel/library/layout/align.h"

#include <algorithm>

#include <fmt/format.h>

#include "runel/library/foundations/dynamic.h"

namespace runel {

namespace {

std::string_view debug_name(HAlignment h) {
  switch (h) {
    case HAlignment::Start: return "Start";
    case HAlignment::Left: return "Left";
    case HAlignment::Center: return "Center";
    case HAlignment::Right: return "Right";
    case HAlignment::End: return "End";
  }
  return "Start";
}

std::string_view debug_name(VAlignment v) {
  switch (v) {
    case VAlignment::Top: return "Top";
    case VAlignment::Horizon: return "Horizon";
    case VAlignment::Bottom: return "Bottom";
  }
  return "Top";
}

}  // namespace

std::string_view alignment_name(HAlignment h) {
  switch (h) {
    case HAlignment::Start: return "start";
    case HAlignment::Left: return "left";
    case HAlignment::Center: return "center";
    case HAlignment::Right: return "right";
    case HAlignment::End: return "end";
  }
  return "start";
}

std::string_view alignment_name(VAlignment v) {
  switch (v) {
    case VAlignment::Top: return "top";
    case VAlignment::Horizon: return "horizon";
    case VAlignment::Bottom: return "bottom";
  }
  return "top";
}

MessageResult<Alignment> Alignment::add(Alignment lhs, Alignment rhs) {
  if (lhs.m_kind == Kind::H && rhs.m_kind == Kind::V) return both(lhs.m_x, rhs.m_y);
  if (lhs.m_kind == Kind::V && rhs.m_kind == Kind::H) return both(rhs.m_x, lhs.m_y);
  // The messages name the shapes in their fixed order, whatever the order of the operands.
  Kind first = std::min(lhs.m_kind, rhs.m_kind);
  Kind second = std::max(lhs.m_kind, rhs.m_kind);
  if (first == second) {
    switch (first) {
      case Kind::H: return Err(SharedString("cannot add two horizontal alignments"));
      case Kind::V: return Err(SharedString("cannot add two vertical alignments"));
      case Kind::Both: return Err(SharedString("cannot add two 2D alignments"));
    }
  }
  if (first == Kind::H) return Err(SharedString("cannot add a horizontal and a 2D alignment"));
  return Err(SharedString("cannot add a vertical and a 2D alignment"));
}

std::string Alignment::debug() const {
  switch (m_kind) {
    case Kind::H: return fmt::format("H({})", debug_name(m_x));
    case Kind::V: return fmt::format("V({})", debug_name(m_y));
    case Kind::Both: return fmt::format("Both({}, {})", debug_name(m_x), debug_name(m_y));
  }
  return {};
}

SharedString Alignment::repr() const {
  switch (m_kind) {
    case Kind::H: return SharedString(alignment_name(m_x));
    case Kind::V: return SharedString(alignment_name(m_y));
    case Kind::Both: return SharedString(fmt::format("{} + {}", alignment_name(m_x), alignment_name(m_y)));
  }
  return {};
}

void Alignment::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  if (m_kind != Kind::V) h.write_u8(static_cast<uint8_t>(m_x));
  if (m_kind != Kind::H) h.write_u8(static_cast<uint8_t>(m_y));
}

bool Reflect<Alignment>::castable(const Value& v) {
  return v.kind() == ValueKind::Dyn && v.as<DynValue>().downcast<Alignment>() != nullptr;
}

HintedResult<Alignment> FromValue<Alignment>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const Alignment* alignment = v.as<DynValue>().downcast<Alignment>()) return *alignment;
  }
  return Err(Reflect<Alignment>::input().error(v));
}

Value IntoValue<Alignment>::into_value(Alignment v) { return Value(DynValue::make(v)); }

}  // namespace runel
