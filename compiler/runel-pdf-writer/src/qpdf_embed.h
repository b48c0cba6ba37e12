// Pages of embedded PDFs as forms of the file being written: each document opened once, each
// page drawn one form XObject with its contents and resources copied over, clipped to its
// visible area and mapped onto the unit square.
//
// C++17 like every qpdf_* source; may throw, and `serialise` catches.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "qpdf_objects.h"
#include "serialise.h"

class QPDF;

namespace runel::pdf_writer::serial {

struct EmbeddedForms {
  // In the order of `Input::pdf_pages`.
  std::vector<QOH> forms;
  // The opened documents, which the copied forms read their content from until the file is
  // written.
  std::vector<std::shared_ptr<QPDF>> sources;
  // An embedded file newer than the output, or a page it lacks.
  std::optional<Output> failure;
};

EmbeddedForms embed_pages(QPDF& pdf, const Input& input);

}  // namespace runel::pdf_writer::serial
