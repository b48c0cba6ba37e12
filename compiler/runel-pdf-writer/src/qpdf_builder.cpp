/*
 * Turns fonts, images and colour spaces into qpdf objects owned by the file being written. Their
 * bytes end up in binary_stream, text_stream or encoded_stream, which choose between raw, Flate
 * and hex forms according to the input's ASCII setting. Colour spaces are cached in members and
 * font programs in a map, so later images, separations and fonts refer to the objects made first.
 */
#include "qpdf_builder.h"

#include <qpdf/QPDF.hh>

#include <algorithm>

namespace runel::pdf_writer::serial {

namespace {

// Breaks the line after every 32 bytes, or 64 digits, and ends with the > that ASCIIHexDecode
// takes as end of data. Empty input gives just that mark.
std::string hex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2 + size / 32 + 2);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
    if (i % 32 == 31) out.push_back('\n');
  }
  out.push_back('>');
  return out;
}

}  // namespace

QOH Builder::binary_stream(const uint8_t* bytes, size_t size, QOH dict, bool deflated) {
  QOH stream;
  if (deflated) {
    stream = QOH::newStream(&m_pdf);
    stream.replaceStreamData(std::string(bytes, bytes + size), QOH::newName("/FlateDecode"), QOH::newNull());
    // The keys are added one by one because replacing the whole dictionary would drop the filter
    // that replaceStreamData has just set.
    for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
  } else if (m_input.ascii_compatible) {
    stream = QOH::newStream(&m_pdf, hex(bytes, size));
    // The dictionary goes in first and the filter after it; the other way round the filter would
    // be lost.
    stream.replaceDict(dict);
    stream.getDict().replaceKey("/Filter", QOH::newName("/ASCIIHexDecode"));
  } else {
    stream = QOH::newStream(&m_pdf, std::string(bytes, bytes + size));
    for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
  }
  return stream;
}

QOH Builder::text_stream(std::string data, bool deflated) {
  if (deflated)
    return binary_stream(reinterpret_cast<const uint8_t*>(data.data()), data.size(), QOH::newDictionary(), true);
  if (m_input.ascii_compatible &&
      std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return binary_stream(reinterpret_cast<const uint8_t*>(data.data()), data.size(), QOH::newDictionary());
  }
  return QOH::newStream(&m_pdf, std::move(data));
}

QOH Builder::kept_stream(const uint8_t* bytes, size_t size, QOH dict) {
  // Compressed bytes are binary, so an ASCII file skips this. A compressor that returns nothing is
  // no error: the data falls through to the uncompressed form.
  if (m_input.deflate && !m_input.ascii_compatible)
    if (std::optional<std::string> packed =
            m_input.deflate(std::string_view(reinterpret_cast<const char*>(bytes), size)))
      return binary_stream(reinterpret_cast<const uint8_t*>(packed->data()), packed->size(), dict, true);
  return binary_stream(bytes, size, dict);
}

// Makes the array [/ICCBased stream] an indirect object, so that many users can point to one
// profile. n must be the profile's number of components.
QOH Builder::icc(const std::vector<uint8_t>& profile, int n) {
  QOH dict = QOH::newDictionary();
  dict.replaceKey("/N", QOH::newInteger(n));
  QOH array = QOH::newArray();
  array.appendItem(QOH::newName("/ICCBased"));
  array.appendItem(kept_stream(profile.data(), profile.size(), dict));
  return m_pdf.makeIndirectObject(array);
}

QOH Builder::encoded_stream(const std::string& data, const char* filter, QOH dict) {
  QOH stream;
  if (m_input.ascii_compatible) {
    stream = QOH::newStream(&m_pdf, hex(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    // Readers apply filters from first to last, so the hex layer, put on last, has to be named
    // first.
    QOH filters = QOH::newArray();
    filters.appendItem(QOH::newName("/ASCIIHexDecode"));
    filters.appendItem(QOH::newName(filter));
    dict.replaceKey("/Filter", filters);
    stream.replaceDict(dict);
  } else {
    stream = QOH::newStream(&m_pdf);
    stream.replaceStreamData(data, QOH::newName(filter), QOH::newNull());
    for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
  }
  return stream;
}

QOH Builder::image(const ImageObject& image) {
  // The keys an image and its soft mask have in common; the mask takes the same interpolation
  // setting.
  auto base = [&](uint32_t w, uint32_t h, int bits) {
    QOH dict = QOH::newDictionary();
    dict.replaceKey("/Type", QOH::newName("/XObject"));
    dict.replaceKey("/Subtype", QOH::newName("/Image"));
    dict.replaceKey("/Width", QOH::newInteger(w));
    dict.replaceKey("/Height", QOH::newInteger(h));
    dict.replaceKey("/BitsPerComponent", QOH::newInteger(bits));
    if (image.interpolate) dict.replaceKey("/Interpolate", QOH::newBool(true));
    return dict;
  };
  QOH dict = base(image.width, image.height, image.bits);
  // An image's own profile gets a new colour space for each image, unlike the shared defaults
  // below.
  if (image.icc) {
    dict.replaceKey("/ColorSpace", icc(*image.icc, image.components));
  } else {
    switch (image.components) {
      case 1: dict.replaceKey("/ColorSpace", gray()); break;
      case 4: dict.replaceKey("/ColorSpace", cmyk()); break;
      default: dict.replaceKey("/ColorSpace", srgb()); break;
    }
  }
  // Writes the pair 1 0 for each component, so a sample of 0 reads as full value; four components
  // give [1 0 1 0 1 0 1 0].
  if (image.inverted) {
    QOH decode = QOH::newArray();
    for (int i = 0; i < image.components; ++i) {
      decode.appendItem(QOH::newInteger(1));
      decode.appendItem(QOH::newInteger(0));
    }
    dict.replaceKey("/Decode", decode);
  }
  if (image.alpha) {
    // The mask has 8 bits per sample even when the image has 16, as alpha is kept at one byte per
    // pixel.
    QOH mask = base(image.width, image.height, 8);
    mask.replaceKey("/ColorSpace", QOH::newName("/DeviceGray"));
    dict.replaceKey("/SMask", m_pdf.makeIndirectObject(encoded_stream(*image.alpha, "/FlateDecode", mask)));
  }
  // Static, so the reference taken below outlives this call when an image has no data.
  static const std::string empty;
  const std::string& data = image.data ? *image.data : empty;
  return m_pdf.makeIndirectObject(encoded_stream(data, image.jpeg ? "/DCTDecode" : "/FlateDecode", dict));
}

QOH Builder::gray() {
  if (!m_gray.isInitialized()) m_gray = icc(m_input.gray_profile, 1);
  return m_gray;
}

QOH Builder::srgb() {
  if (!m_srgb.isInitialized()) m_srgb = icc(m_input.srgb_profile, 3);
  return m_srgb;
}

QOH Builder::cmyk() {
  // Without a profile the cached value is a plain device name, not an indirect object, and it
  // serves the same callers.
  if (!m_cmyk.isInitialized())
    m_cmyk = m_input.cmyk_profile ? icc(*m_input.cmyk_profile, 4) : QOH::newName("/DeviceCMYK");
  return m_cmyk;
}

QOH Builder::space(Space space) {
  switch (space) {
    case Space::Gray: return gray();
    case Space::Srgb: return srgb();
    case Space::Cmyk: return cmyk();
  }
  return gray();
}

QOH Builder::separation(const Separation& s) {
  size_t n = s.space == Space::Gray ? 1 : s.space == Space::Srgb ? 3 : 4;
  QOH c0 = QOH::newArray(), c1 = QOH::newArray();
  for (size_t i = 0; i < n; ++i) {
    // A tint of 0 must leave the paper white, which is 1 in grey and RGB but 0 in CMYK. The
    // exponent of 1 blends evenly: a grey component of 51 gives C1 = 0.2, and a tint of 0.5 gives
    // 0.6.
    c0.appendItem(QOH::newInteger(s.space == Space::Cmyk ? 0 : 1));
    c1.appendItem(real(static_cast<float>(s.components[i]) / 255.0f));
  }
  QOH fn = QOH::newDictionary();
  fn.replaceKey("/FunctionType", QOH::newInteger(2));
  fn.replaceKey("/Domain", QOH::parse("[0 1]"));
  fn.replaceKey("/C0", c0);
  fn.replaceKey("/C1", c1);
  fn.replaceKey("/N", QOH::newInteger(1));
  QOH array = QOH::newArray();
  array.appendItem(QOH::newName("/Separation"));
  array.appendItem(QOH::newName(s.all ? std::string("/All") : "/" + s.name));
  array.appendItem(space(s.space));
  array.appendItem(fn);
  return array;
}

QOH Builder::font(const Font& f) {
  QOH file_dict = QOH::newDictionary();
  // A bare CFF table and a whole OpenType file around one need different subtypes; TrueType
  // programs carry none.
  if (f.cff) file_dict.replaceKey("/Subtype", QOH::newName(f.bare ? "/CIDFontType0C" : "/OpenType"));
  // The fonts of one face that give glyphs second texts mostly draw the same glyphs: one program.
  QOH& file = m_font_files[f.file.get()];
  // Fonts without a file all share the null key, so each gets a new empty stream instead of the
  // cached one.
  if (!f.file || !file.isInitialized())
    file = f.file ? binary_stream(f.file->data(), f.file->size(), file_dict, f.deflated)
                  : binary_stream(nullptr, 0, file_dict, f.deflated);

  QOH descriptor = QOH::newDictionary();
  descriptor.replaceKey("/Type", QOH::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", QOH::newName("/" + f.name));
  // 4 marks the font as symbolic and 64 as italic.
  descriptor.replaceKey("/Flags", QOH::newInteger(4 | (f.italic ? 64 : 0)));
  descriptor.replaceKey("/FontBBox", rect(f.bbox[0], f.bbox[1], f.bbox[2], f.bbox[3]));
  descriptor.replaceKey("/ItalicAngle", QOH::newInteger(0));
  descriptor.replaceKey("/Ascent", real(f.ascent));
  descriptor.replaceKey("/Descent", real(f.descent));
  descriptor.replaceKey("/CapHeight", real(f.cap_height));
  descriptor.replaceKey("/StemV", QOH::newInteger(80));
  descriptor.replaceKey(f.cff ? "/FontFile3" : "/FontFile2", file);
  // PDF/A-1 asks a subset to list the glyphs it keeps, .notdef among them.
  if (m_input.pdfa <= 1) {
    // One bit per glyph, highest bit first. The last entry must hold the largest glyph, since it
    // sets the size: a last glyph of 20 gives 3 bytes, and its bit is 0x08 in the third.
    std::string bits(f.advances.empty() ? 1 : f.advances.back().first / 8 + 1, '\0');
    bits[0] = static_cast<char>(bits[0] | 0x80);
    for (const auto& entry : f.advances) {
      uint32_t g = entry.first;
      bits[g / 8] = static_cast<char>(bits[g / 8] | (0x80 >> (g % 8)));
    }
    descriptor.replaceKey("/CIDSet", binary_stream(reinterpret_cast<const uint8_t*>(bits.data()), bits.size(),
                                                   QOH::newDictionary()));
  }

  QOH widths = QOH::newArray();
  QOH run;
  // No glyph is expected at this value, so the first one opens a run. Glyphs 3, 4, 5 and 9 become
  // 3 [w3 w4 w5] 9 [w9].
  uint32_t next = UINT32_MAX;
  for (const auto& [g, advance] : f.advances) {
    if (g != next) {
      if (run.isInitialized()) widths.appendItem(run);
      widths.appendItem(QOH::newInteger(g));
      run = QOH::newArray();
    }
    run.appendItem(real(advance));
    next = g + 1;
  }
  // A run is appended only when the next one starts, so the last is still open here. Without
  // advances there is none and the array stays empty.
  if (run.isInitialized()) widths.appendItem(run);

  QOH cid = QOH::newDictionary();
  cid.replaceKey("/Type", QOH::newName("/Font"));
  cid.replaceKey("/Subtype", QOH::newName(f.cff ? "/CIDFontType0" : "/CIDFontType2"));
  cid.replaceKey("/BaseFont", QOH::newName("/" + f.name));
  cid.replaceKey("/CIDSystemInfo", QOH::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
  cid.replaceKey("/FontDescriptor", m_pdf.makeIndirectObject(descriptor));
  // A glyph missing from the widths array advances by nothing.
  cid.replaceKey("/DW", QOH::newInteger(0));
  cid.replaceKey("/W", widths);
  if (!f.cff) cid.replaceKey("/CIDToGIDMap", QOH::newName("/Identity"));

  QOH type0 = QOH::newDictionary();
  type0.replaceKey("/Type", QOH::newName("/Font"));
  type0.replaceKey("/Subtype", QOH::newName("/Type0"));
  type0.replaceKey("/BaseFont", QOH::newName("/" + f.name));
  // Codes in the page content are two bytes each and are used directly as CIDs.
  type0.replaceKey("/Encoding", QOH::newName("/Identity-H"));
  QOH descendants = QOH::newArray();
  descendants.appendItem(m_pdf.makeIndirectObject(cid));
  type0.replaceKey("/DescendantFonts", descendants);
  // Without a compressor the map can stay readable text; kept_stream would hex-encode all of it in
  // an ASCII file.
  type0.replaceKey("/ToUnicode", m_input.deflate ? kept_stream(reinterpret_cast<const uint8_t*>(f.to_unicode.data()),
                                                               f.to_unicode.size(), QOH::newDictionary())
                                                 : text_stream(f.to_unicode));
  return m_pdf.makeIndirectObject(type0);
}

}  // namespace runel::pdf_writer::serial
