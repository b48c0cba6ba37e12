#include "runel/pdf/pdf.h"

#include "convert.h"
#include "runel/timing/timing.h"

namespace runel::runel_pdf {

SourceResult<std::vector<uint8_t>> pdf(const PagedDocument& document, const PdfOptions& options) {
  TimingScope scope("pdf");
  return pdf_export::convert_document(document, options, {}, nullptr);
}

}  // namespace runel::runel_pdf
