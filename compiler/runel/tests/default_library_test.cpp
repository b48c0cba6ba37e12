// The library as built so far: which names it binds, where, and under which category.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runel/compiler/library.h"

namespace runel {
namespace default_library_test {

// Builds the default library and checks its global scope from two sides: looking names up by key,
// and walking the scope in iteration order. The first test reads each binding's category and the
// names that must be absent, while the second flattens the scope into a list and compares
// positions. Each test builds its own library, so they share no state.
TEST(DefaultLibrary, BindsNamesUnderTheirCategories) {
  Library library = default_library();
  const Scope& global = library.global().scope();
  struct Case {
    const char* name;
    // An empty optional means the name is bound but has no category, which differs from the name
    // being unbound.
    std::optional<DefinitionCategory> category;
  };
  const Case cases[] = {
      {"bool", DefinitionCategory::Foundations}, {"assert", DefinitionCategory::Foundations},
      {"panic", DefinitionCategory::Foundations}, {"calc", DefinitionCategory::Foundations},
      {"sys", DefinitionCategory::Foundations},   {"target", DefinitionCategory::Foundations},
      {"lower", DefinitionCategory::Text},        {"lorem", DefinitionCategory::Text},
      {"strong", DefinitionCategory::Model},      {"heading", DefinitionCategory::Model},
      {"text", DefinitionCategory::Text},         {"raw", DefinitionCategory::Text},
      {"image", DefinitionCategory::Visualize},   {"metadata", DefinitionCategory::Introspection},
      {"location", DefinitionCategory::Introspection}, {"here", DefinitionCategory::Introspection},
      {"query", DefinitionCategory::Introspection}, {"locate", DefinitionCategory::Introspection},
      {"math", std::nullopt},                     {"red", std::nullopt},
      {"center", std::nullopt},                   {"ltr", std::nullopt},
  };
  for (const Case& c : cases) {
    const Binding* binding = global.get(c.name);
    // Stops the test on a missing name, since the next line dereferences the pointer; a wrong
    // category only records a failure and the loop goes on.
    ASSERT_NE(binding, nullptr) << c.name;
    EXPECT_EQ(binding->category(), c.category) << c.name;
  }
  // `std` is the library's own binding, not an entry of the global scope.
  EXPECT_EQ(global.get("std"), nullptr);
  // The default library is built without the html feature, which is what binds this module.
  EXPECT_EQ(global.get("html"), nullptr);
  // The lookup needs no null check because the loop has already asserted that "math" is bound.
  EXPECT_EQ(global.get("math")->value().repr(), Value(library.math()).repr());
}

TEST(DefaultLibrary, ListsNamesInDefinitionOrder) {
  Library library = default_library();
  std::vector<std::string> names;
  for (const auto& [name, binding] : library.global().scope()) names.push_back(name.str());
  // An absent name yields names.size(), one past the last index.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_EQ(at("bool"), 0);
  // These comparisons fix relative order only, so other names may stand between.
  EXPECT_LT(at("path"), at("repr"));
  EXPECT_LT(at("repr"), at("panic"));
  EXPECT_LT(at("panic"), at("assert"));
  EXPECT_LT(at("polygon"), at("curve"));
  // From here `+ 1` demands direct neighbours: with eval at 40, plugin must be 41, target 42, calc
  // 43 and sys 44.
  EXPECT_EQ(at("plugin"), at("eval") + 1);
  EXPECT_EQ(at("target"), at("plugin") + 1);
  EXPECT_EQ(at("calc"), at("target") + 1);
  EXPECT_EQ(at("sys"), at("calc") + 1);
  EXPECT_EQ(at("lower"), at("raw") + 1);
  EXPECT_EQ(at("upper"), at("lower") + 1);
  EXPECT_EQ(at("lorem"), at("upper") + 1);
  EXPECT_EQ(at("counter"), at("location") + 1);
  EXPECT_EQ(at("state"), at("counter") + 1);
  EXPECT_EQ(at("metadata"), at("state") + 1);
  EXPECT_EQ(at("here"), at("metadata") + 1);
  EXPECT_EQ(at("query"), at("here") + 1);
  EXPECT_EQ(at("locate"), at("query") + 1);
  EXPECT_EQ(names.back(), "bottom");
}

}  // namespace default_library_test
}  // namespace runel
