// File attachments. Embedding comes with the attachment features; until then each attachment
// element warns that its file is left out.
#include "convert.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/pdf/attach.gen.h"

namespace runel::pdf_export {

SourceResult<void> embed_attachments(ExportContext& ec, pw::Document& document) {
  (void)document;
  for (const Content& attachment : ec.document.introspector->query(Selector::elem(PdfAttachElem::vtable())))
    ec.warn(attachment.span(), "attachments are not embedded yet");
  return {};
}

}  // namespace runel::pdf_export
