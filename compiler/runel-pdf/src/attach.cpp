// File attachments. The attachment element is not bound in the library yet, so the query finds
// none and nothing is embedded; the embedding comes with the attachment features.
#include "convert.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/pdf/attach.gen.h"

namespace runel::pdf_export {

SourceResult<void> embed_attachments(ExportContext& ec, pw::Document& document) {
  (void)document;
  auto attachments = ec.document.introspector->query(Selector::elem(PdfAttachElem::vtable()));
  (void)attachments;
  return {};
}

}  // namespace runel::pdf_export
