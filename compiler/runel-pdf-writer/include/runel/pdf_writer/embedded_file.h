// EmbeddedFile: a file carried inside the PDF, listed by readers beside the document.
//
// Borrows its bytes, which `owner` keeps alive: a document never copies them, so a large file
// costs its size once however the caller holds it. A plain value otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runel/pdf_writer/date.h"

namespace runel::pdf_writer {

struct EmbeddedFile {
  // How the file relates to the document.
  enum class Relationship : uint8_t { Source, Data, Alternative, Supplement, Unspecified };

  // Unique in the document.
  std::string name;
  // A type and a subtype, as `valid_mime_type` accepts them.
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
  std::optional<Date> modified;
  std::span<const uint8_t> data;
  std::shared_ptr<const void> owner;
  // Data that is compressed already (archives, most audio and video) is written as it is.
  bool never_compress = false;
  Relationship relationship = Relationship::Unspecified;
  // The span reported with validation errors about the file.
  std::optional<uint64_t> location;
};

// Whether the text is type "/" subtype, both tokens of printable ASCII without spaces and the
// separators ()<>@,;:\"/[]?=.
bool valid_mime_type(std::string_view text);

}  // namespace runel::pdf_writer
