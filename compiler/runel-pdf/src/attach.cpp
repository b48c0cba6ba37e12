// File attachments: each attachment element becomes one embedded file of the writer's document,
// with its MIME type checked, its date the document's and a hint whether its data is compressed
// already, which the own file-type detector below decides from the leading bytes.
#include <array>
#include <span>
#include <string_view>

#include "convert.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/pdf/attach.gen.h"

namespace runel::pdf_export {

namespace {

// A format the detector knows: its signature at an offset, its MIME type, and whether it is an
// archive, audio or video whose data compression would not shrink.
struct Signature {
  size_t offset;
  std::string_view bytes;
  std::string_view mime;
  bool compressed;
};

using namespace std::string_view_literals;

// Longer signatures first where one begins another.
constexpr Signature kSignatures[] = {
    {0, "PK\x03\x04"sv, "application/zip", true},
    {0, "PK\x05\x06"sv, "application/zip", true},
    {0, "\x1F\x8B"sv, "application/gzip", true},
    {0, "\xFD\x37\x7A\x58\x5A\x00"sv, "application/x-xz", true},
    {0, "\x28\xB5\x2F\xFD"sv, "application/zstd", true},
    {0, "\xED\xAB\xEE\xDB"sv, "application/x-rpm", true},
    {0, "\x04\x22\x4D\x18"sv, "application/x-lz4", true},
    {0, "LZIP"sv, "application/x-lzip", true},
    {0, "Rar!\x1A\x07"sv, "application/vnd.rar", true},
    {0, "BZ3v1"sv, "application/vnd.bzip3", true},
    {0, "BZh"sv, "application/x-bzip2", true},
    {0, "\x1F\x9D"sv, "application/x-compress", true},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage", true},
    {0, "\x37\x7A\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed", true},
    {0, "MSCF"sv, "application/vnd.ms-cab-compressed", true},
    {0, "!<arch>\ndebian-binary"sv, "application/vnd.debian.binary-package", true},
    {4, "ftypM4A"sv, "audio/m4a", true},
    {0, "OggS"sv, "audio/ogg", true},
    {0, "#!AMR"sv, "audio/amr", true},
    {0, "\xFF\xF1"sv, "audio/aac", true},
    {0, "\xFF\xF9"sv, "audio/aac", true},
    {0, "ID3"sv, "audio/mpeg", true},
    {0, "\xFF\xFB"sv, "audio/mpeg", true},
    {0, "\xFF\xF3"sv, "audio/mpeg", true},
    {0, "MAC "sv, "audio/x-ape", true},
    {0, "fLaC"sv, "audio/x-flac", true},
    {4, "ftypM4V"sv, "video/x-m4v", true},
    {4, "ftypqt"sv, "video/quicktime", true},
    {4, "ftyp"sv, "video/mp4", true},
    {0, "FLV"sv, "video/x-flv", true},
    {0, "\x1A\x45\xDF\xA3"sv, "video/x-matroska", true},
    // Formats whose compression is left to the writer.
    {0, "\x89PNG\r\n\x1A\n"sv, "image/png", false},
    {0, "\xFF\xD8\xFF"sv, "image/jpeg", false},
    {0, "GIF8"sv, "image/gif", false},
    {0, "%PDF-"sv, "application/pdf", false},
    {0, "<?xml"sv, "text/xml", false},
};

// Whether the data is in a format of the never-compress table: archives, audio and video.
bool compressed_already(std::span<const uint8_t> data) {
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  for (const Signature& s : kSignatures) {
    if (bytes.size() < s.offset + s.bytes.size() || bytes.substr(s.offset, s.bytes.size()) != s.bytes) continue;
    return s.compressed;
  }
  return false;
}

}  // namespace

SourceResult<void> embed_attachments(ExportContext& ec, pw::Document& document) {
  for (const Content& attachment : ec.document.introspector->query(Selector::elem(PdfAttachElem::vtable()))) {
    const PdfAttachElem& elem = unpack<PdfAttachElem>(attachment);
    Span span = attachment.span();
    pw::EmbeddedFile file;
    file.name = elem.path.derived.str();
    if (std::optional<Str> mime = elem.mime_type_with(StyleChain())) {
      if (!pw::valid_mime_type(mime->view()))
        return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "invalid mime type")});
      file.mime_type = std::string(mime->view());
    }
    if (std::optional<Str> description = elem.description_with(StyleChain()))
      file.description = std::string(description->view());
    if (std::optional<AttachedFileRelationship> relationship = elem.relationship_with(StyleChain()))
      file.relationship = static_cast<pw::EmbeddedFile::Relationship>(*relationship);
    auto owner = std::make_shared<const Bytes>(elem.data);
    file.data = owner->as_slice();
    file.owner = owner;
    file.never_compress = compressed_already(file.data);
    file.modified = document_metadata(ec, std::nullopt).creation_date;
    file.location = span.raw();
    std::string name = file.name;
    if (!document.embed_file(std::move(file)))
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "attempted to attach file " + name + " twice")});
  }
  return {};
}

}  // namespace runel::pdf_export
