/*
 * Keeps a list of named test mains and runs the one picked by the first argument. Registrations
 * arrive during static initialisation; main then sorts them, looks up the name and returns that
 * test's result as the exit code. Without a match it prints the known names to stderr and returns
 * 2.
 */
#include "widget_tests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace vorel_test {
namespace {
struct Registered {
  const char* name;
  WidgetTestMain main;
};

// Filled by the test files' static constants, before main.
std::vector<Registered>& registry() {
  // Local to the function so that it is built on first use, whichever file's constants are
  // initialised first.
  static std::vector<Registered> tests;
  return tests;
}
}  // namespace

bool registerWidgetTest(const char* name, WidgetTestMain main) {
  registry().push_back({name, main});
  return true;
}

}  // namespace vorel_test

int main(int argc, char** argv) {
  auto& tests = vorel_test::registry();
  std::sort(tests.begin(), tests.end(),
            [](const auto& a, const auto& b) { return std::string_view(a.name) < std::string_view(b.name); });
  const auto found = argc > 1 ? std::find_if(tests.begin(), tests.end(),
                                             [&](const auto& test) { return std::strcmp(test.name, argv[1]) == 0; })
                              : tests.end();
  if (found == tests.end()) {
    std::fprintf(stderr, "usage: %s TEST [QtTest options...]\n%s%s%sthe tests:\n", argv[0],
                 argc > 1 ? "no test named " : "", argc > 1 ? argv[1] : "", argc > 1 ? "\n" : "");
    for (const auto& test : tests) std::fprintf(stderr, "  %s\n", test.name);
    return 2;
  }
  // The test's own main sees the program's name and the arguments after the test's name.
  std::vector<char*> rest{argv[0]};
  // For "prog about_test -v2", argc is 3 and the test gets argc 2 with prog and -v2; the null
  // added next ends the array as in a real argv.
  rest.insert(rest.end(), argv + 2, argv + argc);
  rest.push_back(nullptr);
  return found->main(argc - 1, rest.data());
}
