// The compiled line-breaking rules of the Chinese and Japanese segmenter: the rules of ICU's
// Japanese line segmenter in ICU's binary format, taken at build time from the ICU the program
// links (the format is tied to ICU's major version and byte order). 4-byte aligned static storage
// for the life of the process; any thread may read it.
#pragma once

#include <cstdint>
#include <span>

namespace runel::assets {

std::span<const uint8_t> cj_line_rules();

}  // namespace runel::assets
