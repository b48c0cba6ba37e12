// Replacing a file so that nobody sees it half written: the bytes go to a temporary file beside
// the target, are flushed to disk, and one rename puts them in place. A failure, or a run killed
// before the rename, leaves the target as it was; a kill can leave the temporary file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace runel {

// None on success, else what failed, in words ("no such file or directory").
std::optional<std::string> write_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);

}  // namespace runel
