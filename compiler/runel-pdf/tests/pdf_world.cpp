/*
 * Builds small documents for the export tests, exports them and turns the resulting bytes into
 * strings that a test can compare. Elements and shaped runs go into frames, frames into pages and
 * pages into a document, while one helper lays out real markup instead. The exported bytes are
 * then read either in process through qpdf, where each reader parses them anew, or by a command
 * line tool on a temporary file. State kept between calls is limited to one world that supplies
 * the fonts and the counters that keep file names apart.
 */
#include "pdf_world.h"

#include <gtest/gtest.h>
#include <hb.h>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <array>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/hide.gen.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/text_elem.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/full_worlds.h"

namespace runel::pdf_test {

namespace {

// Made on first use and kept until the process ends, so later font lookups reuse it.
test_support::LayoutWorld& shared_world() {
  static test_support::LayoutWorld world;
  return world;
}

}  // namespace

Content heading_elem(uint64_t at, std::string_view body, std::optional<std::string_view> label) {
  HeadingElem elem;
  elem.body = test_support::text(body);
  // The test picks the location's number itself, so an end tag or a logical parent made from the
  // same number refers to this element.
  Content c = pack(std::move(elem)).located(Location(u128{at}));
  if (label) c = std::move(c).labelled(Label::from_name(*label));
  return c;
}

Content tag_elem(std::string_view kind, uint64_t at) {
  Content c;
  if (kind == "par") c = pack(ParElem{});
  else if (kind == "strong") c = pack(StrongElem{});
  else if (kind == "emph") c = pack(EmphElem{});
  else if (kind == "hide") c = pack(HideElem{});
  else if (kind == "quote") {
    QuoteElem quote;
    quote.block = true;
    c = pack(std::move(quote));
  }
  else if (kind == "link") c = pack(LinkMarker{Content::empty(), SharedString("the site")});
  else {
    ArtifactElem artifact;
    // Every kind not matched above arrives here, and whatever is neither background nor header
    // becomes a footer.
    artifact.kind = kind == "artifact:background" ? ArtifactKind::Background
                    : kind == "artifact:header"   ? ArtifactKind::Header
                                                  : ArtifactKind::Footer;
    c = pack(std::move(artifact));
  }
  return std::move(c).located(Location(u128{at}));
}

void push_tagged(Frame& frame, Point at, const Content& elem, Frame inner) {
  // The element must already have a location, as those from `heading_elem` and `tag_elem` do: the
  // end tag is matched to its start through it.
  Location location = *elem.header().location;
  frame.push(at, FrameItem{Tag::start(elem)});
  frame.push_frame(at, std::move(inner));
  frame.push(at, FrameItem{Tag::end(location, location.raw())});
}

PagedDocument road_document() {
  // Each call lays out its own main file: file ids are process-wide.
  static int calls = 0;
  std::string path = "/pdf/road" + std::to_string(calls++) + ".rnl";
  test_support::DocumentRun run(path, "= Heading\n\nFirst paragraph.\n\nSecond paragraph.");
  SourceResult<PagedDocument> document = run.create();
  if (document.is_err()) {
    ADD_FAILURE() << "layout failed: " << document.error()[0].message.str();
    return document_of({});
  }
  return std::move(document).release_value();
}

Font libertinus(bool bold) {
  test_support::LayoutWorld& world = shared_world();
  FontVariant variant;
  if (bold) variant.weight = FontWeight{700};
  size_t index = *world.world().book().select("libertinus serif", variant);
  return *world.world().font(index);
}

FontInstance instance(const Font& font, FontVariations coordinates) {
  // The instance is made for 11 pt whatever size `run` is given later; that is also the default
  // size there.
  return font.instantiate(FontVariant{}, Abs::pt(11), coordinates);
}

// Shapes the text with HarfBuzz and copies the result into a text item, with every distance turned
// into ems so that it doesn't depend on `size`.
std::shared_ptr<const TextItem> run(const FontInstance& font, std::string_view text, Abs size) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  // Shaping needs a direction and a script, which are guessed here from the text itself.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.ttf(), buffer, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  int x_scale = 0, y_scale = 0;
  // Positions come in the font's scale, so dividing by it gives ems: an advance of 500 at a scale
  // of 1000 is 0.5 em.
  hb_font_get_scale(font.ttf(), &x_scale, &y_scale);
  auto item = std::make_shared<TextItem>(TextItem{font,
                                                  size,
                                                  Paint(Color(ProcessColor::luma(0))),
                                                  Lang::english(),
                                                  std::nullopt,
                                                  SharedString(text),
                                                  {},
                                                  {},
                                                  {}});
  std::vector<GlyphOffsets> offsets;
  for (unsigned i = 0; i < n; ++i) {
    // A cluster is the byte offset in the text where a glyph's characters begin, and the glyph's
    // range runs to the next different cluster or to the end of the text. If "office" is shaped
    // with one glyph for "ffi", the clusters are 0, 1, 4, 5 and that glyph covers bytes 1 to 4.
    // This counts on left-to-right text, where clusters ascend.
    uint32_t start = infos[i].cluster;
    uint32_t end = static_cast<uint32_t>(text.size());
    for (unsigned k = i + 1; k < n; ++k)
      if (infos[k].cluster != start) {
        end = infos[k].cluster;
        break;
      }
    TextGlyph g;
    // After shaping, `codepoint` holds the glyph's index in the font, no longer a character.
    g.id = static_cast<uint16_t>(infos[i].codepoint);
    g.range = {static_cast<uint16_t>(start), static_cast<uint16_t>(end)};
    item->glyphs.push_back(g);
    item->set_advance(i, Em(static_cast<double>(pos[i].x_advance) / x_scale));
    offsets.push_back({Em(static_cast<double>(pos[i].x_offset) / x_scale), Em(0),
                       Em(static_cast<double>(pos[i].y_offset) / y_scale)});
  }
  // One entry per glyph, in glyph order.
  item->set_offsets(kept_offsets(std::move(offsets)));
  // `infos` and `pos` point into the buffer, so it can go only after the last glyph is read.
  hb_buffer_destroy(buffer);
  return item;
}

Page page_of(Frame frame) {
  Page page;
  page.frame = std::move(frame);
  return page;
}

PagedDocument document_of(std::vector<Page> pages) {
  SharedVec<Page> shared;
  for (Page& p : pages) shared.push(std::move(p));
  return PagedDocument::new_(std::move(shared), DocumentInfo{});
}

PdfOptions untagged() {
  PdfOptions options;
  options.tagged = false;
  return options;
}

std::vector<uint8_t> export_ok(const PagedDocument& document, const PdfOptions& options) {
  auto result = runel_pdf::pdf(document, options);
  EXPECT_TRUE(result.is_ok()) << (result.is_ok() ? "" : result.error()[0].message.view());
  // The failure above doesn't stop the test; the caller goes on with no bytes.
  return result.is_ok() ? result.release_value() : std::vector<uint8_t>{};
}

std::string export_error(const PagedDocument& document, const PdfOptions& options) {
  auto result = runel_pdf::pdf(document, options);
  if (result.is_ok()) return "";
  return std::string(result.error()[0].message.view());
}

ToolRun run_tool(const std::vector<uint8_t>& pdf, std::string_view command) {
  // One file per process and call: ctest runs the tests in parallel processes.
  static int calls = 0;
  std::string path = testing::TempDir() + "runel-pdf-test-" + std::to_string(getpid()) + "-" +
                     std::to_string(calls++) + ".pdf";
  {
    // The inner scope closes the stream, so all bytes are on disk before the command opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  }
  std::string line = std::string(command) + " " + path + " 2>&1";
  if (size_t at = command.find("{}"); at != std::string_view::npos)
    line = std::string(command.substr(0, at)) + path + std::string(command.substr(at + 2)) + " 2>&1";
  // Without the final "-", pdftotext would write its text to a file instead of its output. This
  // form replaces the line built above, so a "{}" has no effect in such a command.
  if (command.starts_with("pdftotext")) line = std::string(command) + " " + path + " - 2>&1";
  ToolRun result;
  FILE* pipe = popen(line.c_str(), "r");
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  // The output is read to its end first, so the command can't block on a full pipe. The status is
  // the raw wait status, not the exit code: an exit with 3, qpdf's code for warnings, reads as 768
  // on Linux. Zero still means success, so a test for 0 rules out warnings too.
  result.status = pclose(pipe);
  std::remove(path.c_str());
  return result;
}

std::string structure(const std::vector<uint8_t>& bytes) {
  QPDF pdf;
  // qpdf reads from the caller's memory without copying it, so the bytes must outlive `pdf`.
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  QPDFObjectHandle root = pdf.getRoot().getKey("/StructTreeRoot");
  if (!root.isDictionary()) return "none";
  std::string out;
  // Depth first without recursion: pending items, and ")" markers.
  std::vector<std::optional<QPDFObjectHandle>> todo;
  // /K may be an array, a single child or absent.
  auto push_kids = [&](QPDFObjectHandle k) {
    std::vector<QPDFObjectHandle> kids;
    if (k.isArray())
      kids = k.getArrayAsVector();
    else if (!k.isNull())
      kids.push_back(k);
    // Pushed last to first, because the stack hands back the latest item first and children must
    // come out in reading order.
    for (size_t i = kids.size(); i-- > 0;) todo.emplace_back(kids[i]);
  };
  // Every tree hangs below one Document element; anything else shows up in front.
  QPDFObjectHandle document = root.getKey("/K");
  if (!document.isDictionary() || !document.getKey("/S").isNameAndEquals("/Document")) return "no document root";
  push_kids(document.getKey("/K"));
  while (!todo.empty()) {
    std::optional<QPDFObjectHandle> item = todo.back();
    todo.pop_back();
    // An empty item closes the element whose children have all been written.
    if (!item) {
      out += ")";
      continue;
    }
    // Siblings are parted by a space, but nothing goes before the first item or after an opening
    // parenthesis: "Sect(H1(mc) P(mc))".
    if (!out.empty() && out.back() != '(') out += " ";
    // Marked content is either a bare number or a dictionary that holds the number under /MCID.
    if (item->isInteger() || (item->isDictionary() && item->hasKey("/MCID"))) {
      out += "mc";
      continue;
    }
    if (item->isDictionary() && item->getKey("/Type").isNameAndEquals("/OBJR")) {
      out += "annot";
      continue;
    }
    out += item->getKey("/S").getName().substr(1);
    if (item->hasKey("/Lang")) out += "@" + item->getKey("/Lang").getUTF8Value();
    QPDFObjectHandle a = item->getKey("/A");
    // Placement is read only where the attributes are a single dictionary; an array of them adds
    // nothing to the line.
    if (a.isDictionary() && a.getKey("/Placement").isName()) out += "/" + a.getKey("/Placement").getName().substr(1);
    QPDFObjectHandle k = item->getKey("/K");
    if (k.isNull() || (k.isArray() && k.getArrayNItems() == 0)) continue;
    out += "(";
    // The marker goes under the children on the stack, so it surfaces after all of them and their
    // descendants.
    todo.emplace_back(std::nullopt);
    push_kids(k);
  }
  return out;
}

namespace {

// The caller owns `pdf` and must keep it alive while it uses the returned handle, which reads
// through it. Pages count from 0, and an index past the last one throws.
QPDFObjectHandle page_object(QPDF& pdf, const std::vector<uint8_t>& bytes, size_t page) {
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return QPDFPageDocumentHelper(pdf).getAllPages().at(page).getObjectHandle();
}

}  // namespace

std::string page_content(const std::vector<uint8_t>& bytes, size_t page) {
  QPDF pdf;
  // The data comes back with the stream's filters undone. The page's /Contents has to be one
  // stream, not an array of them.
  auto data = page_object(pdf, bytes, page).getKey("/Contents").getStreamData();
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

std::string page_tokens(const std::vector<uint8_t>& bytes, size_t page) {
  auto input = std::make_shared<BufferInputSource>("content", page_content(bytes, page));
  QPDFTokenizer tokenizer;
  // Makes the end of the input a token of its own, which ends the loop below, rather than an
  // error.
  tokenizer.allowEOF();
  // With this leading space even the first token can be searched for whole: " 1 " doesn't match
  // inside " 10 ".
  std::string out = " ";
  for (;;) {
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
    // Unreadable input arrives as a bad token instead of an exception, and the tokens before it
    // are kept.
    if (token.getType() == QPDFTokenizer::tt_eof || token.getType() == QPDFTokenizer::tt_bad) break;
    out += token.getRawValue() + " ";
  }
  return out;
}

std::vector<FormObject> page_forms(const std::vector<uint8_t>& bytes, size_t page) {
  QPDF pdf;
  QPDFObjectHandle xobjects = page_object(pdf, bytes, page).getKey("/Resources").getKey("/XObject");
  std::vector<FormObject> out;
  if (!xobjects.isDictionary()) return out;
  // The keys are sorted as text, so "/Fm10" comes before "/Fm2".
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(key);
    if (!x.isStream() || !x.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
    // Keys are removed from a copy because the stream's own dictionary must keep its /Filter for
    // the decoding below.
    QPDFObjectHandle dict = x.getDict().shallowCopy();
    dict.removeKey("/Resources");
    dict.removeKey("/Length");
    dict.removeKey("/Filter");
    auto data = x.getStreamData();
    out.push_back({key, dict.unparse(), std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())});
  }
  return out;
}

std::string page_box(const std::vector<uint8_t>& bytes, size_t page, std::string_view key) {
  QPDF pdf;
  QPDFObjectHandle box = page_object(pdf, bytes, page).getKey(std::string(key));
  // Only the page's own entry counts; a box it doesn't set gives "".
  return box.isNull() ? "" : box.unparse();
}

}  // namespace runel::pdf_test

namespace runel::pdf_test {

std::string named_destinations(const std::vector<uint8_t>& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A missing step on the way yields null, so a file without named destinations ends up at "".
  // Only names held directly in the tree's root are read.
  QPDFObjectHandle names = pdf.getRoot().getKey("/Names").getKey("/Dests").getKey("/Names");
  if (names.isNull()) return "";
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  std::string out = "[";
  // The array alternates between a name and its destination; names are written as they stand.
  for (QPDFObjectHandle item : names.getArrayAsVector()) {
    if (!item.isArray()) {
      out += " " + item.unparse();
      continue;
    }
    out += " [";
    for (QPDFObjectHandle part : item.getArrayAsVector()) {
      std::string text = part.unparse();
      // Just the page reference is indirect; numbers, /XYZ and null keep their own text. Writing
      // the page's index in its place keeps the expected string independent of how the export
      // numbers its objects.
      for (size_t i = 0; i < pages.size() && part.isIndirect(); ++i)
        if (pages[i].getObjectHandle().getObjGen() == part.getObjGen()) text = "page " + std::to_string(i);
      out += " " + text;
    }
    out += " ]";
  }
  return out + " ]";
}

}  // namespace runel::pdf_test
