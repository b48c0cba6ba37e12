// Tagged lists: labels and bodies paired into list items by the list context, whatever order and
// nesting their groups arrive in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_world.h"
#include "tag_stream.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"

namespace runel::pdf_test {
namespace list_tags_test {

// label() and term() close the tag they open, while list(), terms(), body() and term_body() leave
// theirs open for more content. A caller owes one end() for each of the latter:
// list().label("1.").body().text("a") needs two, the first for the body and the second for the
// list.
struct Stream : TagStream<Stream> {
  Stream& list() { return start(pack(ListElem{})); }
  Stream& terms() { return start(pack(TermsElem{})); }
  Stream& label(std::string_view t) { return start(PdfMarkerTag::ListItemLabel(Content())).text(t).end(); }
  Stream& body() { return start(PdfMarkerTag::ListItemBody(Content())); }
  Stream& term(std::string_view t) { return start(PdfMarkerTag::TermsItemLabel(Content())).text(t).end(); }
  Stream& term_body() { return start(PdfMarkerTag::TermsItemBody(Content())); }

  // Runs a whole export and reads the tree back from the file. The namespace qualifier in the
  // return is needed, since this member's name hides the free function.
  std::string structure() const {
    std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}), PdfOptions::default_());
    return pdf_test::structure(pdf);
  }
};

// A second label in a row completes the first item with an empty LBody, yet a label that ends the
// list leaves its item without one. In the last two cases the place of the text decides: a nested
// list that ends its body becomes a sibling of the LI, while one followed by text stays inside the
// LBody.
TEST(ListTags, LabelsAndBodiesPairIntoItems) {
  struct Case {
    const char* name;
    Stream stream;
    const char* structure;
  };
  // Lbl and LBody without (mc) are the empty ones the context adds.
  Case cases[] = {
      {"label then body", Stream().list().label("1.").body().text("a").end().end(), "L(LI(Lbl(mc) LBody(mc)))"},
      {"body alone", Stream().list().body().text("a").end().end(), "L(LI(Lbl LBody(mc)))"},
      {"two labels in a row", Stream().list().label("1.").label("2.").body().text("b").end().end(), "L(LI(Lbl(mc) LBody) LI(Lbl(mc) LBody(mc)))"},
      {"label last", Stream().list().body().text("a").end().label("2.").end(), "L(LI(Lbl LBody(mc)) LI(Lbl(mc)))"},
      {"terms item without a term", Stream().terms().term_body().text("d").end().end(), "L(LI(Lbl LBody(mc)))"},
      {"terms item with its term", Stream().terms().term_body().term("T").text("d").end().end(), "L(LI(Lbl(mc) LBody(mc)))"},
      {"nested list ending a body",
       Stream().list().label("1.").body().text("a").list().label("i.").body().text("b").end().end().end().end(), "L(LI(Lbl(mc) LBody(mc)) L(LI(Lbl(mc) LBody(mc))))"},
      {"nested list inside a body",
       Stream().list().label("1.").body().list().label("i.").body().text("b").end().end().text("a").end().end(), "L(LI(Lbl(mc) LBody(L(LI(Lbl(mc) LBody(mc))) mc)))"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stream.structure(), c.structure);
  }
}

// Lists, labels and bodies opened and closed in any order and nesting: the export gives a file or
// diagnostics, and the replay of the tree always runs to its end.
TEST(ListTags, ArbitraryNestingsExportOrFailCleanly) {
  // The fixed seed makes each run build the same streams, so the round number in the trace is
  // enough to find a failing one again.
  uint64_t seed = 12345;
  auto next = [&](uint64_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The multiplication wraps modulo 2^64, which leaves the low bits with very short cycles.
    // Taking the value from bit 33 up avoids a pattern that repeats every eight steps for a bound
    // of 8.
    return (seed >> 33) % bound;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Stream stream;
    for (int step = 0; step < 24; ++step) {
      switch (next(8)) {
        case 0: stream.list(); break;
        case 1: stream.terms(); break;
        // Left open, unlike label(), so that later steps can nest lists and bodies inside a label.
        case 2: stream.start(PdfMarkerTag::ListItemLabel(Content())); break;
        case 3: stream.body(); break;
        case 4: stream.start(PdfMarkerTag::TermsItemLabel(Content())); break;
        case 5: stream.term_body(); break;
        case 6: stream.text("t"); break;
        default:
          if (!stream.open.empty()) stream.end();
      }
    }
    while (!stream.open.empty()) stream.end();
    auto pdf = runel_pdf::pdf(document_of({page_of(stream.frame)}), PdfOptions::default_());
    // Both outcomes are accepted. A failure just has to come from somewhere other than the walk
    // over the tree, which its first message shows.
    if (pdf.is_ok()) continue;
    std::string message(pdf.error()[0].message.view());
    EXPECT_EQ(message.find("traversal"), std::string::npos) << message;
    EXPECT_EQ(message.find("replay"), std::string::npos) << message;
  }
}

}  // namespace list_tags_test
}  // namespace runel::pdf_test
