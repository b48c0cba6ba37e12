// PDF pages as images: loading documents (files and bytes, one record per content, failures
// cached), the page asked for, the size a page is shown at, and optional content.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runel/layout/image.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/visualize/image.h"
#include "runel/memo/cache_base.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/golden.h"
#include "runel/test_support/pdf_fixture.h"

namespace runel::pdf_image_test {

using test_support::FixturePage;
using test_support::pdf_with_pages;

// Builds small PDFs in memory, lays out an #image call on each and compares the message, the shown
// size, the warnings and the cache counters with what is expected. The builders return the raw
// text of a file, files() puts them under /pdf/ paths, and run() evaluates markup as
// /pdf/main.rnl, lays out its first element and folds the result into an Outcome. The PDF caches
// outlive a single run, so the caching test compares counters before and after and counts on
// contents of its own. The encryption test also needs the disk and the external qpdf program.
std::string pages(size_t count) {
  std::vector<FixturePage> list;
  for (size_t i = 0; i < count; i++) list.push_back({"/MediaBox [0 0 100 50]", "Page " + std::to_string(i + 1)});
  return pdf_with_pages(list);
}

// The text as the body of a string literal.
std::string quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Escaping must give back the same bytes once the literal is evaluated, because the caching
    // test expects the literal and the file to count as one content.
    if (c == '\n')
      out += "\\n";
    else if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out;
}

std::string one_page(std::string entries) { return pdf_with_pages({{std::move(entries), ""}}); }

// The page tree's /Kids name the tree itself.
std::string looping() {
  // Object 2 is its own only kid, so a walk down the tree would never reach a page. The load has
  // to end in an error instead of running on.
  return test_support::pdf_file({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

// Boxes and the turn given by the page tree, not the page.
std::string inherited() {
  // The crop box leaves 300 by 100 of the media box, and the turn by 270 degrees swaps the sides,
  // so the page shows as 100 by 300.
  return test_support::pdf_file(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] /CropBox [0 0 300 100] /Rotate 270 >>",
       "<< /Type /Page /Parent 2 0 R >>"});
}

// A tree that claims a million pages and holds two, whose /Parent chain loops above them.
std::string lying() {
  // The second page has no /MediaBox of its own, so a search for one climbs to object 2, which
  // names itself as its parent. Asking for page 2 therefore also checks that the climb ends.
  return test_support::pdf_file(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1000000 /Parent 2 0 R >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] >>", "<< /Type /Page /Parent 2 0 R >>"});
}

// The file with every cross-reference offset wrong, which the reader rebuilds.
std::string broken_xref() {
  std::string file = pages(1);
  size_t xref = file.find("xref\n");
  // Changes the last digit of each in-use entry's offset: 15 becomes 16, and 19 becomes 18 because
  // a 9 cannot be raised within one character. The file keeps its length, so nothing else in it
  // moves.
  for (size_t at = file.find(" 00000 n", xref); at != std::string::npos; at = file.find(" 00000 n", at + 1))
    file[at - 1] = file[at - 1] == '9' ? '8' : static_cast<char>(file[at - 1] + 1);
  return file;
}

// This is the default argument of run(), so it is built anew for each call that passes no files.
// The bytes come out the same each time, which makes later loads of a path count as the same
// content.
test_support::ExtraFiles files() {
  return {
      {"/pdf/three.pdf", Bytes::from_string(pages(3))},
      {"/pdf/one.pdf", Bytes::from_string(pages(1))},
      {"/pdf/none.pdf", Bytes::from_string(pdf_with_pages({}))},
      {"/pdf/junk.pdf", Bytes::from_string("%PDF-1.7 this is not a PDF")},
      {"/pdf/loop.pdf", Bytes::from_string(looping())},
      {"/pdf/xref.pdf", Bytes::from_string(broken_xref())},
      {"/pdf/lying.pdf", Bytes::from_string(lying())},
      {"/pdf/layers.pdf", Bytes::from_string(pdf_with_pages({{"/MediaBox [0 0 100 50]", "Layer"}},
                                                            "/OCProperties << /OCGs [] /D << >> >>"))},
  };
}

// After a failure the image is null, so a test has to check the text before it follows the
// pointer.
struct Outcome {
  // "ok", or the error's message and hints joined by " | ".
  std::string text;
  std::shared_ptr<const Image> image;
  Size size;
  // One line per warning, its hints joined by " | ", so a comparison also catches a warning
  // reported twice.
  std::string warnings;
};

Outcome run(std::string markup, test_support::ExtraFiles extra = files()) {
  test_support::MemoryRun run("/pdf/main.rnl", std::move(markup), test_support::full_routines(),
                              test_support::EvalFailure::Keep, extra);
  // The prefix keeps an error in the markup from passing for a layout error that a test expects.
  if (!run.eval_errors().empty()) return {"eval: " + run.eval_errors()[0].message.str(), nullptr, {}, {}};
  Content content = run.content();
  // Markup with more than one element evaluates to a sequence, and just its first child is laid
  // out. The caching test relies on this when it names two images in one run.
  if (content.is<SequenceElem>()) content = unpack<SequenceElem>(content).children.at(0);
  Outcome out;
  // Larger than each size expected here, A4's 842pt height included, and with no expansion on
  // either axis, so the frame shows the image's own size.
  Size region(Abs::pt(1000), Abs::pt(1000));
  SourceResult<Frame> frame = layout_image(content, run.engine(), Locator::root(), StyleChain(),
                                           LayoutRegion{region, Axes<bool>(false, false)});
  // Copied before the error check so that failures carry their warnings too, and before the decode
  // below so that nothing it reports is mixed in.
  for (const CompilerDiagnostic& w : run.sink().warnings()) {
    out.warnings += w.message.str();
    for (const Hint& hint : w.hints) out.warnings += " | " + hint.text.str();
    out.warnings += "\n";
  }
  if (frame.is_err()) {
    out.text = frame.error()[0].message.str();
    for (const Hint& hint : frame.error()[0].hints) out.text += " | " + hint.text.str();
    return out;
  }
  out.text = "ok";
  out.size = frame.value().size();
  // Layout has succeeded by now, so value() is expected to hold an image. The shared pointer keeps
  // it alive after the run is gone, which lets tests compare images of different runs.
  std::shared_ptr<const Image> image = ImageElem::decode(content, run.engine(), StyleChain()).value();
  out.image = std::move(image);
  return out;
}

TEST(PdfImage, LoadsThePageAskedForOrSaysWhyNot) {
  struct Case {
    const char* markup;
    const char* outcome;
  };
  // An image given as a path is named in the message, one given as bytes is not, even if read()
  // fetched them from a file. The page count comes from the pages found: lying.pdf claims a
  // million and reports 2.
  const Case cases[] = {
      {"#image(\"three.pdf\", page: 3)", "ok"},
      {"#image(\"three.pdf\", page: 4)",
       "failed to load PDF (page 4 does not exist in pdf/three.pdf) | the document only has 3 pages"},
      {"#image(\"one.pdf\", page: 2)",
       "failed to load PDF (page 2 does not exist in pdf/one.pdf) | the document only has 1 page"},
      {"#image(read(\"one.pdf\", encoding: none), page: 2)",
       "failed to load PDF (page 2 does not exist) | the document only has 1 page"},
      {"#image(\"none.pdf\")",
       "failed to load PDF (page 1 does not exist in pdf/none.pdf) | the document only has 0 pages"},
      {"#image(\"junk.pdf\")",
       "failed to load PDF (the PDF could not be loaded in pdf/junk.pdf) | perhaps the PDF file is malformed"},
      {"#image(bytes(\"%PDF-1.7 this is not a PDF\"))",
       "failed to load PDF (the PDF could not be loaded) | perhaps the PDF file is malformed"},
      {"#image(\"loop.pdf\")",
       "failed to load PDF (the PDF could not be loaded in pdf/loop.pdf) | perhaps the PDF file is malformed"},
      {"#image(\"xref.pdf\")", "ok"},
      {"#image(\"lying.pdf\", page: 2)", "ok"},
      {"#image(\"lying.pdf\", page: 3)",
       "failed to load PDF (page 3 does not exist in pdf/lying.pdf) | the document only has 2 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    // What the reader repairs it repairs in silence.
    testing::internal::CaptureStderr();
    Outcome got = run(c.markup);
    // Ends the capture begun above. It has to happen in each round, since gtest allows one stderr
    // capture at a time.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(got.text, c.outcome);
    EXPECT_EQ(got.warnings, "");
  }
}

TEST(PdfImage, PagesAreShownAtTheirVisibleAreaTurned) {
  constexpr float kA4w = 595.27557f, kA4h = 841.88977f;
  struct Case {
    std::string entries;
    double width, height;
  };
  // The crop box is cut to the media box: [50 -10 200 60] within [0 0 100 100] leaves x 50 to 100
  // and y 0 to 60, so 50 by 60. Boxes that are empty, unreadable, too large or do not meet give
  // A4, which is still turned. Turns count modulo 360, so 450 acts as 90, while 45 is ignored. A
  // width of 0.5 is raised to 1.
  const Case cases[] = {
      {"/MediaBox [0 0 100 50]", 100, 50},
      {"/MediaBox [100 50 0 0]", 100, 50},
      {"/MediaBox [0 0 100 50] /Rotate 90", 50, 100},
      {"/MediaBox [0 0 100 50] /Rotate -90", 50, 100},
      {"/MediaBox [0 0 100 50] /Rotate 450", 50, 100},
      {"/MediaBox [0 0 100 50] /Rotate 180", 100, 50},
      {"/MediaBox [0 0 100 50] /Rotate 45", 100, 50},
      {"/MediaBox [0 0 100 100] /CropBox [50 -10 200 60]", 50, 60},
      {"/MediaBox [0 0 100 100] /CropBox [200 200 300 300]", kA4w, kA4h},
      {"/MediaBox [0 0 100 100] /CropBox [200 200 300 300] /Rotate 90", kA4h, kA4w},
      {"/MediaBox [0 0 0.5 50]", 1, 50},
      {"/MediaBox [0 0 0 0]", kA4w, kA4h},
      {"/MediaBox [0 0 /a 50]", kA4w, kA4h},
      {"/MediaBox [0 0 100 50] /CropBox [0 0 /a 50]", 100, 50},
      {"/MediaBox [0 0 1000000000000000000000000000000000000000000 50]", kA4w, kA4h},
      {"", kA4w, kA4h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Outcome got = run("#image(\"page.pdf\")", {{"/pdf/page.pdf", Bytes::from_string(one_page(c.entries))}});
    // Stops the test on a failed load, as the size would then say nothing about the page.
    ASSERT_EQ(got.text, "ok");
    EXPECT_NEAR(got.size.x.to_pt(), c.width, 1e-3);
    EXPECT_NEAR(got.size.y.to_pt(), c.height, 1e-3);
  }
  Outcome tree = run("#image(\"tree.pdf\")", {{"/pdf/tree.pdf", Bytes::from_string(inherited())}});
  ASSERT_EQ(tree.text, "ok");
  EXPECT_NEAR(tree.size.x.to_pt(), 100, 1e-3);
  EXPECT_NEAR(tree.size.y.to_pt(), 300, 1e-3);
}

// One content is parsed once, however it is named; each page is measured once; failures too
// come from the cache.
TEST(PdfImage, OneRecordPerContentAndPage) {
  // The counters also hold what earlier tests did, so the checks below use differences and never
  // totals.
  const memo::CacheBase& documents = pdf_caches().documents;
  const memo::CacheBase& images = pdf_caches().images;
  Outcome path = run("#image(\"three.pdf\")");
  Outcome bytes = run("#image(bytes(\"" + quoted(pages(3)) + "\"))");
  ASSERT_EQ(path.text, "ok");
  ASSERT_EQ(bytes.text, "ok");
  EXPECT_TRUE(path.image->pdf().document().ptr_eq(bytes.image->pdf().document()));
  EXPECT_TRUE(path.image->pdf().ptr_eq(bytes.image->pdf()));

  // A trailing PDF comment changes the bytes but not the pages, so the first load has to miss the
  // cache.
  std::string fresh = pages(3) + "% fresh\n";
  uint64_t parsed = documents.misses(), measured = images.misses();
  Outcome first = run("#image(\"fresh.pdf\", page: 1)\n#image(\"fresh.pdf\", page: 3)",
                      {{"/pdf/fresh.pdf", Bytes::from_string(fresh)}});
  ASSERT_EQ(first.text, "ok");
  Outcome third = run("#image(\"fresh.pdf\", page: 3)", {{"/pdf/fresh.pdf", Bytes::from_string(fresh)}});
  ASSERT_EQ(third.text, "ok");
  EXPECT_EQ(documents.misses() - parsed, 1u);
  // Pages 1 and 3 are measured once each, although page 3 is named in both runs.
  EXPECT_EQ(images.misses() - measured, 2u);
  EXPECT_TRUE(first.image->pdf().document().ptr_eq(third.image->pdf().document()));
  EXPECT_FALSE(first.image->pdf().ptr_eq(third.image->pdf()));
  // The page number has to count in the hash, or two pages of one document would pass for the same
  // image.
  EXPECT_NE(first.image->hash128(), third.image->hash128());

  std::string junk = "%PDF-1.7 junk of its own";
  test_support::ExtraFiles bad = {{"/pdf/bad.pdf", Bytes::from_string(junk)}};
  parsed = documents.misses();
  uint64_t hits = documents.hits();
  // The first 18 characters are exactly "failed to load PDF"; the reason after them is tested
  // elsewhere.
  EXPECT_EQ(run("#image(\"bad.pdf\")", bad).text.substr(0, 18), "failed to load PDF");
  EXPECT_EQ(run("#image(\"bad.pdf\")", bad).text.substr(0, 18), "failed to load PDF");
  EXPECT_EQ(documents.misses() - parsed, 1u);
  // A lower bound, since one run may look the document up more than once.
  EXPECT_GE(documents.hits() - hits, 1u);
}

TEST(PdfImage, OptionalContentWarnsAndStillShows) {
  // The file's /OCGs list is empty, so the presence of /OCProperties is enough for the warning.
  Outcome got = run("#image(\"layers.pdf\")");
  EXPECT_EQ(got.text, "ok");
  EXPECT_EQ(got.warnings,
            "PDF contains optional content groups | the image might display incorrectly in PDF export | "
            "preprocess the PDF to flatten or remove optional content groups\n");
}

// Written with the qpdf tool: a user password keeps the empty one out.
TEST(PdfImage, EncryptedFilesAreRefused) {
  // The process id keeps test processes that run side by side out of each other's directory.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("runel-pdf-image-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string plain = (dir / "plain.pdf").string(), locked = (dir / "locked.pdf").string();
  {
    // The inner scope closes the stream, so the whole file is written before qpdf reads it.
    std::ofstream out(plain, std::ios::binary);
    out << pages(1);
  }
  std::string command = "qpdf --encrypt user owner 256 -- '" + plain + "' '" + locked + "'";
  // A missing qpdf also gives a nonzero status and fails the test.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Read into memory before the directory goes; the image is then served from these bytes.
  std::string bytes = test_support::read_file(locked);
  std::filesystem::remove_all(dir);
  Outcome got = run("#image(\"locked.pdf\")", {{"/pdf/locked.pdf", Bytes::from_string(bytes)}});
  EXPECT_EQ(got.text,
            "failed to load PDF (the PDF is encrypted or password-protected in pdf/locked.pdf) | such PDFs are "
            "currently not supported | "
            "preprocess the PDF to remove the encryption");
}

}  // namespace runel::pdf_image_test
