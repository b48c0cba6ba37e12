#include "qpdf_compress.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <exception>
#include <memory>

#include "serialise.h"

namespace runel::pdf_writer::serial {

// Files are written on every compile for the preview: zlib's fastest level takes a fifth off the
// export of text-heavy pages for about 6% more bytes. The level is qpdf's process-wide setting,
// and only this writer uses qpdf.
void use_fast_flate() {
  static const bool fast = (Pl_Flate::setCompressionLevel(1), true);
  (void)fast;
}

std::string deflate(std::string_view data) {
  use_fast_flate();
  Pl_Buffer buffer("deflated");
  Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  flate.finish();
  std::shared_ptr<Buffer> bytes = buffer.getBufferSharedPointer();
  if (!bytes) return std::string();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

Compressed compress(std::string_view data) {
  Compressed out;
  try {
    out.bytes = deflate(data);
  } catch (const std::exception& e) {
    out.failure = e.what();
  } catch (...) {
    out.failure = "unknown failure";
  }
  return out;
}

}  // namespace runel::pdf_writer::serial
