// Serialising through qpdf's object model and writer. qpdf reports failures by throwing: this file
// is compiled with exceptions, and nothing thrown leaves it; every failure becomes an `Output`
// failure. It is compiled as C++17 and sees the writer only through serialise.h.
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
#include <memory>

#include "serialise.h"

namespace runel::pdf_writer::serial {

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

class Builder {
 public:
  Builder(QPDF& pdf, const Input& input) : m_pdf(pdf), m_input(input) {}

  // A stream of binary data; ASCII-hex when the file must stay ASCII.
  QOH binary_stream(const uint8_t* bytes, size_t size, QOH dict) {
    QOH stream;
    if (m_input.ascii_compatible) {
      stream = QOH::newStream(&m_pdf, hex(bytes, size));
      stream.replaceDict(dict);
      stream.getDict().replaceKey("/Filter", QOH::newName("/ASCIIHexDecode"));
    } else {
      stream = QOH::newStream(&m_pdf, std::string(bytes, bytes + size));
      for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
    }
    return stream;
  }

  // A stream of text; ASCII-hex like binary data when it holds other bytes and the file must stay
  // ASCII.
  QOH text_stream(std::string data) {
    if (m_input.ascii_compatible &&
        std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      return binary_stream(reinterpret_cast<const uint8_t*>(data.data()), data.size(), QOH::newDictionary());
    }
    return QOH::newStream(&m_pdf, std::move(data));
  }

  QOH icc(const std::vector<uint8_t>& profile, int n) {
    QOH dict = QOH::newDictionary();
    dict.replaceKey("/N", QOH::newInteger(n));
    QOH array = QOH::newArray();
    array.appendItem(QOH::newName("/ICCBased"));
    array.appendItem(binary_stream(profile.data(), profile.size(), dict));
    return m_pdf.makeIndirectObject(array);
  }

  QOH gray() {
    if (!m_gray.isInitialized()) m_gray = icc(m_input.gray_profile, 1);
    return m_gray;
  }
  QOH srgb() {
    if (!m_srgb.isInitialized()) m_srgb = icc(m_input.srgb_profile, 3);
    return m_srgb;
  }
  QOH cmyk() {
    if (!m_cmyk.isInitialized())
      m_cmyk = m_input.cmyk_profile ? icc(*m_input.cmyk_profile, 4) : QOH::newName("/DeviceCMYK");
    return m_cmyk;
  }
  QOH space(Space space) {
    switch (space) {
      case Space::Gray: return gray();
      case Space::Srgb: return srgb();
      case Space::Cmyk: return cmyk();
    }
    return gray();
  }

  QOH separation(const Separation& s) {
    size_t n = s.space == Space::Gray ? 1 : s.space == Space::Srgb ? 3 : 4;
    QOH c0 = QOH::newArray(), c1 = QOH::newArray();
    for (size_t i = 0; i < n; ++i) {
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

  QOH font(const Font& f) {
    QOH file_dict = QOH::newDictionary();
    if (f.cff) file_dict.replaceKey("/Subtype", QOH::newName("/OpenType"));
    QOH file = binary_stream(f.file.data(), f.file.size(), file_dict);

    QOH descriptor = QOH::newDictionary();
    descriptor.replaceKey("/Type", QOH::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QOH::newName("/" + f.name));
    descriptor.replaceKey("/Flags", QOH::newInteger(4 | (f.italic ? 64 : 0)));
    descriptor.replaceKey("/FontBBox", rect(f.bbox[0], f.bbox[1], f.bbox[2], f.bbox[3]));
    descriptor.replaceKey("/ItalicAngle", QOH::newInteger(0));
    descriptor.replaceKey("/Ascent", real(f.ascent));
    descriptor.replaceKey("/Descent", real(f.descent));
    descriptor.replaceKey("/CapHeight", real(f.cap_height));
    descriptor.replaceKey("/StemV", QOH::newInteger(80));
    descriptor.replaceKey(f.cff ? "/FontFile3" : "/FontFile2", file);

    QOH widths = QOH::newArray();
    QOH run;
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
    if (run.isInitialized()) widths.appendItem(run);

    QOH cid = QOH::newDictionary();
    cid.replaceKey("/Type", QOH::newName("/Font"));
    cid.replaceKey("/Subtype", QOH::newName(f.cff ? "/CIDFontType0" : "/CIDFontType2"));
    cid.replaceKey("/BaseFont", QOH::newName("/" + f.name));
    cid.replaceKey("/CIDSystemInfo", QOH::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
    cid.replaceKey("/FontDescriptor", m_pdf.makeIndirectObject(descriptor));
    cid.replaceKey("/DW", QOH::newInteger(0));
    cid.replaceKey("/W", widths);
    if (!f.cff) cid.replaceKey("/CIDToGIDMap", QOH::newName("/Identity"));

    QOH type0 = QOH::newDictionary();
    type0.replaceKey("/Type", QOH::newName("/Font"));
    type0.replaceKey("/Subtype", QOH::newName("/Type0"));
    type0.replaceKey("/BaseFont", QOH::newName("/" + f.name));
    type0.replaceKey("/Encoding", QOH::newName("/Identity-H"));
    QOH descendants = QOH::newArray();
    descendants.appendItem(m_pdf.makeIndirectObject(cid));
    type0.replaceKey("/DescendantFonts", descendants);
    type0.replaceKey("/ToUnicode", text_stream(f.to_unicode));
    return m_pdf.makeIndirectObject(type0);
  }

 private:
  QPDF& m_pdf;
  const Input& m_input;
  QOH m_gray, m_srgb, m_cmyk;
};

const char* version_text(uint8_t version) {
  static const char* texts[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  return texts[std::min<uint8_t>(version, 4)];
}

QOH label_dict(const std::optional<Label>& label) {
  QOH dict = QOH::newDictionary();
  if (!label) return dict;
  static const char* styles[] = {nullptr, "/D", "/r", "/R", "/a", "/A"};
  if (label->style != 0 && label->style < std::size(styles)) dict.replaceKey("/S", QOH::newName(styles[label->style]));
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

// [page /XYZ x y null] in the page's upward space; an uninitialised handle past the pages.
QOH xyz(const std::vector<QOH>& pages, const Input& input, const Point& at) {
  if (at.page >= pages.size()) return QOH();
  QOH target = QOH::newArray();
  target.appendItem(pages[at.page]);
  target.appendItem(QOH::newName("/XYZ"));
  target.appendItem(real(at.x));
  target.appendItem(real(input.pages[at.page].height - at.y));
  target.appendItem(QOH::newNull());
  return target;
}

// The limits of PDF 1.4: arrays of 8191 entries, dictionaries of 4095, reals up to 32767.
constexpr size_t kMaxArray = 8191;
constexpr size_t kMaxDictionary = 4095;
constexpr double kMaxReal = 32767;

std::optional<Output::Limit> object_limit(QOH root) {
  std::vector<QOH> stack{std::move(root)};
  while (!stack.empty()) {
    QOH object = std::move(stack.back());
    stack.pop_back();
    if (object.isReal() && std::fabs(object.getNumericValue()) > kMaxReal) return Output::Limit::Number;
    if (object.isArray()) {
      if (static_cast<size_t>(object.getArrayNItems()) > kMaxArray) return Output::Limit::Array;
      for (const QOH& item : object.aitems())
        if (!item.isIndirect()) stack.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      QOH dict = object.isStream() ? object.getDict() : object;
      if (dict.getKeys().size() > kMaxDictionary) return Output::Limit::Dictionary;
      for (const auto& [key, value] : dict.ditems())
        if (!value.isIndirect()) stack.push_back(value);
    }
  }
  return std::nullopt;
}

std::optional<Output::Limit> content_limit(const std::string& content) {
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
    if (!arrays.empty() && ++arrays.back() > kMaxArray) return Output::Limit::Array;
    if (type == QPDFTokenizer::tt_array_open) arrays.push_back(0);
    if (type == QPDFTokenizer::tt_real && std::fabs(std::atof(token.getValue().c_str())) > kMaxReal)
      return Output::Limit::Number;
  }
  return std::nullopt;
}

Output failure(Output::Failure kind) {
  Output out;
  out.failure = kind;
  return out;
}

Output limit_error(Output::Limit limit) {
  Output out = failure(Output::Failure::Limit);
  out.limit = limit;
  return out;
}

QOH rgb(const std::array<uint8_t, 3>& c) {
  QOH a = QOH::newArray();
  for (uint8_t v : c) a.appendItem(real(static_cast<float>(v) / 255.0f));
  return a;
}

Output tag_failure(Output::Failure kind, std::optional<uint64_t> location) {
  Output out = failure(kind);
  out.location = location;
  return out;
}

// The structure tree below /StructTreeRoot, the pages' /StructParents and the parent tree; every
// leaf must name a started sequence, and every node appear once.
std::optional<Output> write_structure(QPDF& pdf, std::vector<QOH>& pages, const Input& input) {
  const std::vector<StructNode>& nodes = input.struct_nodes;
  QOH root = QOH::newDictionary();
  root.replaceKey("/Type", QOH::newName("/StructTreeRoot"));
  root = pdf.makeIndirectObject(root);

  // Per page, the element holding each marked-content number.
  std::vector<std::vector<QOH>> parents(input.pages.size());
  for (size_t p = 0; p < input.pages.size(); ++p) parents[p].resize(input.pages[p].mcids);
  std::vector<QOH> elems(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const StructNode& n = nodes[i];
    if (n.leaf) continue;
    QOH e = QOH::newDictionary();
    e.replaceKey("/S", QOH::newName(n.type));
    if (n.alt) e.replaceKey("/Alt", text_string(*n.alt));
    if (n.lang) e.replaceKey("/Lang", text_string(*n.lang));
    QOH layout = QOH::newDictionary();
    if (n.placement_block) layout.replaceKey("/Placement", QOH::newName("/Block"));
    if (n.bbox && n.bbox->first < pages.size()) {
      const auto& b = n.bbox->second;
      float h = input.pages[n.bbox->first].height;
      layout.replaceKey("/BBox", rect(b[0], h - b[3], b[2], h - b[1]));
    }
    if (n.line_height) layout.replaceKey("/LineHeight", real(*n.line_height));
    if (n.baseline_shift) layout.replaceKey("/BaselineShift", real(*n.baseline_shift));
    if (n.background_color) layout.replaceKey("/BackgroundColor", rgb(*n.background_color));
    if (n.decoration_type) layout.replaceKey("/TextDecorationType", QOH::newName(*n.decoration_type));
    if (n.decoration_color) layout.replaceKey("/TextDecorationColor", rgb(*n.decoration_color));
    if (n.decoration_thickness) layout.replaceKey("/TextDecorationThickness", real(*n.decoration_thickness));
    QOH attrs = QOH::newArray();
    if (!layout.getKeys().empty()) {
      layout.replaceKey("/O", QOH::newName("/Layout"));
      attrs.appendItem(layout);
    }
    if (n.list_numbering) {
      QOH list = QOH::newDictionary();
      list.replaceKey("/O", QOH::newName("/List"));
      list.replaceKey("/ListNumbering", QOH::newName(*n.list_numbering));
      attrs.appendItem(list);
    }
    if (attrs.getArrayNItems() == 1)
      e.replaceKey("/A", attrs.getArrayItem(0));
    else if (attrs.getArrayNItems() > 1)
      e.replaceKey("/A", attrs);
    elems[i] = pdf.makeIndirectObject(e);
  }

  // Parents and children, each node reached once from its parent.
  std::vector<uint8_t> reached(nodes.size(), 0);
  auto attach = [&](QOH parent, const std::vector<uint32_t>& children, std::optional<uint64_t> location,
                    bool element) -> std::optional<Output> {
    // Marked content of one page is named by its number alone, the page set once on the element.
    std::optional<uint32_t> page;
    bool one_page = element;
    for (uint32_t c : children) {
      if (c >= nodes.size() || !nodes[c].leaf) continue;
      if (page && *page != nodes[c].page) one_page = false;
      page = nodes[c].page;
    }
    one_page = one_page && page && *page < pages.size();
    if (one_page) parent.replaceKey("/Pg", pages[*page]);
    QOH kids = QOH::newArray();
    for (uint32_t c : children) {
      if (c >= nodes.size() || reached[c]) return tag_failure(Output::Failure::DuplicateTagId, location);
      reached[c] = 1;
      const StructNode& n = nodes[c];
      if (!n.leaf) {
        elems[c].replaceKey("/P", parent);
        kids.appendItem(elems[c]);
        continue;
      }
      if (n.page >= pages.size() || n.mcid >= parents[n.page].size())
        return tag_failure(Output::Failure::UnknownTagId, location);
      if (parents[n.page][n.mcid].isInitialized()) return tag_failure(Output::Failure::DuplicateTagId, location);
      parents[n.page][n.mcid] = parent;
      if (one_page) {
        kids.appendItem(QOH::newInteger(n.mcid));
        continue;
      }
      QOH mcr = QOH::newDictionary();
      mcr.replaceKey("/Type", QOH::newName("/MCR"));
      mcr.replaceKey("/Pg", pages[n.page]);
      mcr.replaceKey("/MCID", QOH::newInteger(n.mcid));
      kids.appendItem(mcr);
    }
    if (kids.getArrayNItems() == 1)
      parent.replaceKey("/K", kids.getArrayItem(0));
    else if (kids.getArrayNItems() > 0)
      parent.replaceKey("/K", kids);
    return std::nullopt;
  };
  if (auto e = attach(root, input.struct_roots, std::nullopt, false)) return e;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].leaf || !reached[i]) continue;
    if (auto e = attach(elems[i], nodes[i].children, nodes[i].location, true)) return e;
  }

  QOH nums = QOH::newArray();
  for (size_t p = 0; p < pages.size(); ++p) {
    if (parents[p].empty()) continue;
    QOH list = QOH::newArray();
    // A sequence no element claims has no parent.
    for (QOH& e : parents[p]) list.appendItem(e.isInitialized() ? e : QOH::newNull());
    pages[p].replaceKey("/StructParents", QOH::newInteger(static_cast<long long>(p)));
    nums.appendItem(QOH::newInteger(static_cast<long long>(p)));
    nums.appendItem(pdf.makeIndirectObject(list));
  }
  QOH parent_tree = QOH::newDictionary();
  parent_tree.replaceKey("/Nums", nums);
  root.replaceKey("/ParentTree", pdf.makeIndirectObject(parent_tree));
  root.replaceKey("/ParentTreeNextKey", QOH::newInteger(static_cast<long long>(pages.size())));
  if (!input.role_map.empty()) {
    QOH roles = QOH::newDictionary();
    for (const auto& [from, to] : input.role_map) roles.replaceKey(from, QOH::newName(to));
    root.replaceKey("/RoleMap", roles);
  }
  QOH catalog = pdf.getRoot();
  catalog.replaceKey("/StructTreeRoot", root);
  catalog.replaceKey("/MarkInfo", QOH::parse("<< /Marked true >>"));
  return std::nullopt;
}

Output write(Input& input) {
  QPDF pdf;
  pdf.emptyPDF();
  Builder builder(pdf, input);

  QOH resources = QOH::newDictionary();
  QOH fonts = QOH::newDictionary();
  for (size_t k = 0; k < input.fonts.size(); ++k) fonts.replaceKey("/F" + std::to_string(k), builder.font(input.fonts[k]));
  if (!input.fonts.empty()) resources.replaceKey("/Font", fonts);
  QOH spaces = QOH::newDictionary();
  if (input.gray) spaces.replaceKey("/Cg", builder.gray());
  if (input.srgb) spaces.replaceKey("/Crgb", builder.srgb());
  if (input.cmyk) spaces.replaceKey("/Ccmyk", builder.cmyk());
  for (size_t k = 0; k < input.separations.size(); ++k)
    spaces.replaceKey("/Cs" + std::to_string(k), builder.separation(input.separations[k]));
  if (!spaces.getKeys().empty()) resources.replaceKey("/ColorSpace", spaces);
  if (!input.opacities.empty()) {
    QOH states = QOH::newDictionary();
    for (size_t k = 0; k < input.opacities.size(); ++k) {
      QOH gs = QOH::newDictionary();
      gs.replaceKey("/Type", QOH::newName("/ExtGState"));
      gs.replaceKey("/ca", real(input.opacities[k].first));
      gs.replaceKey("/CA", real(input.opacities[k].second));
      states.replaceKey("/Gs" + std::to_string(k), gs);
    }
    resources.replaceKey("/ExtGState", states);
  }
  resources = pdf.makeIndirectObject(resources);

  std::vector<QOH> pages;
  bool labels = false;
  for (Page& s : input.pages) {
    QOH page = QOH::newDictionary();
    page.replaceKey("/Type", QOH::newName("/Page"));
    page.replaceKey("/MediaBox", rect(0, 0, s.width, s.height));
    if (s.trim_box) {
      const auto& t = *s.trim_box;
      page.replaceKey("/TrimBox", rect(t[0], s.height - t[3], t[2], s.height - t[1]));
    }
    page.replaceKey("/Resources", resources);
    if (input.version == 0)
      if (auto limit = content_limit(s.content)) return limit_error(*limit);
    page.replaceKey("/Contents", builder.text_stream(std::move(s.content)));
    page = pdf.makeIndirectObject(page);
    pdf.addPage(page, false);
    pages.push_back(page);
    labels = labels || s.label.has_value();
  }

  // Link annotations, once every page exists to point at.
  QOH border = QOH::newArray();
  for (int i = 0; i < 3; ++i) border.appendItem(QOH::newInteger(0));
  for (size_t i = 0; i < input.pages.size(); ++i) {
    const Page& record = input.pages[i];
    if (record.links.empty()) continue;
    float height = record.height;
    QOH annots = QOH::newArray();
    for (const Link& link : record.links) {
      QOH annot = QOH::newDictionary();
      annot.replaceKey("/Type", QOH::newName("/Annot"));
      annot.replaceKey("/Subtype", QOH::newName("/Link"));
      const auto& r = link.rect;
      annot.replaceKey("/Rect", rect(r[0], height - r[3], r[2], height - r[1]));
      annot.replaceKey("/Border", border);
      annot.replaceKey("/F", QOH::newInteger(4));
      if (link.alt) annot.replaceKey("/Contents", text_string(*link.alt));
      switch (link.kind) {
        case Link::Kind::Uri: {
          QOH action = QOH::newDictionary();
          action.replaceKey("/Type", QOH::newName("/Action"));
          action.replaceKey("/S", QOH::newName("/URI"));
          action.replaceKey("/URI", QOH::newString(link.uri));
          annot.replaceKey("/A", action);
          break;
        }
        case Link::Kind::Xyz: {
          QOH dest = xyz(pages, input, link.at);
          if (!dest.isInitialized()) continue;
          annot.replaceKey("/Dest", dest);
          break;
        }
        case Link::Kind::Named:
          if (!link.named) continue;
          annot.replaceKey("/Dest", QOH::newString(*link.named));
          break;
      }
      annots.appendItem(pdf.makeIndirectObject(annot));
    }
    pages[i].replaceKey("/Annots", annots);
  }

  if (input.tagged)
    if (auto error = write_structure(pdf, pages, input)) return *error;

  QOH root = pdf.getRoot();
  if (labels) {
    QOH nums = QOH::newArray();
    for (size_t i = 0; i < input.pages.size(); ++i) {
      nums.appendItem(QOH::newInteger(static_cast<long long>(i)));
      nums.appendItem(label_dict(input.pages[i].label));
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Nums", nums);
    root.replaceKey("/PageLabels", tree);
  }

  if (!input.dests.empty()) {
    std::vector<const Destination*> dests;
    for (const auto& d : input.dests) dests.push_back(&d);
    std::stable_sort(dests.begin(), dests.end(), [](auto* a, auto* b) { return a->name < b->name; });
    QOH names = QOH::newArray();
    for (size_t i = 0; i < dests.size(); ++i) {
      if (i > 0 && dests[i]->name == dests[i - 1]->name) return failure(Output::Failure::DuplicateNamedDestination);
      QOH target = xyz(pages, input, dests[i]->at);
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
  const std::vector<OutlineItem>& outline = input.outline;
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
      if (QOH dest = xyz(pages, input, o.at); dest.isInitialized()) item.replaceKey("/Dest", dest);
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

  const Input& meta = input;
  QOH info = QOH::newDictionary();
  if (meta.title) info.replaceKey("/Title", text_string(*meta.title));
  if (!meta.authors.empty()) info.replaceKey("/Author", text_string(join_items(meta.authors)));
  if (meta.description) info.replaceKey("/Subject", text_string(*meta.description));
  if (!meta.keywords.empty()) info.replaceKey("/Keywords", text_string(join_items(meta.keywords)));
  if (meta.creator) info.replaceKey("/Creator", text_string(*meta.creator));
  if (meta.creation_date) info.replaceKey("/CreationDate", QOH::newString(*meta.creation_date));
  if (!info.getKeys().empty()) pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
  if (meta.language) root.replaceKey("/Lang", text_string(*meta.language));
  if (meta.right_to_left) root.replaceKey("/ViewerPreferences", QOH::parse("<< /Direction /R2L >>"));
  QOH xmp = builder.text_stream(std::move(input.xmp));
  xmp.getDict().replaceKey("/Type", QOH::newName("/Metadata"));
  xmp.getDict().replaceKey("/Subtype", QOH::newName("/XML"));
  root.replaceKey("/Metadata", xmp);

  if (input.version == 0) {
    for (QOH& object : pdf.getAllObjects())
      if (auto limit = object_limit(object)) return limit_error(*limit);
  }

  if (input.document_id) {
    QOH id = QOH::newArray();
    id.appendItem(QOH::newString(*input.document_id));
    id.appendItem(QOH::newString(*input.document_id));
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
  writer.forcePDFVersion(version_text(input.version));
  if (input.pretty) {
    writer.setQDFMode(true);
    writer.setDecodeLevel(qpdf_dl_none);
  } else if (input.compress) {
    writer.setCompressStreams(true);
    writer.setObjectStreamMode(qpdf_o_generate);
  } else {
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
  }
  writer.write();
  std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
  const uint8_t* data = buffer->getBuffer();
  Output out;
  out.bytes.assign(data, data + buffer->getSize());
  return out;
}

}  // namespace

Output serialise(Input& input) {
  try {
    return write(input);
  } catch (const std::exception& e) {
    Output out = failure(Output::Failure::Internal);
    out.reason = e.what();
    return out;
  } catch (...) {
    Output out = failure(Output::Failure::Internal);
    out.reason = "unknown failure";
    return out;
  }
}

}  // namespace runel::pdf_writer::serial
