// Flate compression through qpdf's pipelines, at the level every stream of the file uses.
// C++17 like every qpdf_* source.
#pragma once

#include <string>
#include <string_view>

namespace runel::pdf_writer::serial {

// Sets zlib's fastest level for every later compression, the writer's included.
void use_fast_flate();

// The data compressed; throws what zlib reports. `compress` in serialise.h is the catching face.
std::string deflate(std::string_view data);

}  // namespace runel::pdf_writer::serial
