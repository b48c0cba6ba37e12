// The PDF export: a laid-out paged document into the bytes of a PDF file, or the diagnostics that
// prevented it.
//
// Runs on the caller's thread; the options and the document are only read. The font conversions
// inside are the only state an export shares with others.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runel/layout/paged_document.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/layout/page.h"
#include "runel/pdf/standards.h"

namespace runel {

class Sink;
namespace pdf_writer {
class FileSink;
}

// The creator tool named in the metadata.
struct PdfCreator {
  enum class Kind : uint8_t { None, Automatic, Custom };
  Kind kind = Kind::Automatic;
  std::string custom;
};

struct PdfTimestamp {
  Datetime datetime;
  // UTC, or an offset of hours and minutes.
  bool utc = true;
  int8_t hours = 0;
  int8_t minutes = 0;
};

struct PdfOptions {
  // The document identifier's bytes; absent lets the writer choose.
  std::optional<std::string> document_id;
  // The pages to export; absent exports every page.
  std::optional<PageRanges> page_ranges;
  PdfCreator creator;
  std::optional<PdfTimestamp> timestamp;
  PdfConfiguration configuration = PdfConfiguration::default_();
  bool tagged = true;
  // Uncompressed, ASCII-only and indented instead of small.
  bool readable_output = false;
  // Keep each page's drawing, so that a later export draws an equal page without walking it; a
  // one-shot export has no later one.
  bool keep_pages = true;
  // The pages of the document being exported, which the export lets go once it has drawn them
  // all: a one-shot export's frames are then the largest thing it holds, and the tag tree and the
  // file come in after them. Null keeps them.
  SharedVec<Page>* drop_drawn_pages = nullptr;
  // Where the file is written as it is made, when set: the export's bytes are then empty, and an
  // export that fails may have written part of a file there.
  pdf_writer::FileSink* file = nullptr;

  static PdfOptions default_() { return PdfOptions(); }
};

namespace runel_pdf {

// The PDF file of the document, under the timing scope "pdf".
[[nodiscard]] SourceResult<std::vector<uint8_t>> pdf(const PagedDocument& document, const PdfOptions& options);
// The same, with a warning in `warnings` for each element whose output the export leaves out
// (curves, clip paths, attachments), once per span and message.
[[nodiscard]] SourceResult<std::vector<uint8_t>> pdf(const PagedDocument& document, const PdfOptions& options,
                                                     Sink& warnings);

// How many pages exports in this process have walked and how many they drew from an equal page an
// earlier export kept: an unchanged page costs a lookup and no walk.
struct PageCounts {
  uint64_t walked = 0;
  uint64_t kept = 0;
};
PageCounts page_counts();

}  // namespace runel_pdf

}  // namespace runel
