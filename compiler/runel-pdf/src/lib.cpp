/*
 * Exports a paged document to PDF bytes by handing it to convert_document inside a timing scope;
 * the overloads differ only in whether a warnings sink goes along.
 */
#include "runel/pdf/pdf.h"

#include "convert.h"
#include "runel/timing/timing.h"

namespace runel::runel_pdf {

SourceResult<std::vector<uint8_t>> pdf(const PagedDocument& document, const PdfOptions& options) {
  TimingScope scope("pdf");
  return pdf_export::convert_document(document, options, {}, nullptr);
}

SourceResult<std::vector<uint8_t>> pdf(const PagedDocument& document, const PdfOptions& options, Sink& warnings) {
  TimingScope scope("pdf");
  return pdf_export::convert_document(document, options, {}, nullptr, &warnings);
}

}  // namespace runel::runel_pdf
