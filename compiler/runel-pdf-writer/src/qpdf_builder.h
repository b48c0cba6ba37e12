// The objects a document's pages share: streams, colour spaces and embedded fonts, made once each
// in the file's qpdf object model.
//
// Borrows the file and the input for its lifetime. C++17 like every qpdf_* source; may throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qpdf_objects.h"
#include "serialise.h"

class QPDF;

namespace runel::pdf_writer::serial {

class Builder {
 public:
  Builder(QPDF& pdf, const Input& input) : m_pdf(pdf), m_input(input) {}

  // A stream of binary data; ASCII-hex when the file must stay ASCII. Data compressed already is
  // marked so, and the writer keeps it as it is.
  QOH binary_stream(const uint8_t* bytes, size_t size, QOH dict, bool deflated = false);
  // A stream of text; ASCII-hex like binary data when it holds other bytes and the file must stay
  // ASCII.
  QOH text_stream(std::string data, bool deflated = false);

  // The ICC-based spaces, each made on first use.
  QOH gray();
  QOH srgb();
  QOH cmyk();
  QOH space(Space space);
  QOH separation(const Separation& s);

  // The Type0 font with its descendant, descriptor, embedded file and ToUnicode map.
  QOH font(const Font& f);

  // The image XObject with its soft mask.
  QOH image(const ImageObject& image);

 private:
  QOH icc(const std::vector<uint8_t>& profile, int n);
  // A stream the input's compressor keeps between files (the profiles, the ToUnicode maps), else
  // as `binary_stream` writes it.
  QOH kept_stream(const uint8_t* bytes, size_t size, QOH dict);
  // Data already encoded by `filter`; in an ASCII file hex-encoded on top.
  QOH encoded_stream(const std::string& data, const char* filter, QOH dict);

  QPDF& m_pdf;
  const Input& m_input;
  QOH m_gray, m_srgb, m_cmyk;
  // Each embedded font program once, by its bytes' address.
  std::map<const void*, QOH> m_font_files;
};

}  // namespace runel::pdf_writer::serial
