// The substitutes embedded with qpdf, which throws and needs C++17: everything is caught here.
#include "pdf_embed.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <set>
#include <utility>

namespace runel::web_image {

namespace pdf_embed_qpdf {

// A descriptor that is missing counts as having no file, so such fonts go on to the pick.
bool has_font_file(QPDFObjectHandle descriptor) {
  if (!descriptor.isDictionary()) return false;
  return descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") || descriptor.hasKey("/FontFile3");
}

// walk() goes through a resource dictionary and the forms nested in it, font() adds files to the
// document in place, and changed() tells whether any was added.
class Embedder {
 public:
  Embedder(QPDF& pdf, SubstituteFont pick, void* context) : m_pdf(pdf), m_pick(pick), m_context(context) {}

  void walk(QPDFObjectHandle resources, int depth) {
    // Stops after nine levels (0 to 8), which also bounds nested forms that seen() does not
    // record.
    if (!resources.isDictionary() || depth > 8) return;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (fonts.isDictionary()) {
      for (const std::string& key : fonts.getKeys()) font(fonts.getKey(key));
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    for (const std::string& key : xobjects.getKeys()) {
      QPDFObjectHandle form = xobjects.getKey(key);
      if (!form.isStream() || !seen(form)) continue;
      QPDFObjectHandle dict = form.getDict();
      if (dict.getKey("/Subtype").isNameAndEquals("/Form")) walk(dict.getKey("/Resources"), depth + 1);
    }
  }

  bool changed() const { return m_changed; }

 private:
  // True the first time an object is met, false after, so shared fonts are handled once and forms
  // that refer to each other end. Direct objects have no number to remember and give true each
  // time. Fonts and forms share the set.
  bool seen(QPDFObjectHandle object) {
    if (!object.isIndirect()) return true;
    return m_seen.insert(object.getObjGen().getObj()).second;
  }

  void font(QPDFObjectHandle font) {
    if (!font.isDictionary() || !seen(font)) return;
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    if (!subtype.isNameAndEquals("/Type1") && !subtype.isNameAndEquals("/TrueType") &&
        !subtype.isNameAndEquals("/MMType1")) {
      return;
    }
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    if (has_font_file(descriptor)) return;
    // getName() includes the slash: "/Helvetica" is passed on as "Helvetica".
    std::string base = font.getKey("/BaseFont").isName() ? font.getKey("/BaseFont").getName().substr(1) : "";
    uint32_t flags = 0;
    if (descriptor.isDictionary() && descriptor.getKey("/Flags").isInteger()) {
      flags = static_cast<uint32_t>(descriptor.getKey("/Flags").getIntValue());
    }
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!m_pick(m_context, base, flags, &data, &size)) return;
    if (!descriptor.isDictionary()) {
      descriptor = m_pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /FontDescriptor /Flags 32 /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 800"
          " /Descent -200 /CapHeight 700 /StemV 80 >>"));
      descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + (base.empty() ? "Substitute" : base)));
      font.replaceKey("/FontDescriptor", descriptor);
    }
    // The font's bytes are copied into the stream here, so data need not outlive this call.
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&m_pdf, std::string(reinterpret_cast<const char*>(data), size));
    file.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/OpenType"));
    // A descriptor that was there is changed in place; another font sharing it then has a file and
    // is skipped.
    descriptor.replaceKey("/FontFile3", file);
    m_changed = true;
  }

  QPDF& m_pdf;
  SubstituteFont m_pick;
  void* m_context;
  std::set<int> m_seen;
  bool m_changed = false;
};

}  // namespace pdf_embed_qpdf

std::vector<uint8_t> embed_substitute_fonts(const uint8_t* pdf, size_t size, uint64_t page_index, SubstituteFont pick,
                                            void* context) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    // The buffer is not copied, so pdf must stay valid until the writer is done.
    document.processMemoryFile("image.pdf", reinterpret_cast<const char*>(pdf), size);
    std::vector<QPDFObjectHandle> pages = document.getAllPages();
    if (page_index >= pages.size()) return {};
    pdf_embed_qpdf::Embedder embedder(document, pick, context);
    QPDFObjectHandle page = pages[page_index];
    // Inherited resources sit on the page tree above the page.
    QPDFObjectHandle node = page;
    // The nearest /Resources wins and ends the climb. A missing /Parent gives null, which ends it
    // too, and the limit of 32 stops a loop of parents.
    for (int depth = 0; node.isDictionary() && depth < 32; ++depth) {
      if (node.hasKey("/Resources")) {
        embedder.walk(node.getKey("/Resources"), 0);
        break;
      }
      node = node.getKey("/Parent");
    }
    if (!embedder.changed()) return {};
    QPDFWriter writer(document);
    // The output must be set before write(), and the buffer exists only after it.
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return std::vector<uint8_t>(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
  } catch (...) {
    return {};
  }
}

}  // namespace runel::web_image
