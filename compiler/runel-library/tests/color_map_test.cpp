/*
 * Checks the module that `color_map()` returns, in three passes over its scope. The first fixes
 * the order of the names and requires opaque sRGB entries, and the other two compare the colours
 * themselves as hex strings. Ten maps are sampled out of 256 entries and five are compared whole,
 * which together covers the fifteen names. `hexes` turns a map into strings and `split` turns a
 * compact expected list into the same form, so the two can be compared directly.
 */
#include "visualize/color_map.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/visualize/color.h"

namespace runel {
namespace color_map_test {

// An unknown name gives an empty list, so a missing map shows up as a failed size or list
// comparison in the caller.
std::vector<std::string> hexes(const Module& module, std::string_view name) {
  std::vector<std::string> out;
  const Binding* binding = module.scope().get(name);
  if (!binding) return out;
  for (const Value& entry : binding->value().as<Array>().as_slice()) out.push_back(entry.as<Color>().process()->to_hex().str());
  return out;
}

// Adds the "#" that `to_hex` writes, so "9e0142 d53e4f" becomes "#9e0142" and "#d53e4f".
std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back("#" + word);
  return out;
}

TEST(ColorMap, MembersInOrderEveryEntryOpaqueRgb) {
  Module map = color_map();
  EXPECT_EQ(map.name(), std::optional<std::string_view>("map"));
  std::vector<std::string> names;
  for (const auto& [name, binding] : map.scope()) {
    names.push_back(name.str());
    for (const Value& entry : binding.value().as<Array>().as_slice()) {
      const Color& color = entry.as<Color>();
      // Must stop the test here, since the next checks dereference the process colour.
      ASSERT_TRUE(color.process());
      EXPECT_EQ(color.process()->space(), ProcessColorSpace::Srgb) << name.str();
      EXPECT_EQ(color.process()->to_vec4()[3], 1.0f) << name.str();
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"turbo", "cividis", "rainbow", "spectral", "viridis", "inferno", "magma",
                                              "plasma", "rocket", "mako", "coolwarm", "vlag", "icefire", "flare",
                                              "crest"}));
  // One module: later uses share the first one's arrays.
  EXPECT_EQ(color_map().scope().get("turbo")->value().repr(), map.scope().get("turbo")->value().repr());
}

TEST(ColorMap, LongMapsMatchTheirPublishedRows) {
  struct Case {
    const char* name;
    const char* first;
    const char* middle;
    const char* last;
  };
  const Case cases[] = {
      {"turbo", "#23171b", "#96fa50", "#900c00"},   {"cividis", "#002051", "#807c75", "#fdea45"},
      {"rainbow", "#7c4bbb", "#adf05a", "#7c4bbb"}, {"rocket", "#03051a", "#cb1b4f", "#faebdd"},
      {"mako", "#0b0405", "#357ba3", "#def5e5"},    {"coolwarm", "#3b4cc0", "#dddcdc", "#b40426"},
      {"vlag", "#2369bd", "#faf5f4", "#a9373b"},    {"icefire", "#bde7db", "#1f1e1e", "#ffd4ac"},
      {"flare", "#edb081", "#c14168", "#4b2362"},   {"crest", "#a5cd90", "#33858d", "#2c3172"},
  };
  Module map = color_map();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> entries = hexes(map, c.name);
    // Fatal on a wrong size, because entries up to 255 are indexed below.
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[0], c.first);
    EXPECT_EQ(entries[128], c.middle);
    EXPECT_EQ(entries[255], c.last);
  }
  std::vector<std::string> rainbow = hexes(map, "rainbow");
  std::vector<std::string> rows;
  // Steps of 32 would end at 256, one past the end, so the last sample is 255. The first and last
  // rows are equal because this map returns to its starting colour.
  for (size_t i : {0, 32, 64, 96, 128, 160, 192, 224, 255}) rows.push_back(rainbow[i]);
  EXPECT_EQ(rows, split("7c4bbb dd47b1 ff666a f0ab35 adf05a 6cf579 54cbc9 4c85ea 7c4bbb"));
}

TEST(ColorMap, ShortMapsAreUsedAsListed) {
  struct Case {
    const char* name;
    const char* entries;
  };
  const Case cases[] = {
      {"spectral", "9e0142 d53e4f f46d43 fdae61 fee08b ffffbf e6f598 abdda4 66c2a5 3288bd 5e4fa2"},
      {"viridis", "440154 482777 3f4a8a 31678e 26838f 1f9d8a 6cce5a b6de2b fee825"},
      {"inferno", "000004 170b3a 420a68 6b176e 932667 bb3654 dd513a f3771a fca50a f6d644 fcffa4"},
      {"magma", "000004 140e37 3b0f70 641a80 8c2981 b63679 de4968 f66f5c fe9f6d fece91 fcfdbf"},
      {"plasma", "0d0887 42039d 6a00a8 900da3 b12a90 cb4678 e16462 f1834b fca636 fccd25 f0f921"},
  };
  Module map = color_map();
  // Comparing whole lists also checks the length, such as 11 entries for spectral but 9 for
  // viridis.
  for (const Case& c : cases) EXPECT_EQ(hexes(map, c.name), split(c.entries)) << c.name;
}

}  // namespace color_map_test
}  // namespace runel
