// Golden files: expected output kept in files beside the tests and compared line by line. With
// RUNEL_UPDATE_GOLDEN=1 in the environment the tests rewrite them from the actual output instead,
// and the diff is reviewed like code.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace runel::test_support {

// The file's bytes; an unreadable file reads as empty.
std::string read_file(const std::string& path);

// The documents of a golden folder: its `.rnl` files, sorted, so that runs and test names keep one
// order.
std::vector<std::filesystem::path> golden_inputs(const std::filesystem::path& folder);

// Whether RUNEL_UPDATE_GOLDEN=1 is set.
bool update_golden();

// Empty when both texts are equal. Otherwise the number of the first line that differs, a few
// equal lines before it, then the next few lines of each side ("-" expected, "+" actual): what a
// reader needs, instead of both texts whole.
std::string golden_diff(std::string_view expected, std::string_view actual);

// Under the switch, writes `actual` to the file. Otherwise compares it with the file's text and
// fails the test with the diff and the file's name when they differ.
void expect_golden(const std::string& path, const std::string& actual);

}  // namespace runel::test_support
