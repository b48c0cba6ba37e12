/*
 * Wraps content in a PDF marker element that records the role the content plays. The public
 * builders differ only in the kind they choose; the shared helper packs the element and carries
 * over the body's span. A kind is a variant plus a flag, and the flag shows in the hash and debug
 * text for Bibliography alone.
 */
#include "runel/library/pdf/marker_tag.h"

#include <utility>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/pdf/accessibility.gen.h"

namespace runel {

namespace {

Content tag(PdfMarkerTagKind kind, Content body) {
  // Read first, because the next line moves the body into the element.
  Span span = body.span();
  return pack(PdfMarkerTag{std::move(body), kind}).spanned(span);
}

using V = PdfMarkerTagKind::Variant;

}  // namespace

void PdfMarkerTagKind::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_variant));
  // The flag is hashed only where it has meaning, so a stray flag on another kind cannot make
  // equal markers hash apart. Bibliography with the flag set writes its variant byte, then 1.
  if (m_variant == Variant::Bibliography) h.write_u8(m_flag ? 1 : 0);
}

std::string PdfMarkerTagKind::debug() const {
  switch (m_variant) {
    case V::OutlineBody: return "OutlineBody";
    case V::Bibliography: return m_flag ? "Bibliography(true)" : "Bibliography(false)";
    case V::BibEntry: return "BibEntry";
    case V::ListItemLabel: return "ListItemLabel";
    case V::ListItemBody: return "ListItemBody";
    case V::TermsItemLabel: return "TermsItemLabel";
    case V::TermsItemBody: return "TermsItemBody";
    case V::Label: return "Label";
  }
  // Reached only if the variant holds a value outside the cases above.
  return "Label";
}

Content PdfMarkerTag::OutlineBody(Content body) { return tag(PdfMarkerTagKind(V::OutlineBody), std::move(body)); }
Content PdfMarkerTag::Bibliography(bool numbered, Content body) {
  return tag(PdfMarkerTagKind::bibliography(numbered), std::move(body));
}
Content PdfMarkerTag::BibEntry(Content body) { return tag(PdfMarkerTagKind(V::BibEntry), std::move(body)); }
Content PdfMarkerTag::ListItemLabel(Content body) { return tag(PdfMarkerTagKind(V::ListItemLabel), std::move(body)); }
Content PdfMarkerTag::ListItemBody(Content body) { return tag(PdfMarkerTagKind(V::ListItemBody), std::move(body)); }
Content PdfMarkerTag::TermsItemLabel(Content body) {
  return tag(PdfMarkerTagKind(V::TermsItemLabel), std::move(body));
}
Content PdfMarkerTag::TermsItemBody(Content body) { return tag(PdfMarkerTagKind(V::TermsItemBody), std::move(body)); }
Content PdfMarkerTag::Label(Content body) { return tag(PdfMarkerTagKind(V::Label), std::move(body)); }

}  // namespace runel
