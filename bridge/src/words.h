// Titles as the outlines show them, and the white space they split at: a text split at Unicode white space, empty pieces dropped,
// joined by single spaces, so no white space leads, trails or repeats.
#pragma once

#include <string>
#include <string_view>

namespace runel::bridge {

// Expects valid UTF-8.
std::string join_words(std::string_view text);

// The Unicode White_Space property, a fixed list of 25 characters.
bool is_white_space(char32_t c);

}  // namespace runel::bridge
