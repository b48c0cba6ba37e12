// File attachments. Attachment elements come with the attachment features: the query finds none
// until then, so nothing is embedded.
#include "convert.h"
#include "runel/library/foundations/selector.h"

namespace runel::pdf_export {

SourceResult<void> embed_attachments(ExportContext& ec, pw::Document& document) {
  (void)ec, (void)document;
  return {};
}

}  // namespace runel::pdf_export
