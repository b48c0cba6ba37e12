/*
 * Compares a test's output with a stored file and reports the first place where they part.
 * expect_golden either rewrites the file, when the environment asks for it, or reads it and passes
 * both texts to golden_diff, whose empty result means equality. The diff works on lines that keep
 * their line feeds, so a difference in the final line feed counts as a changed line. Only the
 * first differing region is shown, not every one.
 */
#include "runel/test_support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace runel::test_support {

namespace {

// Equal lines shown around the changed ones; how far to look for the sides to agree again; how
// many lines of each side to show when they do not.
constexpr size_t kContext = 3;
// Bounds each side separately: up to 8 removed and 8 added lines are tried.
constexpr size_t kResync = 8;
constexpr size_t kAfter = 4;

// The views point into the given text, which must outlive them. "a\nb" gives "a\n" and "b"; an
// empty text gives no lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // Without a line feed, end becomes the last index, so that end + 1 below takes exactly the
    // rest and the loop finishes.
    if (end == std::string_view::npos) end = text.size() - 1;
    lines.push_back(text.substr(0, end + 1));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The line as shown in the diff: a missing final line feed is made visible.
std::string shown(std::string_view line) {
  if (line.ends_with('\n')) return std::string(line);
  return std::string(line) + " (no line feed at the end)\n";
}

}  // namespace

// A file that cannot be opened reads as the empty text, so a missing golden file shows up as a
// difference from any output that is not empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> golden_inputs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".rnl") files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// Only the exact value "1" turns rewriting on; "0" or "true" leaves the comparison in force.
bool update_golden() {
  const char* value = std::getenv("RUNEL_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

std::string golden_diff(std::string_view expected, std::string_view actual) {
  if (expected == actual) return "";
  std::vector<std::string_view> want = lines_of(expected);
  std::vector<std::string_view> got = lines_of(actual);
  size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) first++;

  // The fewest lines of both sides after which they agree again, if that is near.
  size_t removed = std::min(want.size() - first, kAfter);
  size_t added = std::min(got.size() - first, kAfter);
  bool resynced = false;
  // Trying totals in rising order finds the smallest change first. For "a b c" against "a X b c",
  // one line each, first is 1 and total 1 with a = 0, b = 1 matches "b" with "b": nothing removed,
  // one line added.
  for (size_t total = 1; total <= 2 * kResync && !resynced; total++) {
    for (size_t a = 0; a <= total && !resynced; a++) {
      size_t b = total - a;
      // Both sides running out together also counts as agreeing, which covers changes that reach
      // the end of the texts.
      bool both_end = first + a == want.size() && first + b == got.size();
      bool agree = first + a < want.size() && first + b < got.size() && want[first + a] == got[first + b];
      if (a > kResync || b > kResync || !(both_end || agree)) continue;
      removed = a;
      added = b;
      resynced = true;
    }
  }

  std::string out = "first difference at line " + std::to_string(first + 1) + " (expected " +
                    std::to_string(want.size()) + " lines, actual " + std::to_string(got.size()) + "):\n";
  // The subtraction is capped at first, since size_t would wrap around when the difference lies
  // within the first three lines.
  for (size_t i = first - std::min(first, kContext); i < first; i++) out += "  " + shown(want[i]);
  for (size_t i = first; i < first + removed; i++) out += "- " + shown(want[i]);
  for (size_t i = first; i < first + added; i++) out += "+ " + shown(got[i]);
  if (resynced) {
    for (size_t i = first + removed; i < std::min(want.size(), first + removed + kContext); i++) {
      out += "  " + shown(want[i]);
    }
  }
  return out;
}

void expect_golden(const std::string& path, const std::string& actual) {
  if (update_golden()) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::string diff = golden_diff(read_file(path), actual);
  if (!diff.empty()) ADD_FAILURE() << path << " differs from the output (RUNEL_UPDATE_GOLDEN=1 rewrites it)\n" << diff;
}

}  // namespace runel::test_support
