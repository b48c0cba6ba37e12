// Serialising through qpdf's object model and writer. qpdf reports failures by throwing: this file
// is compiled with exceptions, and nothing thrown leaves it; every failure becomes a writer error.
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fmt/format.h>

#include "state.h"

namespace runel::pdf_writer {

namespace {

using QOH = QPDFObjectHandle;

QOH real(float v) {
  std::string text;
  write_number(text, v);
  // A whole number stays an integer; parsing the text would cost a tokenizer per number.
  if (text.find('.') == std::string::npos) return QOH::newInteger(std::stoll(text));
  return QOH::newReal(text);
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

  // A stream of text; ASCII-hex like binary data when it holds other bytes and the file must stay
  // ASCII.
  QOH text_stream(std::string data) {
    if (m_settings.ascii_compatible &&
        std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
      return binary_stream(bytes, QOH::newDictionary());
    }
    return QOH::newStream(&m_pdf, std::move(data));
  }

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
    std::vector<std::pair<uint32_t, std::string_view>> entries;
    for (uint32_t g : use.glyphs)
      if (const std::string* text = use.text_of(g)) entries.emplace_back(g, *text);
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
  if (label->start) dict.replaceKey("/St", QOH::newInteger(*label->start));
  return dict;
}

// A text string: as it is when every byte reads the same in PDFDocEncoding, else UTF-16BE.
QOH text_string(const std::string& text) {
  bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r';
  });
  return QOH::newString(plain ? text : utf16be(text));
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

// D:YYYYMMDDHHmmSS+HH'mm' for the information dictionary, or YYYY-MM-DDTHH:mm:SS+HH:mm for XMP,
// as far as the date goes.
std::string format_date(const Date& d, bool pdf) {
  std::string out = fmt::format(fmt::runtime(pdf ? "D:{:04}{:02}{:02}" : "{:04}-{:02}-{:02}"), d.year, d.month, d.day);
  if (!d.time) return out;
  const auto& [hour, minute, second] = *d.time;
  out += fmt::format(fmt::runtime(pdf ? "{:02}{:02}{:02}" : "T{:02}:{:02}:{:02}"), hour, minute, second);
  if (d.offset) {
    int h = d.offset->first, m = d.offset->second;
    char sign = h < 0 || m < 0 ? '-' : '+';
    out += fmt::format(fmt::runtime(pdf ? "{}{:02}'{:02}'" : "{}{:02}:{:02}"), sign, std::abs(h), std::abs(m));
  }
  return out;
}

// XML character data. Characters XML 1.0 cannot hold at all (most C0 controls, U+FFFE, U+FFFF) are
// left out, so the packet stays well-formed; a carriage return is kept as a reference, and with
// `ascii` every character past ASCII too.
void xml_text(std::string& out, std::string_view text, bool ascii) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\r': out += "&#xD;"; continue;
      default: break;
    }
    if (c < 0x20 && c != '\t' && c != '\n') continue;
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    if (ascii && c >= 0x80) {
      size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (len == 1 || i + len > text.size()) continue;  // not a character's start
      uint32_t cp = c & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      out += fmt::format("&#x{:X};", cp);
      i += len - 1;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
}

// The packet in UTF-8, or in ASCII with references (and the begin mark empty, which also says UTF-8).
std::string xmp_packet(const Metadata& m, bool ascii) {
  std::string out = ascii ? "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                          : "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  out +=
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  auto element = [&](std::string_view name, std::string_view container, const std::vector<std::string>& items,
                     bool default_lang) {
    out += fmt::format("<{}><rdf:{}>", name, container);
    for (const std::string& item : items) {
      out += default_lang ? "<rdf:li xml:lang=\"x-default\">" : "<rdf:li>";
      xml_text(out, item, ascii);
      out += "</rdf:li>";
    }
    out += fmt::format("</rdf:{}></{}>\n", container, name);
  };
  auto simple = [&](std::string_view name, std::string_view text) {
    out += fmt::format("<{}>", name);
    xml_text(out, text, ascii);
    out += fmt::format("</{}>\n", name);
  };
  if (m.title) element("dc:title", "Alt", {*m.title}, true);
  if (!m.authors.empty()) element("dc:creator", "Seq", m.authors, false);
  if (m.description) element("dc:description", "Alt", {*m.description}, true);
  if (!m.keywords.empty()) {
    element("dc:subject", "Bag", m.keywords, false);
    simple("pdf:Keywords", join(m.keywords));
  }
  if (m.language) element("dc:language", "Bag", {*m.language}, false);
  if (m.creator) simple("xmp:CreatorTool", *m.creator);
  if (m.creation_date) simple("xmp:CreateDate", format_date(*m.creation_date, false));
  out += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";
  return out;
}

// [page /XYZ x y null] in the page's upward space; an uninitialised handle past the pages.
QOH xyz(const std::vector<QOH>& pages, const Document::State& state, const Xyz& at) {
  if (at.page >= pages.size()) return QOH();
  QOH target = QOH::newArray();
  target.appendItem(pages[at.page]);
  target.appendItem(QOH::newName("/XYZ"));
  target.appendItem(real(at.x));
  target.appendItem(real(state.pages[at.page].settings.height - at.y));
  target.appendItem(QOH::newNull());
  return target;
}

// The limits of PDF 1.4: arrays of 8191 entries, dictionaries of 4095, reals up to 32767.
constexpr size_t kMaxArray = 8191;
constexpr size_t kMaxDictionary = 4095;
constexpr double kMaxReal = 32767;

std::optional<WriterError::Limit> object_limit(QOH root) {
  std::vector<QOH> stack{std::move(root)};
  while (!stack.empty()) {
    QOH object = std::move(stack.back());
    stack.pop_back();
    if (object.isReal() && std::fabs(object.getNumericValue()) > kMaxReal) return WriterError::Limit::Number;
    if (object.isArray()) {
      if (static_cast<size_t>(object.getArrayNItems()) > kMaxArray) return WriterError::Limit::Array;
      for (const QOH& item : object.aitems())
        if (!item.isIndirect()) stack.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      QOH dict = object.isStream() ? object.getDict() : object;
      if (dict.getKeys().size() > kMaxDictionary) return WriterError::Limit::Dictionary;
      for (const auto& [key, value] : dict.ditems())
        if (!value.isIndirect()) stack.push_back(value);
    }
  }
  return std::nullopt;
}

std::optional<WriterError::Limit> content_limit(const std::string& content) {
  auto input = std::make_shared<BufferInputSource>("content", content);
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  // The entries of each open array.
  std::vector<size_t> arrays;
  for (;;) {
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
    auto type = token.getType();
    if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad) break;
    if (type == QPDFTokenizer::tt_array_close) {
      if (!arrays.empty()) arrays.pop_back();
      continue;
    }
    if (!arrays.empty() && ++arrays.back() > kMaxArray) return WriterError::Limit::Array;
    if (type == QPDFTokenizer::tt_array_open) arrays.push_back(0);
    if (type == QPDFTokenizer::tt_real && std::fabs(std::atof(token.getValue().c_str())) > kMaxReal)
      return WriterError::Limit::Number;
  }
  return std::nullopt;
}

WriterError limit_error(WriterError::Limit limit) {
  WriterError error;
  error.kind = WriterError::Kind::Limit;
  error.limit = limit;
  return error;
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
    if (settings.version == 0)
      if (auto limit = content_limit(record.content)) return limit_error(*limit);
    page.replaceKey("/Contents", builder.text_stream(std::move(record.content)));
    page = pdf.makeIndirectObject(page);
    pdf.addPage(page, false);
    pages.push_back(page);
    labels = labels || s.label.has_value();
  }

  // Link annotations, once every page exists to point at.
  QOH border = QOH::newArray();
  for (int i = 0; i < 3; ++i) border.appendItem(QOH::newInteger(0));
  for (size_t i = 0; i < state.pages.size(); ++i) {
    const PageRecord& record = state.pages[i];
    if (record.links.empty()) continue;
    float height = record.settings.height;
    QOH annots = QOH::newArray();
    for (const LinkAnnotation& link : record.links) {
      QOH annot = QOH::newDictionary();
      annot.replaceKey("/Type", QOH::newName("/Annot"));
      annot.replaceKey("/Subtype", QOH::newName("/Link"));
      const auto& r = link.rect;
      annot.replaceKey("/Rect", rect(r[0], height - r[3], r[2], height - r[1]));
      annot.replaceKey("/Border", border);
      annot.replaceKey("/F", QOH::newInteger(4));
      if (link.alt) annot.replaceKey("/Contents", text_string(*link.alt));
      const LinkTarget& t = link.target;
      switch (t.kind) {
        case LinkTarget::Kind::Uri: {
          QOH action = QOH::newDictionary();
          action.replaceKey("/Type", QOH::newName("/Action"));
          action.replaceKey("/S", QOH::newName("/URI"));
          action.replaceKey("/URI", QOH::newString(t.uri));
          annot.replaceKey("/A", action);
          break;
        }
        case LinkTarget::Kind::Xyz: {
          QOH dest = xyz(pages, state, t.at);
          if (!dest.isInitialized()) continue;
          annot.replaceKey("/Dest", dest);
          break;
        }
        case LinkTarget::Kind::Named:
          if (!t.named) continue;
          annot.replaceKey("/Dest", QOH::newString(t.named->name));
          break;
      }
      annots.appendItem(pdf.makeIndirectObject(annot));
    }
    pages[i].replaceKey("/Annots", annots);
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
      QOH target = xyz(pages, state, dests[i]->at);
      if (!target.isInitialized()) continue;
      names.appendItem(QOH::newString(dests[i]->name));
      names.appendItem(target);
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Names", names);
    QOH name_dict = QOH::newDictionary();
    name_dict.replaceKey("/Dests", pdf.makeIndirectObject(tree));
    root.replaceKey("/Names", name_dict);
  }

  // The outline: items come parents first, so one pass links siblings and a backward pass counts
  // descendants, without recursion however deep the headings nest.
  const std::vector<OutlineItem>& outline = state.outline;
  if (!outline.empty()) {
    QOH root_item = pdf.makeIndirectObject(QOH::parse("<< /Type /Outlines >>"));
    std::vector<QOH> items;
    items.reserve(outline.size());
    std::vector<QOH> last_child(outline.size() + 1);  // the root's at the end
    std::vector<QOH> first_child(outline.size() + 1);
    for (size_t i = 0; i < outline.size(); ++i) {
      const OutlineItem& o = outline[i];
      size_t parent = o.parent && *o.parent < i ? *o.parent : outline.size();
      QOH item = QOH::newDictionary();
      item.replaceKey("/Title", text_string(o.title));
      item.replaceKey("/Parent", parent == outline.size() ? root_item : items[parent]);
      if (QOH dest = xyz(pages, state, o.at); dest.isInitialized()) item.replaceKey("/Dest", dest);
      item = pdf.makeIndirectObject(item);
      if (last_child[parent].isInitialized()) {
        last_child[parent].replaceKey("/Next", item);
        item.replaceKey("/Prev", last_child[parent]);
      } else {
        first_child[parent] = item;
      }
      last_child[parent] = item;
      items.push_back(item);
    }
    std::vector<long long> descendants(outline.size() + 1, 0);
    for (size_t i = outline.size(); i-- > 0;) {
      const OutlineItem& o = outline[i];
      size_t parent = o.parent && *o.parent < i ? *o.parent : outline.size();
      descendants[parent] += 1 + descendants[i];
    }
    for (size_t i = 0; i <= outline.size(); ++i) {
      QOH item = i == outline.size() ? root_item : items[i];
      if (!first_child[i].isInitialized()) continue;
      item.replaceKey("/First", first_child[i]);
      item.replaceKey("/Last", last_child[i]);
      item.replaceKey("/Count", QOH::newInteger(descendants[i]));
    }
    root.replaceKey("/Outlines", root_item);
  }

  const Metadata& meta = state.metadata;
  QOH info = QOH::newDictionary();
  if (meta.title) info.replaceKey("/Title", text_string(*meta.title));
  if (!meta.authors.empty()) info.replaceKey("/Author", text_string(join(meta.authors)));
  if (meta.description) info.replaceKey("/Subject", text_string(*meta.description));
  if (!meta.keywords.empty()) info.replaceKey("/Keywords", text_string(join(meta.keywords)));
  if (meta.creator) info.replaceKey("/Creator", text_string(*meta.creator));
  if (meta.creation_date) info.replaceKey("/CreationDate", QOH::newString(format_date(*meta.creation_date, true)));
  if (!info.getKeys().empty()) pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
  if (meta.language) root.replaceKey("/Lang", text_string(*meta.language));
  if (meta.right_to_left) root.replaceKey("/ViewerPreferences", QOH::parse("<< /Direction /R2L >>"));
  QOH xmp = builder.text_stream(xmp_packet(meta, settings.ascii_compatible));
  xmp.getDict().replaceKey("/Type", QOH::newName("/Metadata"));
  xmp.getDict().replaceKey("/Subtype", QOH::newName("/XML"));
  root.replaceKey("/Metadata", xmp);

  if (settings.version == 0) {
    for (QOH& object : pdf.getAllObjects())
      if (auto limit = object_limit(object)) return limit_error(*limit);
  }

  if (settings.document_id) {
    QOH id = QOH::newArray();
    id.appendItem(QOH::newString(*settings.document_id));
    id.appendItem(QOH::newString(*settings.document_id));
    pdf.getTrailer().replaceKey("/ID", id);
  }

  // Files are written on every compile for the preview: zlib's fastest level takes a fifth off
  // the export of text-heavy pages for about 6% more bytes. The level is qpdf's process-wide
  // setting, and only this writer uses qpdf.
  static const bool fast = (Pl_Flate::setCompressionLevel(1), true);
  (void)fast;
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
