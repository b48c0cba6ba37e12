// Embedded files: their streams and /Filespec dictionaries, the catalogue's name tree of them and
// its list of associated files. C++17 like every qpdf_* source; may throw.
#pragma once

#include "qpdf_builder.h"
#include "qpdf_objects.h"
#include "serialise.h"

class QPDF;

namespace runel::pdf_writer::serial {

// Adds the input's files to the catalogue `root`, beside the names it may hold already.
void embed_files(QPDF& pdf, Builder& builder, const Input& input, QOH root);

}  // namespace runel::pdf_writer::serial
