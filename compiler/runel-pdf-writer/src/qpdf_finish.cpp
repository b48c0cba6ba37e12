// Serialising through qpdf's object model and writer. qpdf reports failures by throwing: this file
// is compiled with exceptions, and nothing thrown leaves it; every failure becomes a writer error.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <fmt/format.h>

#include "state.h"

namespace runel::pdf_writer {

namespace {

using QOH = QPDFObjectHandle;

QOH real(float v) {
  std::string text;
  write_number(text, v);
  return QOH::parse(text);
}

QOH rect(float x0, float y0, float x1, float y1) {
  QOH a = QOH::newArray();
  for (float v : {x0, y0, x1, y1}) a.appendItem(real(v));
  return a;
}

std::string hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2 + bytes.size() / 32 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
    if (i % 32 == 31) out.push_back('\n');
  }
  out.push_back('>');
  return out;
}

class Builder {
 public:
  Builder(QPDF& pdf, const Settings& settings) : m_pdf(pdf), m_settings(settings) {}

  // A stream of binary data; ASCII-hex when the file must stay ASCII.
  QOH binary_stream(std::span<const uint8_t> bytes, QOH dict) {
    QOH stream;
    if (m_settings.ascii_compatible) {
      stream = QOH::newStream(&m_pdf, hex(bytes));
      stream.replaceDict(dict);
      stream.getDict().replaceKey("/Filter", QOH::newName("/ASCIIHexDecode"));
    } else {
      stream = QOH::newStream(&m_pdf, std::string(bytes.begin(), bytes.end()));
      for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
    }
    return stream;
  }

  QOH text_stream(std::string data) { return QOH::newStream(&m_pdf, std::move(data)); }

  QOH icc(const std::vector<uint8_t>& profile, int n) {
    QOH dict = QOH::newDictionary();
    dict.replaceKey("/N", QOH::newInteger(n));
    QOH array = QOH::newArray();
    array.appendItem(QOH::newName("/ICCBased"));
    array.appendItem(binary_stream(profile, dict));
    return m_pdf.makeIndirectObject(array);
  }

  QOH gray() {
    if (!m_gray.isInitialized()) m_gray = icc(gray_profile(), 1);
    return m_gray;
  }
  QOH srgb() {
    if (!m_srgb.isInitialized()) m_srgb = icc(srgb_profile(), 3);
    return m_srgb;
  }
  QOH cmyk() {
    if (!m_cmyk.isInitialized())
      m_cmyk = m_settings.cmyk_profile.empty() ? QOH::newName("/DeviceCMYK")
                                               : icc(dateless_profile(m_settings.cmyk_profile), 4);
    return m_cmyk;
  }
  QOH space(ProcessColor::Space space) {
    switch (space) {
      case ProcessColor::Space::Gray: return gray();
      case ProcessColor::Space::Srgb: return srgb();
      case ProcessColor::Space::Cmyk: return cmyk();
    }
    return gray();
  }

  QOH separation(const Separation& s) {
    const ProcessColor& alt = s.alternate;
    size_t n = alt.space == ProcessColor::Space::Gray ? 1 : alt.space == ProcessColor::Space::Srgb ? 3 : 4;
    QOH c0 = QOH::newArray(), c1 = QOH::newArray();
    for (size_t i = 0; i < n; ++i) {
      c0.appendItem(QOH::newInteger(alt.space == ProcessColor::Space::Cmyk ? 0 : 1));
      c1.appendItem(real(static_cast<float>(alt.components[i]) / 255.0f));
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
    array.appendItem(space(alt.space));
    array.appendItem(fn);
    return array;
  }

  std::variant<QOH, WriterError> font(const FontUse& use) {
    auto subset = subset_font(use);
    if (auto* reason = std::get_if<std::string>(&subset)) {
      WriterError error;
      error.kind = WriterError::Kind::Font;
      error.font = use.font;
      error.reason = *reason;
      return error;
    }
    const auto& bytes = std::get<std::vector<uint8_t>>(subset);
    const Font& f = *use.font;

    // The tag names the glyph set, so that different subsets of one face get different names.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (char c : f.postscript_name()) mix(static_cast<uint8_t>(c));
    for (uint32_t g : use.glyphs) mix(g);
    std::string name;
    for (int i = 0; i < 6; ++i, h /= 26) name.push_back(static_cast<char>('A' + h % 26));
    name += "+" + f.postscript_name();

    QOH file_dict = QOH::newDictionary();
    if (f.is_cff()) file_dict.replaceKey("/Subtype", QOH::newName("/OpenType"));
    QOH file = binary_stream(bytes, file_dict);

    QOH descriptor = QOH::newDictionary();
    descriptor.replaceKey("/Type", QOH::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QOH::newName("/" + name));
    descriptor.replaceKey("/Flags", QOH::newInteger(4 | (f.is_italic() ? 64 : 0)));
    descriptor.replaceKey("/FontBBox", rect(f.bbox()[0], f.bbox()[1], f.bbox()[2], f.bbox()[3]));
    descriptor.replaceKey("/ItalicAngle", QOH::newInteger(0));
    descriptor.replaceKey("/Ascent", real(f.ascender()));
    descriptor.replaceKey("/Descent", real(f.descender()));
    descriptor.replaceKey("/CapHeight", real(f.cap_height()));
    descriptor.replaceKey("/StemV", QOH::newInteger(80));
    descriptor.replaceKey(f.is_cff() ? "/FontFile3" : "/FontFile2", file);

    QOH widths = QOH::newArray();
    QOH run;
    uint32_t next = UINT32_MAX;
    for (uint32_t g : use.glyphs) {
      if (g != next) {
        if (run.isInitialized()) widths.appendItem(run);
        widths.appendItem(QOH::newInteger(g));
        run = QOH::newArray();
      }
      run.appendItem(real(f.advance(g)));
      next = g + 1;
    }
    if (run.isInitialized()) widths.appendItem(run);

    QOH cid = QOH::newDictionary();
    cid.replaceKey("/Type", QOH::newName("/Font"));
    cid.replaceKey("/Subtype", QOH::newName(f.is_cff() ? "/CIDFontType0" : "/CIDFontType2"));
    cid.replaceKey("/BaseFont", QOH::newName("/" + name));
    cid.replaceKey("/CIDSystemInfo", QOH::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
    cid.replaceKey("/FontDescriptor", m_pdf.makeIndirectObject(descriptor));
    cid.replaceKey("/DW", QOH::newInteger(0));
    cid.replaceKey("/W", widths);
    if (!f.is_cff()) cid.replaceKey("/CIDToGIDMap", QOH::newName("/Identity"));

    QOH type0 = QOH::newDictionary();
    type0.replaceKey("/Type", QOH::newName("/Font"));
    type0.replaceKey("/Subtype", QOH::newName("/Type0"));
    type0.replaceKey("/BaseFont", QOH::newName("/" + name));
    type0.replaceKey("/Encoding", QOH::newName("/Identity-H"));
    QOH descendants = QOH::newArray();
    descendants.appendItem(m_pdf.makeIndirectObject(cid));
    type0.replaceKey("/DescendantFonts", descendants);
    type0.replaceKey("/ToUnicode", text_stream(to_unicode(use)));
    return m_pdf.makeIndirectObject(type0);
  }

  static std::string to_unicode(const FontUse& use) {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<uint32_t, std::string>> entries(use.text.begin(), use.text.end());
    for (size_t i = 0; i < entries.size(); i += 100) {
      size_t n = std::min<size_t>(100, entries.size() - i);
      fmt::format_to(std::back_inserter(out), "{} beginbfchar\n", n);
      for (size_t k = i; k < i + n; ++k) {
        fmt::format_to(std::back_inserter(out), "<{:04X}> <", entries[k].first);
        std::string units = utf16be(entries[k].second).substr(2);
        for (unsigned char c : units) fmt::format_to(std::back_inserter(out), "{:02X}", c);
        out.append(">\n");
      }
      out.append("endbfchar\n");
    }
    out.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return out;
  }

 private:
  QPDF& m_pdf;
  const Settings& m_settings;
  QOH m_gray, m_srgb, m_cmyk;
};

const char* version_text(uint8_t version) {
  static const char* texts[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  return texts[std::min<uint8_t>(version, 4)];
}

QOH label_dict(const std::optional<PageLabel>& label) {
  QOH dict = QOH::newDictionary();
  if (!label) return dict;
  static const char* styles[] = {nullptr, "/D", "/r", "/R", "/a", "/A"};
  if (label->style != PageLabel::Style::None)
    dict.replaceKey("/S", QOH::newName(styles[static_cast<int>(label->style)]));
  if (!label->prefix.empty()) dict.replaceKey("/P", QOH::newUnicodeString(label->prefix));
  if (label->offset != 1) dict.replaceKey("/St", QOH::newInteger(label->offset));
  return dict;
}

std::variant<std::vector<uint8_t>, WriterError> write(const Settings& settings, Document::State& state) {
  QPDF pdf;
  pdf.emptyPDF();
  Builder builder(pdf, settings);

  QOH resources = QOH::newDictionary();
  QOH fonts = QOH::newDictionary();
  for (size_t k = 0; k < state.fonts.size(); ++k) {
    auto font = builder.font(state.fonts[k]);
    if (auto* error = std::get_if<WriterError>(&font)) return *error;
    fonts.replaceKey(fmt::format("/F{}", k), std::get<QOH>(font));
  }
  if (!state.fonts.empty()) resources.replaceKey("/Font", fonts);
  QOH spaces = QOH::newDictionary();
  if (state.gray) spaces.replaceKey("/Cg", builder.gray());
  if (state.srgb) spaces.replaceKey("/Crgb", builder.srgb());
  if (state.cmyk) spaces.replaceKey("/Ccmyk", builder.cmyk());
  for (size_t k = 0; k < state.separations.size(); ++k)
    spaces.replaceKey(fmt::format("/Cs{}", k), builder.separation(state.separations[k]));
  if (!spaces.getKeys().empty()) resources.replaceKey("/ColorSpace", spaces);
  if (!state.opacities.empty()) {
    QOH states = QOH::newDictionary();
    for (size_t k = 0; k < state.opacities.size(); ++k) {
      QOH gs = QOH::newDictionary();
      gs.replaceKey("/Type", QOH::newName("/ExtGState"));
      gs.replaceKey("/ca", real(state.opacities[k].first));
      gs.replaceKey("/CA", real(state.opacities[k].second));
      states.replaceKey(fmt::format("/Gs{}", k), gs);
    }
    resources.replaceKey("/ExtGState", states);
  }
  resources = pdf.makeIndirectObject(resources);

  std::vector<QOH> pages;
  bool labels = false;
  for (PageRecord& record : state.pages) {
    const PageSettings& s = record.settings;
    QOH page = QOH::newDictionary();
    page.replaceKey("/Type", QOH::newName("/Page"));
    page.replaceKey("/MediaBox", rect(0, 0, s.width, s.height));
    if (s.trim_box) {
      const auto& t = *s.trim_box;
      page.replaceKey("/TrimBox", rect(t[0], s.height - t[3], t[2], s.height - t[1]));
    }
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", builder.text_stream(std::move(record.content)));
    page = pdf.makeIndirectObject(page);
    pdf.addPage(page, false);
    pages.push_back(page);
    labels = labels || s.label.has_value();
  }

  QOH root = pdf.getRoot();
  if (labels) {
    QOH nums = QOH::newArray();
    for (size_t i = 0; i < state.pages.size(); ++i) {
      nums.appendItem(QOH::newInteger(static_cast<long long>(i)));
      nums.appendItem(label_dict(state.pages[i].settings.label));
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Nums", nums);
    root.replaceKey("/PageLabels", tree);
  }

  if (!state.dests.empty()) {
    std::vector<const NamedDestination*> dests;
    for (const auto& d : state.dests) dests.push_back(d.get());
    std::stable_sort(dests.begin(), dests.end(), [](auto* a, auto* b) { return a->name < b->name; });
    QOH names = QOH::newArray();
    for (size_t i = 0; i < dests.size(); ++i) {
      if (i > 0 && dests[i]->name == dests[i - 1]->name) {
        WriterError error;
        error.kind = WriterError::Kind::DuplicateNamedDestination;
        return error;
      }
      if (dests[i]->page >= pages.size()) continue;
      float height = state.pages[dests[i]->page].settings.height;
      QOH target = QOH::newArray();
      target.appendItem(pages[dests[i]->page]);
      target.appendItem(QOH::newName("/XYZ"));
      target.appendItem(real(dests[i]->x));
      target.appendItem(real(height - dests[i]->y));
      target.appendItem(QOH::newNull());
      names.appendItem(QOH::newString(dests[i]->name));
      names.appendItem(target);
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Names", names);
    QOH name_dict = QOH::newDictionary();
    name_dict.replaceKey("/Dests", pdf.makeIndirectObject(tree));
    root.replaceKey("/Names", name_dict);
  }

  if (settings.document_id) {
    QOH id = QOH::newArray();
    id.appendItem(QOH::newString(*settings.document_id));
    id.appendItem(QOH::newString(*settings.document_id));
    pdf.getTrailer().replaceKey("/ID", id);
  }

  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.setDeterministicID(true);
  writer.forcePDFVersion(version_text(settings.version));
  if (settings.pretty) {
    writer.setQDFMode(true);
    writer.setDecodeLevel(qpdf_dl_none);
  } else if (settings.compress) {
    writer.setCompressStreams(true);
    writer.setObjectStreamMode(qpdf_o_generate);
  } else {
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
  }
  writer.write();
  std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
  const uint8_t* data = buffer->getBuffer();
  return std::vector<uint8_t>(data, data + buffer->getSize());
}

}  // namespace

std::variant<std::vector<uint8_t>, WriterError> Document::finish() && {
  try {
    return write(m_settings, *m_state);
  } catch (const std::exception& e) {
    WriterError error;
    error.kind = WriterError::Kind::Internal;
    error.reason = e.what();
    return error;
  } catch (...) {
    WriterError error;
    error.kind = WriterError::Kind::Internal;
    error.reason = "unknown failure";
    return error;
  }
}

}  // namespace runel::pdf_writer
