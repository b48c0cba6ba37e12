// Regular expressions over the PDF tools' output. std::regex is compiled here once: each unit
// that instantiates it pays about 3 s of compile time.
#pragma once

#include <string>
#include <vector>

namespace runel_test {

// Whether `pattern` (ECMAScript) matches somewhere in `text`, or the whole of it.
bool found(const std::string& text, const std::string& pattern);
bool whole(const std::string& text, const std::string& pattern);

// Every match of `pattern` in `text`, each as its groups, the whole match first.
std::vector<std::vector<std::string>> matches(const std::string& text, const std::string& pattern);

}  // namespace runel_test
