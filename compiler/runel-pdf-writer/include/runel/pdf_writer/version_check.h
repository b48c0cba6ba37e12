// The check of a finished PDF file against the version it is meant to be: the writer's own walk,
// open to callers that hold a file (tests, tools). C++17, like the qpdf sources that implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace runel::pdf_writer {

// What the file's objects hold (object streams included) that PDF `version` (0: 1.4 ... 4: 2.0)
// with the PDF/A profile (11: none) lacks, as "/QuadPoints needs PDF 1.6"; or why the file could
// not be read. Nothing when the file keeps to its version.
std::optional<std::string> newer_than_version(const uint8_t* file, size_t size, uint8_t version, uint8_t pdfa = 11);

}  // namespace runel::pdf_writer
