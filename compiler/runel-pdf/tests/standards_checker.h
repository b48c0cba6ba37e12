// A reader-side check of what a file written under PDF standards promises, through qpdf's objects:
// identification, output intent, no interpolation, no transparency under PDF/A-1, no JavaScript
// or encryption, embedded fonts, a structure tree where one is required, and the file layout of
// PDF 1.4. The rules are ours; they cover what the writer claims, not a whole standard.
//
// Plain C++17 and standard headers only: the fuzzers compile it with qpdf's headers as C++17.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runel::pdf_test {

// What the file breaks, one line per rule, under the configuration bytes (the PDF/UA-1 flag, the
// PDF/A profile from 0 for 1a to 10 for 4e or 11 for none, the version from 0 for 1.4 to 4 for
// 2.0); empty when it keeps every rule.
std::vector<std::string> standard_problems(const std::vector<uint8_t>& pdf, bool ua, uint8_t pdfa, uint8_t version);

}  // namespace runel::pdf_test
