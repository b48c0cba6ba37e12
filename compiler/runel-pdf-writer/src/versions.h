// The PDF version each name the writer might put in a file came with, for the names newer than
// PDF 1.4: what the writer leaves out of an older file, and what its check of the finished objects
// refuses there. Names are looked up without their slash, as keys and as values alike: none of
// these means something older in the other role.
//
// C++17 and standard headers only: the qpdf sources read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runel::pdf_writer {

// The version (0: 1.4 ... 4: 2.0) a file needs to hold the name; 0 for the names PDF 1.4 had.
// PDF/A-3 (profiles 5 to 7) brings the associated-file names of its own at any version.
uint8_t name_version(std::string_view name, uint8_t pdfa);

// Whether a file of the version (0: 1.4 ... 4: 2.0) and PDF/A profile (11: none) may hold the name.
inline bool allows(uint8_t version, uint8_t pdfa, std::string_view name) {
  return name_version(name, pdfa) <= version;
}

// "1.4" ... "2.0".
std::string_view version_name(uint8_t version);

// A name too new for the file, with the version it came with.
struct NewerName {
  std::string name;
  uint8_t version = 0;
};

// The first name of PDF object text (an object stream's body, say) that the version does not
// allow; strings and comments are passed over.
std::optional<NewerName> newer_name_in(std::string_view text, uint8_t version, uint8_t pdfa);

// "/QuadPoints needs PDF 1.6": what the writer's refusal says.
std::string describe(const NewerName& newer);

}  // namespace runel::pdf_writer
