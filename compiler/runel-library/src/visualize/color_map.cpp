/*
 * Turns the colour tables of maps.inc into a module of colour arrays. build_color_map expands the
 * include into name and entry pairs and defines each in a scope through map_value. color_map keeps
 * one such module and hands out copies.
 */
#include "visualize/color_map.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/value.h"
#include "runel/library/visualize/color.h"

namespace runel {

namespace {

struct MapData {
  std::string_view name;
  std::initializer_list<uint32_t> entries;
};

Value map_value(std::initializer_list<uint32_t> entries) {
  SharedVec<Value> items;
  items.reserve(entries.size());
  for (uint32_t rgb : entries) {
    // Each entry packs red, green and blue from the high byte down: 0xff8000 gives 1, 128 / 255
    // and 0.
    items.push(Value(Color(ProcessColor::rgb(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                                                  static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                                                  static_cast<float>(rgb & 0xff) / 255.0f))));
  }
  return Value(Array(std::move(items)));
}

}  // namespace

Module build_color_map() {
  // The data, in the scope's order.
  static const MapData maps[] = {
#define RUNEL_COLOR_MAP(name, ...) {#name, {__VA_ARGS__}},
#include "../../data/color_maps/maps.inc"
#undef RUNEL_COLOR_MAP
  };
  Scope scope;
  // Table order decides the order of definition in the scope.
  for (const MapData& map : maps) scope.define_value(map.name, map_value(map.entries));
  return Module::new_(SharedString("map"), std::move(scope));
}

Module color_map() {
  static const Module module = build_color_map();
  return module;
}

}  // namespace runel
