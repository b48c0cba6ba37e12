// EmbeddedPdf: a PDF file whose pages a document places as forms, drawn as vectors.
//
// Borrows the file's bytes, which `owner` keeps alive; immutable and shared through
// `EmbeddedPdfRef`, safe to keep across documents and to read from any thread. A document opens
// each distinct buffer once, when it is finished, and writes one form per page it drew.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace runel::pdf_writer {

struct EmbeddedPdf {
  std::span<const uint8_t> data;
  std::shared_ptr<const void> owner;
};
using EmbeddedPdfRef = std::shared_ptr<const EmbeddedPdf>;

}  // namespace runel::pdf_writer
