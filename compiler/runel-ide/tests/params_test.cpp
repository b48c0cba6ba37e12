// Completions inside argument lists: missing parameters, a parameter's values, files by
// extension, font families and their summaries, and cast descriptions expanded once.
#include "runel/ide/complete/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ide_fixture.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/text/font/font_book.h"

namespace runel::params_test {

namespace {

using ide_fixture::complete_in;
using ide_fixture::complete_marked;
using ide_fixture::Marked;
using ide_fixture::marked;
using ide_fixture::Offered;
using ide_fixture::TestIdeWorld;

using ide_fixture::apply_from;
using ide_fixture::apply_of;

// Gives the size of the list when the label is absent, not an error. Callers must compare the
// result with the size before they use it as an index or read it as an order.
size_t position(const std::vector<std::string>& labels, std::string_view label) {
  return std::find(labels.begin(), labels.end(), label) - labels.begin();
}

TEST(CompleteParams, MissingParametersOfTheCall) {
  // "#text(" takes 6 characters, so the typed "fo" is replaced from its start. The inserted text
  // carries the colon and a placeholder for the value.
  Offered partial = complete_marked("params/fo.rnl", "#text(fo|)");
  EXPECT_EQ(apply_from(partial), 6u);
  EXPECT_EQ(apply_of(partial, "font"), "font: ${}");
  EXPECT_EQ(partial.find("font")->kind, CompletionEntryKind::Param);
  EXPECT_TRUE(partial.find("font")->detail.has_value());

  // The cursor touches the comma here, so the entries bring their own space: accepting "font"
  // gives "size: 1pt, font: " and not "1pt,font: ". The given "size" is not offered a second time.
  Offered after_size = complete_marked("params/size.rnl", "#text(size: 1pt,|)");
  EXPECT_EQ(after_size.find("size"), nullptr);
  ASSERT_FALSE(after_size.labels().empty());
  for (const CompletionEntry& entry : after_size.completions->entries) {
    ASSERT_TRUE(entry.apply_text);
    EXPECT_TRUE(entry.apply_text->view().starts_with(' ')) << entry.label.view();
  }

  Offered caption = complete_marked("params/caption.rnl", "#figure([x], |)");
  // The inserted text depends on what the parameter takes: caption gets content brackets around
  // its placeholder, while font above gets a bare one.
  EXPECT_EQ(apply_of(caption, "caption"), "caption: [${}]");
  // The body is given, so its snippets stay away; in an empty call they come first.
  EXPECT_EQ(caption.find("table"), nullptr);
  Offered body = complete_marked("params/body.rnl", "#figure(|)");
  // These snippets stand for a positional argument, so they have no name in front and end with a
  // comma, ready for the next argument.
  EXPECT_EQ(apply_of(body, "image"), "image(\"${}\"),");
  EXPECT_EQ(apply_of(body, "table"), "table(\n  ${}\n),");
  EXPECT_EQ(body.find("image")->detail->view(), "An image in a figure.");

  // Behind the closing parenthesis the cursor has left the argument list, so the call's parameters
  // must be gone.
  Offered closed = complete_marked("params/closed.rnl", "#text(size: 1pt)|");
  EXPECT_EQ(closed.find("font"), nullptr);

  // A set rule offers only what can be set: the body of text cannot.
  Offered call = complete_marked("params/call.rnl", "#text(|)");
  Offered set = complete_marked("params/set.rnl", "#set text(|)");
  EXPECT_NE(call.find("string"), nullptr);  // the body's values
  EXPECT_EQ(set.find("string"), nullptr);
  EXPECT_NE(set.find("font"), nullptr);
}

TEST(CompleteParams, ValuesOfOneParameter) {
  Offered spaced = complete_marked("params/width.rnl", "#rect(width: |)");
  // "#rect(width: " takes 13 characters, which is the cursor. After the colon the list holds
  // values for width, so the name of another parameter, such as height, must not appear.
  EXPECT_EQ(apply_from(spaced), 13u);
  EXPECT_EQ(apply_of(spaced, "auto"), "auto");
  EXPECT_EQ(spaced.find("height"), nullptr);
  Offered tight = complete_marked("params/width-tight.rnl", "#rect(width:|)");
  // With no space typed after the colon, the space becomes part of the inserted text, as it does
  // after a comma.
  EXPECT_EQ(apply_of(tight, "auto"), " auto");

  Offered fill = complete_marked("params/fill.rnl", "#rect(fill: |)");
  std::vector<std::string> labels = fill.labels();
  const char* colours[] = {"luma()", "rgb()", "cmyk()", "oklab()", "oklch()", "color.linear-rgb()", "color.hsv()",
                           "color.hsl()"};
  size_t first = position(labels, colours[0]);
  // An absent "luma()" gives a position equal to the size and fails here, before the loop reads
  // past the end. The eight constructors must follow one another in exactly this order.
  ASSERT_LT(first + 8, labels.size());
  for (size_t i = 0; i < 8; i++) EXPECT_EQ(labels[first + i], colours[i]);
  EXPECT_GT(position(labels, "red"), first + 7);
  // The check above would also pass if "red" were missing, since its position would then be the
  // size of the list. This one rules that out.
  EXPECT_LT(position(labels, "red"), labels.size());
}

TEST(CompleteParams, FilesByExtensionBeforeTheCast) {
  Marked m = marked("#image(|)");
  TestIdeWorld world("params/files/main.rnl", m.text);
  world.add_bytes("params/files/b.svg", "<svg/>");
  // The upper-case extension must match as well. The files are added with b before a, so the order
  // expected below comes from sorting and not from insertion.
  world.add_bytes("params/files/a.PNG", "png");
  world.add_source("params/files/notes.rnl", "");
  std::vector<std::string> labels = complete_in(world, m.cursor).labels();
  ASSERT_GE(labels.size(), 2u);
  // Paths are relative to the folder of the main file and carry their quotes. The first two
  // entries are compared, since values from the parameter's cast may follow the files.
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 2),
            (std::vector<std::string>{"\"a.PNG\"", "\"b.svg\""}));
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "\"notes.rnl\""), 0);
}

TEST(CompleteParams, FontFamiliesWithTheirSummaries) {
  Offered fonts = complete_marked("params/font.rnl", "#text(font: |)");
  ASSERT_FALSE(fonts.labels().empty());
  for (const CompletionEntry& entry : fonts.completions->entries) {
    // The parameter's other values share the list with the families and have no summary to check.
    if (entry.kind != CompletionEntryKind::Font) continue;
    EXPECT_TRUE(entry.label.view().starts_with('"'));
    ASSERT_TRUE(entry.detail);
    EXPECT_NE(entry.detail->view().find("variant"), std::string_view::npos) << entry.detail->view();
  }
  auto font_count = [](const Offered& run) {
    return std::count_if(run.completions->entries.begin(), run.completions->entries.end(),
                         [](const CompletionEntry& e) { return e.kind == CompletionEntryKind::Font; });
  };
  Offered math = complete_marked("params/math-font.rnl", "#show math.equation: set text(font: |)");
  // The strict comparison also needs the plain list to hold at least one font entry, so two empty
  // lists do not pass.
  EXPECT_LT(font_count(math), font_count(fonts));
}

TEST(DescribeFontFamily, SummarisesTheFaces) {
  // Stretch is counted in thousandths of the normal width: 1000 is 100% and 875 is 87.5%.
  auto face = [](uint16_t weight, FontStyle style = FontStyle::Normal, uint16_t stretch = 1000) {
    FontInfo info;
    info.family = "F";
    info.variant.weight = FontWeight{weight};
    info.variant.style = style;
    info.variant.stretch.thousandths = stretch;
    return info;
  };
  auto describe = [](const std::vector<FontInfo>& faces) {
    // The summary is made from pointers into the caller's list, which must outlive the call. The
    // text is copied into a string before the pointers go away.
    std::vector<const FontInfo*> pointers;
    for (const FontInfo& info : faces) pointers.push_back(&info);
    return std::string(describe_font_family(pointers).view());
  };
  FontInfo variable = face(400);
  variable.flags.bits = FontFlags::kVariable;
  // The summary takes its ranges from the second and third value of each axis, for example 100 and
  // 900 for the weight. The fourth value does not show up in the expected text.
  variable.axes = {FontAxis{FontTag{{'w', 'g', 'h', 't'}}, 100, 900, 400}, FontAxis{FontTag{{'w', 'd', 't', 'h'}}, 75, 100, 100},
                   FontAxis{FontTag{{'o', 'p', 's', 'z'}}, 8, 144, 14}, FontAxis{FontTag{{'G', 'R', 'A', 'D'}}, -50, 150, 0}};
  struct Case {
    std::vector<FontInfo> faces;
    const char* expected;
  };
  // Weight 400 and stretch 100% go unmentioned when no face differs from them. Differing weights
  // become a range: 400, 700 and 400 give 400–700. A variable font gets "Variable." in place of a
  // count and its axes decide the ranges, so its own weight of 400 does not narrow them. The
  // optical size axis is named without its range, and an axis with no wording of its own is listed
  // by tag.
  const Case cases[] = {
      {{face(400)}, "1 variant."},
      {{face(400), face(700), face(400, FontStyle::Italic)}, "3 variants. Weight 400\u2013700. Has italics."},
      {{face(300, FontStyle::Oblique, 875)}, "1 variant. Weight 300. Stretch 87.5%. Has obliques."},
      {{variable}, "Variable. Weight 100\u2013900. Stretch 75%\u2013100%. Supports optical sizing. GRAD -50\u2013150."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(describe(c.faces), c.expected);
  }
  // Values are held within 100 to 900, and a fraction is cut off, not rounded: 650.7 becomes 650.
  EXPECT_EQ(FontWeight::from_wght(50).value, 100);
  EXPECT_EQ(FontWeight::from_wght(650.7f).value, 650);
  EXPECT_EQ(FontWeight::from_wght(1e9f).value, 900);
}

TEST(PushCastEntries, EachDescriptionOnce) {
  TestIdeWorld world("params/cast.rnl", "#x");
  Source source = world.main_source();
  CompletionContext ctx(world, nullptr, source, ide_fixture::leaf_before(source, 2), 2, true);
  CastInfo auto_ = CastInfo::type(Type::of_kind(ValueKind::Auto));
  CastInfo none = CastInfo::type(Type::of_kind(ValueKind::None));
  // The nested union names auto twice and none once. The second call uses the same context, so the
  // none already entered must keep it from being added again.
  push_cast_entries(ctx, CastInfo::union_({auto_, CastInfo::union_({auto_, none})}));
  push_cast_entries(ctx, none);
  std::vector<std::string> labels;
  for (const CompletionEntry& entry : ctx.entries) labels.push_back(entry.label.str());
  EXPECT_EQ(labels, (std::vector<std::string>{"auto", "none"}));
}

}  // namespace

}  // namespace runel::params_test
