// Titles as the outlines show them: a text split at Unicode white space, empty pieces dropped,
// joined by single spaces, so no white space leads, trails or repeats.
#pragma once

#include <string>
#include <string_view>

namespace runel::bridge {

// Expects valid UTF-8.
std::string join_words(std::string_view text);

}  // namespace runel::bridge
