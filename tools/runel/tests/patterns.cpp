/*
 * Each call compiles its pattern afresh, so a malformed one throws std::regex_error to the caller.
 */
#include "patterns.h"

#include <regex>

namespace runel_test {

bool found(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern));
}

bool whole(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

std::vector<std::vector<std::string>> matches(const std::string& text, const std::string& pattern) {
  // Must outlive the loop, since the iterator keeps a pointer to it.
  std::regex re(pattern);
  std::vector<std::vector<std::string>> all;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    std::vector<std::string>& groups = all.emplace_back();
    // Unmatched groups become empty strings, keeping indexes fixed: (a)|(b) on "b" gives "b", "",
    // "b".
    for (const auto& group : *it) groups.push_back(group.str());
  }
  return all;
}

}  // namespace runel_test
