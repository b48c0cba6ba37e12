/*
 * Sets up a throwaway home for the test process: mkdtemp makes the folder, setenv points HOME and
 * the XDG variables into it, and an exit handler deletes it. One global string holds the path for
 * both the handler and homeFolder(), so homeFolder() is an empty string until isolateHome() has
 * run.
 */
#include "test_home.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vorel_test {
namespace {
std::string home;

void removeHome() {
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}
}  // namespace

void isolateHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorel-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
  if (!mkdtemp(pattern.data())) {
    std::perror("vorel tests: mkdtemp");
    std::exit(2);
  }
  home = pattern;
  std::atexit(removeHome);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  // Qt wants its runtime folder private to the user.
  std::string runtime = home + "/runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

void isolateWidgetTest() {
  isolateHome();
  setenv("VOREL_APPEARANCE", "light", 1);
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as no display; a platform the caller already chose is kept.
  if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

const char* homeFolder() { return home.c_str(); }

}  // namespace vorel_test
