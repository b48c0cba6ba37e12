// The translation files built into the program: one row per file, searched from the start.
//
// Each row pairs a file identifier ("de", "pt-PT") with the file's whole text, "key = term" lines
// and "# key =" comments for the terms it does not translate. Static, constant-initialised data
// that any thread may read at any time, including during static initialisation.
#pragma once

#include <span>
#include <string_view>

namespace runel::assets {

struct TranslationFile {
  std::string_view id;
  std::string_view text;
};

extern const std::span<const TranslationFile> TRANSLATION_FILES;

}  // namespace runel::assets
