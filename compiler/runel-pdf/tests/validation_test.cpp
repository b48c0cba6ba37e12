// Exports under PDF standards: the writer's validation errors as users read them, documents that
// break a profile at their elements, every profile's file through the tools and the checker, and
// the checker's own rules on files that break them.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "convert.h"
#include "pdf_world.h"
#include "raster_fixtures.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/pdf_fixture.h"
#include "standards_checker.h"

namespace runel::pdf_test {
namespace validation_test {

namespace fx = ::runel::fixtures;
namespace pw = ::runel::pdf_writer;
using Kind = pw::ValidationError::Kind;

// Turns a configuration into the plain numbers the checker takes. A missing PDF/A profile is
// passed as 11, one past the last profile value 10. The pdf_test:: qualifier is needed because
// this overload hides the outer function of the same name.
std::vector<std::string> standard_problems(const std::vector<uint8_t>& pdf, const PdfConfiguration& c) {
  return pdf_test::standard_problems(pdf, c.ua(), c.pdfa() ? static_cast<uint8_t>(*c.pdfa()) : 11,
                                     static_cast<uint8_t>(c.version()));
}

// Only the configuration differs from the default options. The result of build is unwrapped
// unchecked, so callers must pass a combination that build accepts; a test that tries every
// combination has to call build itself and look at is_err first.
PdfOptions under(bool ua, std::optional<PdfA> pdfa, std::optional<PdfVersion> version = std::nullopt) {
  PdfOptions options = PdfOptions::default_();
  options.configuration = PdfConfiguration::build(ua, pdfa, version).value();
  return options;
}

// The message, then each hint after " / ", then "@" when the diagnostic has a place.
std::string described(const CompilerDiagnostic& diag) {
  std::string out(diag.message.view());
  for (const auto& hint : diag.hints) out += " / " + std::string(hint.text.view());
  // A detached span has no source position, so only a real one earns the mark. Expected strings
  // that end in " @" therefore also prove that the error's location reached the diagnostic.
  if (diag.span != DiagSpan::from(Span::detached())) out += " @";
  return out;
}

// Rows are filled by position, so a row that needs a later field must spell out the ones before
// it. The attached-file rows write 0 for the character just to reach the file field.
struct ErrorCase {
  Kind kind;
  ProfileSet set;
  bool located = false;
  const char* expected;
  // Kind-specific payloads.
  uint32_t character = 0;
  pw::ValidationError::File file = pw::ValidationError::File::Present;
  pw::ValidationError::Feature feature = pw::ValidationError::Feature::Annotations;
};

TEST(PdfValidation, EveryKindReadsAsWritten) {
  // ProfileSet takes the PDF/A profile first and the PDF/UA flag second, the reverse of under().
  // When both are set, the message lists PDF/A first, as in "PDF/A-2b, PDF/UA-1 error".
  const ProfileSet a2b{PdfA::A2b, false}, ua{std::nullopt, true}, both{PdfA::A2b, true}, a1b{PdfA::A1b, false};
  using File = pw::ValidationError::File;
  // Several kinds appear twice because a location changes the wording as well as the mark:
  // located, the unmapped text is "the text", and without a place it is "the PDF contains text".
  // An empty ProfileSet leaves the prefix blank, hence the message that starts with a space.
  const ErrorCase cases[] = {
      {Kind::StringTooLong, a2b, false,
       "PDF/A-2b error: a PDF string is longer than 32767 characters / ensure title and author names are short enough"},
      {Kind::StringTooLong, ProfileSet{}, false,
       " error: a PDF string is longer than 32767 characters / ensure title and author names are short enough"},
      {Kind::NameTooLong, a2b, false,
       "PDF/A-2b error: a PDF name is longer than 127 characters / perhaps a font name is too long"},
      {Kind::ArrayTooLong, a1b, false,
       "PDF/A-1b error: a PDF array is longer than 8191 elements / this can happen if you have a very long text in a "
       "single line"},
      {Kind::DictionaryTooLarge, a1b, false,
       "PDF/A-1b error: a PDF dictionary has more than 4095 entries / try reducing the complexity of your document"},
      {Kind::NumberTooLarge, a1b, false,
       "PDF/A-1b error: a PDF floating point number is larger than the allowed limit / try exporting with a higher PDF "
       "version"},
      {Kind::TooManyObjects, a2b, false,
       "PDF/A-2b error: the PDF has too many indirect objects / reduce the size of your document"},
      {Kind::NestingTooDeep, a2b, false,
       "PDF/A-2b error: the PDF has too high q nesting / reduce the number of nested containers"},
      {Kind::PostScript, a2b, true,
       "PDF/A-2b error: the PDF contains PostScript code / conic gradients are not supported in this PDF standard @"},
      {Kind::MissingCmykProfile, a2b, false,
       "PDF/A-2b error: the PDF is missing a CMYK profile / CMYK colors are not yet supported in this export mode"},
      {Kind::UnmappedText, both, true,
       "PDF/A-2b, PDF/UA-1 error: the text was not mapped to a code point / for complex scripts like Arabic, it might "
       "not be possible to produce a compliant document @"},
      {Kind::UnmappedText, ua, false,
       "PDF/UA-1 error: the PDF contains text with missing codepoints / for complex scripts like Arabic, it might not "
       "be possible to produce a compliant document"},
      {Kind::DisallowedCodePoint, ua, true,
       "PDF/UA-1 error: the text contains the disallowed codepoint `\"\\u{feff}\"` @", 0xFEFF},
      {Kind::DisallowedCodePoint, ua, false,
       "PDF/UA-1 error: the PDF contains text with the disallowed codepoint `\"\\u{0}\"`", 0},
      {Kind::PrivateUseCodePoint, ua, true,
       "PDF/UA-1 error: the PDF contains the codepoint `\"\\u{e000}\"` / codepoints from the Unicode private area are "
       "forbidden in this export mode @",
       0xE000},
      {Kind::PrivateUseCodePoint, ua, false,
       "PDF/UA-1 error: the text contains the codepoint `\"\\u{e000}\"` / codepoints from the Unicode private area are "
       "forbidden in this export mode",
       0xE000},
      {Kind::RestrictiveFont, both, false,
       "PDF/A-2b, PDF/UA-1 error: license of a font is too restrictive / the font has specified \"Restricted License "
       "embedding\" in its metadata / restrictive font licenses are prohibited by PDF/A-2b and PDF/UA-1 because they "
       "limit the suitability for archival"},
      {Kind::NoLanguage, ua, false, "PDF/UA-1 error: missing document language / set the language of the document"},
      {Kind::NoTitle, ua, false,
       "PDF/UA-1 error: missing document title / set the title with `set document(title: [...])`"},
      {Kind::MissingAlt, ua, true,
       "PDF/UA-1 error: missing alt text / make sure your images and equations have alt text @"},
      {Kind::MissingHeadingTitle, ua, false, "PDF/UA-1 error: missing heading title / please report this as a bug"},
      {Kind::MissingOutline, ua, false, "PDF/UA-1 error: missing document outline / please report this as a bug"},
      {Kind::MissingAnnotationAlt, ua, true,
       "PDF/UA-1 error: missing annotation alt text / please report this as a bug @"},
      {Kind::MissingDate, a2b, false, "PDF/A-2b error: missing document date / set the date of the document"},
      {Kind::Transparency, a1b, true,
       "PDF/A-1b error: the used fill or stroke has transparency / try exporting with a different standard that "
       "supports transparency / or don't use colors with transparency in this export mode @"},
      {Kind::Transparency, a1b, false,
       "PDF/A-1b error: the PDF contains transparency / try exporting with a different standard that supports "
       "transparency"},
      {Kind::Interpolation, a2b, true,
       "PDF/A-2b error: the image has smooth scaling / set the `scaling` attribute to `pixelated` @"},
      {Kind::Interpolation, a2b, false,
       "PDF/A-2b error: an image in the PDF has smooth scaling / set the `scaling` attribute of all images to "
       "`pixelated`"},
      {Kind::EmbeddedFile, a2b, true,
       "PDF/A-2b error: document contains an attached file / file attachments are not supported in this export mode @",
       0, File::Present},
      {Kind::EmbeddedFile,
       {PdfA::A3b, false},
       true,
       "PDF/A-3b error: document date is missing / the document must have a date when attaching files / `set "
       "document(date: none)` must not be used in this case @",
       0,
       File::MissingDate},
      {Kind::EmbeddedFile,
       {PdfA::A3b, false},
       true,
       "PDF/A-3b error: the file description is missing @",
       0,
       File::MissingDescription},
      {Kind::EmbeddedFile,
       {PdfA::A3b, false},
       true,
       "PDF/A-3b error: the file mime type is missing @",
       0,
       File::MissingMimeType},
      {Kind::MissingTags, ua, false, "PDF/UA-1 error: missing document tags / please report this as a bug"},
      {Kind::EmbeddedPdf, a2b, true,
       "embedding PDFs is currently not supported in this export mode / try converting the PDF to an SVG before "
       "embedding it @"},
  };
  PagedDocument doc = document_of({});
  // The options stay at PDF/A-2b for all rows, while the profile named in a message comes from the
  // row's own set. A row with the ua set reads "PDF/UA-1 error" despite these options.
  PdfOptions options = under(false, PdfA::A2b);
  // One context serves the whole test. No image span is registered in it yet, and the transparency
  // rows of the table depend on that to get the fill or stroke wording.
  pdf_export::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.expected);
    pw::ValidationError error;
    error.kind = c.kind;
    // No source is looked up here, so the file and node numbers need not exist. The span only has
    // to differ from a detached one.
    if (c.located) error.location = Span::from_number(FileId::from_raw(3), 8).raw();
    error.character = c.character;
    error.file = c.file;
    error.feature = c.feature;
    EXPECT_EQ(described(pdf_export::validation_diagnostic(ec, c.set, error, PdfVersion::V1_7)), c.expected);
  }

  // The spot colorant by its name, every plate in its own form, or none; the message has no prefix.
  pw::ValidationError spot;
  spot.kind = Kind::SpotFallbacks;
  const std::string tail =
      "appeared with multiple distinct fallback colors / define a particular spot colorant once and store it in a "
      "variable to reuse it later";
  // With neither a colorant nor a name set, the colorant reads as a bare `none`, without quotes.
  EXPECT_EQ(described(pdf_export::validation_diagnostic(ec, a2b, spot, PdfVersion::V1_7)),
            "spot colorant `none` " + tail);
  spot.colorant = true;
  spot.text = "Gold";
  EXPECT_EQ(described(pdf_export::validation_diagnostic(ec, a2b, spot, PdfVersion::V1_7)),
            "spot colorant `\"Gold\"` " + tail);

  // The text and the font of undisplayable text.
  pw::ValidationError text;
  text.kind = Kind::UndisplayableText;
  // The quote inside the text checks the escaping: the three characters a"b must appear in the
  // message quoted, with a backslash before the inner quote.
  text.text = "a\"b";
  text.location = Span::from_number(FileId::from_raw(3), 8).raw();
  EXPECT_EQ(described(pdf_export::validation_diagnostic(ec, a2b, text, PdfVersion::V1_7)),
            "PDF/A-2b error: the text `\"a\\\"b\"` could not be displayed with a font / try using a different font @");

  // Transparency at an image's span speaks of the image.
  ec.image_spans.insert(*text.location);
  pw::ValidationError image;
  image.kind = Kind::Transparency;
  image.location = text.location;
  EXPECT_EQ(described(pdf_export::validation_diagnostic(ec, a1b, image, PdfVersion::V1_4)),
            "PDF/A-1b error: the image contains transparency / try exporting with a different standard that supports "
            "transparency / or convert the image to a non-transparent one / you might have to convert SVGs into "
            "non-transparent bitmap images @");
}

// The hints weigh the version a feature needs against the highest the options' profiles allow.
TEST(PdfValidation, VersionHintsComeFromTheConfiguredProfiles) {
  using Feature = pw::ValidationError::Feature;
  // The ua and pdfa fields shape the export options only. The error itself is raised for PDF/UA-1
  // in each row, so a change of hint between rows comes from the options or the feature.
  struct Case {
    bool ua;
    std::optional<PdfA> pdfa;
    Feature feature;
    const char* expected;
  };
  // Annotations need PDF 1.5 and PDF/A-2b allows up to 1.7, so the hint gives a range. Headers and
  // footers need 1.7, which shrinks the range to one version. PDF/A-1b stops at 1.4, so no version
  // fits and the hints say to drop that profile.
  const Case cases[] = {
      {true, PdfA::A2b, Feature::Annotations,
       "PDF/UA-1 error: links and other annotations cannot be navigated accessibly in PDF 1.4 files / select a version "
       "between PDF 1.5 and PDF 1.7 @"},
      {true, PdfA::A2b, Feature::HeadersFooters,
       "PDF/UA-1 error: headers and footers cannot be made accessible in PDF 1.4 files / set the version to PDF 1.7 @"},
      {true, PdfA::A1b, Feature::Annotations,
       "PDF/UA-1 error: links and other annotations cannot be navigated accessibly in PDF 1.4 files / PDF version must "
       "be at least PDF 1.5 to satisfy PDF/UA-1 / remove or replace the PDF/A-1b standard, as it prevents PDF "
       "versions beyond PDF 1.4 @"},
      {true, std::nullopt, Feature::TableHeaders,
       "PDF/UA-1 error: table header cell cannot be accessibly tagged in PDF 1.4 files / select a version between PDF "
       "1.5 and PDF 1.7 @"},
      {false, std::nullopt, Feature::Annotations,
       "PDF/UA-1 error: links and other annotations cannot be navigated accessibly in PDF 1.4 files @"},
  };
  PagedDocument doc = document_of({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PdfOptions options = PdfOptions::default_();
    // The row with no profile keeps the default options. It shows that the message stands without
    // hints when the options name no profile to weigh.
    if (c.ua || c.pdfa) options = under(c.ua, c.pdfa, PdfVersion::V1_4);
    pdf_export::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
    pw::ValidationError error;
    error.kind = Kind::NewerVersion;
    error.feature = c.feature;
    error.location = Span::from_number(FileId::from_raw(3), 8).raw();
    EXPECT_EQ(described(pdf_export::validation_diagnostic(ec, ProfileSet{std::nullopt, true}, error, PdfVersion::V1_4)),
              c.expected);
  }
}

// The writer's rules on documents drawn by hand: which kinds each drawing raises, under which
// configuration, and the profiles the error names.
TEST(PdfValidation, WriterRulesRaiseTheirKinds) {
  Font base = libertinus(false);
  auto owner = std::make_shared<const Bytes>(base.data());
  // The slice points into the bytes that owner holds, so the shared pointer is handed over
  // together with it.
  pw::FontRef font = pw::Font::new_(owner, owner->as_slice(), 0, {});
  ASSERT_NE(font, nullptr);
  using Draw = std::function<void(pw::Document&, pw::Surface&)>;
  // Builds a drawing step to be run later. The inner lambda captures by value because ids and text
  // are parameters that are gone by the time a case calls it.
  auto glyphs = [&](std::vector<uint32_t> ids, std::string text) {
    return [=](pw::Document&, pw::Surface& s) {
      std::vector<pw::Glyph> run;
      // Glyph i stands for byte i of the text, or for nothing past its end.
      for (size_t i = 0; i < ids.size(); ++i) {
        // Both ends are clamped to the text length. For glyphs 36 and 37 over "a", the first
        // covers bytes 0 to 1 and the second 1 to 1, an empty range, which is how a case gets a
        // glyph without text.
        auto start = static_cast<uint32_t>(std::min(i, text.size()));
        auto end = static_cast<uint32_t>(std::min(i + 1, text.size()));
        run.push_back(pw::Glyph{ids[i], start, end, 5, 0, 0, 7});
      }
      s.set_fill(pw::Fill{});
      s.set_location(9);
      s.draw_glyphs(10, 10, run, font, text, 10, false);
    };
  };
  auto cmyk = pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Cmyk, {0, 0, 0, 255}});
  auto square = [] {
    pw::PathBuilder b;
    b.rect(0, 0, 5, 5);
    return std::move(b).finish();
  };
  struct Case {
    const char* name;
    pw::Settings settings;
    Draw draw;
    // Each error's kind, PDF/UA-1 flag and PDF/A profile.
    std::vector<std::tuple<Kind, uint8_t, uint8_t>> expected;
  };
  // The numbers are the enum values: pdfa 1 is 1b, 2 is 2a, 3 is 2b, 4 is 2u, and 11 means no
  // PDF/A profile. Version 0 is PDF 1.4 and 1 is PDF 1.5. The defaults give a tagged file at
  // version 3.
  auto settings = [](uint8_t ua, uint8_t pdfa, uint8_t version = 3, bool tagged = true) {
    pw::Settings s;
    s.ua = ua;
    s.pdfa = pdfa;
    s.version = version;
    s.tagged = tagged;
    return s;
  };
  // For cases in which the settings alone decide the outcome, such as a missing structure under
  // 2a.
  auto nothing = [](pw::Document&, pw::Surface&) {};
  // Errors are compared in order and with their profiles. The notdef glyph breaks both profiles
  // and is recorded as 1 and 3; the missing title matters to PDF/UA-1 alone and is recorded as 1
  // and 11. An empty list means that the document must finish.
  const Case cases[] = {
      {"notdef glyph", settings(1, 3), glyphs({0}, "a"), {{Kind::UndisplayableText, 1, 3}, {Kind::NoTitle, 1, 11}}},
      {"code points under 2u",
       settings(0, 4),
       glyphs({36, 37}, std::string("\xEF\xBB\xBF\xEE\x80\x80", 6)),
       {{Kind::DisallowedCodePoint, 0, 4}, {Kind::PrivateUseCodePoint, 0, 4}}},
      {"code points under 2b", settings(0, 3), glyphs({36}, std::string("\0", 1)), {}},
      {"unmapped glyph", settings(0, 4), glyphs({36, 37}, "a"), {{Kind::UnmappedText, 0, 4}}},
      {"mapped later",
       settings(0, 4),
       [&](pw::Document& d, pw::Surface& s) {
         // Glyph 37 is first drawn with no text and then again with "b". No error is expected, so
         // a glyph without text counts as unmapped only if nothing else in the document maps it.
         glyphs({36, 37}, "a")(d, s);
         glyphs({37}, "b")(d, s);
       },
       {}},
      {"cmyk without profile",
       settings(0, 3),
       [&](pw::Document&, pw::Surface& s) {
         s.set_fill(pw::Fill{cmyk});
         s.draw_path(square());
       },
       {{Kind::MissingCmykProfile, 0, 3}}},
      {"spot with two fallbacks",
       settings(0, 6),
       [&](pw::Document&, pw::Surface& s) {
         // The repeated 0 shows that using a colorant again with the same fallback is fine. Only
         // the third square, with grey 100, disagrees, and the conflict is reported once.
         for (uint8_t grey : {0, 0, 100}) {
           pw::Separation spot{false, "Gold", pw::ProcessColor{pw::ProcessColor::Space::Gray, {grey}}, grey};
           s.set_fill(pw::Fill{pw::Color::from(spot)});
           s.draw_path(square());
         }
       },
       {{Kind::SpotFallbacks, 0, 6}}},
      {"deep nesting",
       settings(0, 3),
       [&](pw::Document&, pw::Surface& s) {
         // The pushes are never popped, so the depth reaches 40. Going over the limit many times
         // still gives a single error.
         for (int i = 0; i < 40; ++i) s.push_transform(pw::Transform{});
       },
       {{Kind::NestingTooDeep, 0, 3}}},
      {"nesting at the limit",
       settings(0, 3),
       [&](pw::Document&, pw::Surface& s) {
         // PDF/A allows 28 nested graphics states, so 27 pushes must pass. Together with the case
         // above, this fixes the limit from both sides.
         for (int i = 0; i < 27; ++i) s.push_transform(pw::Transform{});
       },
       {}},
      {"soft mask and group under 1b",
       settings(0, 1, 0),
       [&](pw::Document& d, pw::Surface& s) {
         // The same form is used as a mask and then drawn as a group. Each use is a violation of
         // its own, so two transparency errors are expected for one form.
         pw::FormId group = d.add_form({0, 0, 1, 1}, true);
         s.push_soft_mask(group, true);
         s.draw_form(group);
       },
       {{Kind::Transparency, 0, 1}, {Kind::Transparency, 0, 1}}},
      {"soft mask under 2b",
       settings(0, 3),
       [&](pw::Document& d, pw::Surface& s) {
         // PDF/A-2 permits transparency, so the mask that fails under 1b must raise nothing here.
         s.push_soft_mask(d.add_form({0, 0, 1, 1}, true), true);
       },
       {}},
      {"footer at 1.5",
       settings(1, 11, 1),
       [&](pw::Document&, pw::Surface& s) {
         // The artifact itself is what PDF/UA-1 cannot accept below PDF 1.7; it needs no content.
         // The title error comes along because the metadata set in the loop has none.
         s.start_artifact(1, std::nullopt);
         s.end_tagged();
       },
       {{Kind::NewerVersion, 1, 11}, {Kind::NoTitle, 1, 11}}},
      {"untagged under 2a", settings(0, 2, 3, false), nothing, {{Kind::MissingTags, 0, 2}}},
      {"untagged under 2b", settings(0, 3, 3, false), nothing, {}},
      {"no profile", settings(0, 11, 3, false), glyphs({0}, std::string("\0", 1)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new document, because errors, glyph mappings and colorants gather over a
    // document's life and would leak into the next case.
    pw::Document document(c.settings);
    pw::Surface surface = document.start_page(*pw::PageSettings::from_wh(100, 100));
    c.draw(document, surface);
    // The page has to be closed before the document is finished further down.
    surface.finish();
    pw::Metadata meta;
    // A language is set and a title is not, so the PDF/UA-1 cases report a missing title but no
    // missing language.
    meta.language = "en";
    document.set_metadata(meta);
    auto finished = std::move(document).finish();
    // Stays empty when the document finishes without error, which is what the cases with an empty
    // expected list compare against.
    std::vector<std::tuple<Kind, uint8_t, uint8_t>> found;
    if (finished.is_err()) {
      // An error of another kind would carry no useful validation list, so the test stops here and
      // shows the writer's reason instead of a puzzling mismatch.
      ASSERT_EQ(finished.error().kind, pw::WriterError::Kind::Validation) << finished.error().reason;
      for (const pw::ValidationError& e : finished.error().validation) found.emplace_back(e.kind, e.ua, e.pdfa);
    }
    EXPECT_EQ(found, c.expected);
  }
}

// Many violations are each reported, through the writer and into diagnostics.
TEST(PdfValidation, AHundredThousandViolations) {
  // A single opaque pixel without alpha or colour profile, so that smooth scaling is the one rule
  // the image can break under PDF/A-2b.
  struct Source : pw::ImageSource {
    uint32_t width() const override { return 1; }
    uint32_t height() const override { return 1; }
    uint8_t components() const override { return 3; }
    // The span views the member array, so it is valid only as long as this object lives.
    std::span<const uint8_t> pixels() const override { return pixel; }
    std::optional<std::span<const uint8_t>> alpha() const override { return std::nullopt; }
    std::optional<std::span<const uint8_t>> icc() const override { return std::nullopt; }
    uint8_t pixel[3] = {1, 2, 3};
  };
  // The second argument asks for smooth scaling, the violation this test counts. One image is
  // shared by all the draws, so the errors counted are per draw and not per image.
  pw::ImageRef image = pw::image_from_source(Source{}, true).value();
  pw::Settings settings;
  settings.pdfa = static_cast<uint8_t>(PdfA::A2b);
  pw::Document document(settings);
  pw::Surface surface = document.start_page(*pw::PageSettings::from_wh(100, 100));
  constexpr size_t kCount = 100000;
  for (size_t i = 0; i < kCount; ++i) {
    // The location is set before each draw so that each error gets its own. Numbers start at 2, so
    // the last draw, i = 99999, has number 100001, which is kCount + 1 as checked at the end.
    surface.set_location(Span::from_number(FileId::from_raw(3), 2 + i).raw());
    surface.draw_image(image, 1, 1);
  }
  surface.finish();
  auto finished = std::move(document).finish();
  ASSERT_TRUE(finished.is_err());
  PagedDocument doc = document_of({});
  PdfOptions options = under(false, PdfA::A2b);
  pdf_export::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  Diagnostics diags = pdf_export::writer_error_diagnostics(finished.error(), ec);
  // Neither the writer nor the conversion may merge repeated violations or cut the list short.
  ASSERT_EQ(diags.size(), kCount);
  EXPECT_EQ(diags[kCount - 1].message.view(), "PDF/A-2b error: the image has smooth scaling");
  EXPECT_EQ(diags[kCount - 1].span, DiagSpan::from(Span::from_number(FileId::from_raw(3), kCount + 1)));
}

// A face whose OS/2 table allows only restricted embedding.
TEST(PdfValidation, RestrictedFontLicencesAreRefused) {
  Font base = libertinus(false);
  std::span<const uint8_t> data = base.data().as_slice();
  // The edit is made on a copy, which leaves the bytes of the shared base font as they are.
  std::string bytes(data.begin(), data.end());
  // Font files are big-endian. The cast to uint8_t comes before the shift because char may be
  // signed, and a byte of 0x80 or more would otherwise spread its sign into the upper bits.
  auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
  };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  // The table count is at byte 4 of the font header. The table records follow from byte 12, 16
  // bytes each, beginning with the four-letter tag.
  size_t tables = u16(4);
  for (size_t i = 0; i < tables; ++i)
    if (bytes.compare(12 + 16 * i, 4, "OS/2") == 0) {
      // Bytes 8 to 11 of a table record hold the table's offset from the start of the file.
      size_t os2 = u32(12 + 16 * i + 8);
      // The embedding permissions are a 16-bit field at byte 8 of the OS/2 table. Writing 0 and
      // then 2 gives the value 2, which allows restricted licence embedding and nothing else.
      bytes[os2 + 8] = 0;
      bytes[os2 + 9] = 2;
    }
  // The table checksums are not recomputed. The assertion below stops the test if the edited font
  // no longer loads, before any export is judged.
  std::optional<Font> restricted = Font::new_(Bytes::from_string(bytes), 0);
  ASSERT_TRUE(restricted.has_value());
  Frame frame = Frame::hard(Size(Abs::pt(200), Abs::pt(200)));
  frame.push(Point(Abs::pt(20), Abs::pt(20)), FrameItem{*run(instance(*restricted), "Licence")});
  PagedDocument doc = document_of({page_of(frame)});
  auto result = runel_pdf::pdf(doc, under(false, PdfA::A2b));
  ASSERT_TRUE(result.is_err());
  // Here the font is known, so the message names it, unlike the nameless wording expected from a
  // hand-built error.
  EXPECT_EQ(described(result.error()[0]),
            "PDF/A-2b error: license of font `\"Libertinus Serif\"` is too restrictive / the font has specified "
            "\"Restricted License embedding\" in its metadata / restrictive font licenses are prohibited by PDF/A-2b "
            "because they limit the suitability for archival");
  // The same document exports without a profile, so the refusal comes from PDF/A and not from the
  // font being unusable.
  EXPECT_TRUE(runel_pdf::pdf(doc, untagged()).is_ok());
}

// The markup laid out with the files beside it, in a folder of its own per call, and the run
// kept to read the diagnostics' places back.
struct Laid {
  // Owns the world that holds the sources. It has to stay alive as long as at() is called, because
  // diagnostics carry only file ids and node numbers.
  std::unique_ptr<test_support::DocumentRun> run;
  PagedDocument document;

  // The source text a diagnostic points at; "" when detached.
  std::string at(const CompilerDiagnostic& diag) const {
    // A target that is not a node, a source that cannot be read and a node that is not found all
    // give "". A test that expects some text therefore fails visibly on each of them.
    DiagSpanTarget target = diag.span.get();
    if (target.kind != DiagSpanTarget::Kind::Node) return "";
    FileResult<Source> source = run->world().source(*target.id());
    if (!source.is_ok()) return "";
    // Translates the node number, narrowed by the sub-range when there is one, into positions in
    // the text. The end is exclusive, so the length is second minus first.
    std::optional<IndexRange> range = source.value().range(target.number, target.sub_range);
    if (!range) return "";
    return std::string(source.value().text().substr(range->first, range->second - range->first));
  }
};

Laid laid(std::string markup, std::vector<std::pair<std::string, std::string>> files = {}) {
  // The first call uses /pdf-standards/0/, the next /pdf-standards/1/. The same file name can then
  // hold different data in different calls without a clash of paths.
  static int calls = 0;
  std::string dir = "/pdf-standards/" + std::to_string(calls++) + "/";
  test_support::ExtraFiles extra;
  // The extra files go into the folder of the main file, so the markup can name them without a
  // path.
  for (auto& [name, data] : files) extra.emplace_back(dir + name, Bytes::from_string(data));
  Laid out;
  out.run = std::make_unique<test_support::DocumentRun>(
      dir + "main.rnl", std::move(markup), test_support::full_routines(), test_support::EvalFailure::FailTest, extra);
  SourceResult<PagedDocument> doc = out.run->create();
  // A failed layout is recorded as a test failure, and the caller still gets an empty document to
  // go on with, so the line after it never unwraps an error.
  EXPECT_TRUE(doc.is_ok()) << (doc.is_ok() ? "" : doc.error()[0].message.str());
  out.document = doc.is_ok() ? std::move(doc).release_value() : document_of({});
  return out;
}

// Colour type 6 is RGB with alpha, and other types are treated as having three channels, so
// callers should pass only 2 or 6.
std::string png_file(uint8_t color_type) {
  fx::ByteVec samples;
  size_t channels = color_type == 6 ? 4 : 3;
  // With four channels, each fourth sample is the alpha and gets 128, about half opaque. With
  // three, i % 3 is never 3 and all samples are 200, so the RGB picture is plain and opaque.
  for (size_t i = 0; i < 4 * 4 * channels; ++i) samples.push_back(static_cast<uint8_t>(i % channels == 3 ? 128 : 200));
  fx::ByteVec png = fx::png(4, 4, color_type, 8, samples);
  return std::string(png.begin(), png.end());
}

TEST(PdfValidation, DocumentsFailAtTheElementThatBreaksTheProfile) {
  // Supplies the title and language that PDF/UA-1 demands, so the cases that use it fail for their
  // own reason and keep to the single expected error.
  const std::string titled = "#set document(title: [T])\n#set text(lang: \"en\")\n";
  struct Case {
    const char* name;
    std::string markup;
    PdfOptions options;
    // The message and hints; the source text the diagnostic points at.
    std::string expected;
    // Empty when the error belongs to the whole document and has no place, as for the missing
    // title.
    std::string at;
  };
  // Each case breaks exactly one rule of its profile. The RGBA image, for instance, leaves scaling
  // unset, so that only its alpha is reported under PDF/A-1b.
  const Case cases[] = {
      {"smooth scaling", "#image(\"rgb.png\", scaling: \"smooth\", alt: \"x\")", under(false, PdfA::A2b),
       "PDF/A-2b error: the image has smooth scaling / set the `scaling` attribute to `pixelated` @",
       "image(\"rgb.png\", scaling: \"smooth\", alt: \"x\")"},
      {"transparent fill", "#rect(fill: rgb(255, 0, 0, 50%))", under(false, PdfA::A1b),
       "PDF/A-1b error: the used fill or stroke has transparency / try exporting with a different standard that "
       "supports transparency / or don't use colors with transparency in this export mode @",
       "rect(fill: rgb(255, 0, 0, 50%))"},
      {"image alpha", "#image(\"rgba.png\")", under(false, PdfA::A1b),
       "PDF/A-1b error: the image contains transparency / try exporting with a different standard that supports "
       "transparency / or convert the image to a non-transparent one / you might have to convert SVGs into "
       "non-transparent bitmap images @",
       "image(\"rgba.png\")"},
      {"no alt", titled + "#image(\"rgb.png\")", under(true, std::nullopt),
       "PDF/UA-1 error: missing alt text / make sure your images and equations have alt text @", "image(\"rgb.png\")"},
      {"link at 1.4", titled + "#link(\"https://example.com\")[site]", under(true, std::nullopt, PdfVersion::V1_4),
       "PDF/UA-1 error: links and other annotations cannot be navigated accessibly in PDF 1.4 files / select a version "
       "between PDF 1.5 and PDF 1.7 @",
       "link(\"https://example.com\")[site]"},
      {"embedded PDF", "#image(\"page.pdf\", width: 2cm)", under(false, PdfA::A2b),
       "embedding PDFs is currently not supported in this export mode / try converting the PDF to an SVG before "
       "embedding it @",
       "image(\"page.pdf\", width: 2cm)"},
      {"no title", "#set text(lang: \"en\")\nText.", under(true, PdfA::A2b),
       "PDF/UA-1 error: missing document title / set the title with `set document(title: [...])`", ""},
  };
  std::string page = test_support::pdf_with_pages({{"/MediaBox [0 0 100 50]", "One"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases get the same three files; the markup decides which of them is used.
    Laid doc = laid(c.markup, {{"rgb.png", png_file(2)}, {"rgba.png", png_file(6)}, {"page.pdf", page}});
    auto result = runel_pdf::pdf(doc.document, c.options);
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u) << described(result.error()[1]);
    EXPECT_EQ(described(result.error()[0]), c.expected);
    // Compares source text instead of offsets, which shows that the whole call is marked and not
    // just the argument at fault.
    EXPECT_EQ(doc.at(result.error()[0]), c.at);
  }
}

// Text is checked at the glyphs' own places.
TEST(PdfValidation, CodePointsAreCheckedWhereTheTextIs) {
  // The private-use character sits in a string between plain words. The diagnostic must point at
  // that string literal, quotes included, and the words around it must raise nothing.
  Laid doc = laid("Plain #\"a\\u{e000}b\" text.");
  auto result = runel_pdf::pdf(doc.document, under(false, PdfA::A2u));
  ASSERT_TRUE(result.is_err());
  std::vector<std::string> found;
  for (const CompilerDiagnostic& diag : result.error()) found.push_back(described(diag) + " " + doc.at(diag));
  EXPECT_EQ(found, std::vector<std::string>{
                       "PDF/A-2u error: the PDF contains the codepoint `\"\\u{e000}\"` / codepoints from the Unicode "
                       "private area are forbidden in this export mode @ \"a\\u{e000}b\""});
  // PDF/A-2b makes no demand on the text mapping, so the same document passes there.
  EXPECT_TRUE(runel_pdf::pdf(doc.document, under(false, PdfA::A2b)).is_ok());
}

// Every violation is reported, in the order drawn.
TEST(PdfValidation, OneDiagnosticPerViolation) {
  // The image breaks two rules at once, alpha and smooth scaling. Both are expected, so the first
  // violation at an element must not hide the next one.
  Laid doc =
      laid("#rect(fill: rgb(0, 0, 0, 10%))\n#image(\"rgba.png\", scaling: \"smooth\")", {{"rgba.png", png_file(6)}});
  auto result = runel_pdf::pdf(doc.document, under(false, PdfA::A1b));
  ASSERT_TRUE(result.is_err());
  std::vector<std::string> messages;
  for (const CompilerDiagnostic& diag : result.error()) messages.emplace_back(diag.message.view());
  EXPECT_EQ(messages, (std::vector<std::string>{"PDF/A-1b error: the used fill or stroke has transparency",
                                                "PDF/A-1b error: the image contains transparency",
                                                "PDF/A-1b error: the image has smooth scaling"}));
}

TEST(PdfValidation, LongTitleUnderPdfA1) {
  PagedDocument doc = road_document();
  // 40000 characters exceed the limit of 32767. The title is set on the laid out document
  // directly, so no markup is involved.
  doc.info.title = Str(std::string(40000, 'x'));
  auto result = runel_pdf::pdf(doc, under(false, PdfA::A1b));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(described(result.error()[0]),
            "PDF/A-1b error: a PDF string is longer than 32767 characters / ensure title and author names are short "
            "enough");
}

// Tagged, the outline is written after qpdf's objects: its titles still meet the limit.
TEST(PdfValidation, LongOutlineTitleUnderPdfA2) {
  Laid doc = laid("= " + std::string(40000, 'x'));
  auto result = runel_pdf::pdf(doc.document, under(false, PdfA::A2b));
  ASSERT_TRUE(result.is_err());
  // The hint speaks of title and author names even though a heading is too long: it is the same
  // for all overlong strings.
  EXPECT_EQ(described(result.error()[0]),
            "PDF/A-2b error: a PDF string is longer than 32767 characters / ensure title and author names are short "
            "enough");
}

// The heading-and-paragraph document under each PDF/A profile, alone and with PDF/UA-1 where the
// two meet: a file the tools and the checker accept.
TEST(PdfValidation, EveryProfileWritesAFileThatKeepsItsPromises) {
  PagedDocument doc = road_document();
  doc.info.title = Str("Road");
  // Values 0 to 10 are the PDF/A profiles, and 11 leaves pdfa empty so that PDF/UA-1 is also tried
  // alone.
  for (uint8_t a = 0; a <= 11; ++a) {
    std::optional<PdfA> pdfa;
    if (a < 11) pdfa = static_cast<PdfA>(a);
    for (bool ua : {false, true}) {
      auto built = PdfConfiguration::build(ua, pdfa, std::nullopt);
      // Some pairs of profiles cannot be combined, and build reports them; they are passed over.
      // At 11 without PDF/UA there is no profile left to test. The error check also guards the
      // uses of value() below.
      if (built.is_err() || (!ua && !pdfa)) continue;
      SCOPED_TRACE(built.value().profiles().list());
      PdfOptions options = untagged();
      options.configuration = built.value();
      std::vector<uint8_t> pdf = export_ok(doc, options);
      ToolRun check = run_tool(pdf, "qpdf --check");
      // The qpdf tool exits with 0 only when it has neither errors nor warnings, so a warning
      // fails the test too.
      EXPECT_EQ(check.status, 0) << check.output;
      EXPECT_EQ(standard_problems(pdf, options.configuration), std::vector<std::string>{});
      // A second export must give the same bytes, so nothing that varies between runs may enter
      // the file.
      EXPECT_EQ(export_ok(doc, options), pdf);
    }
  }
}

// The checker flags what it promises to, on files the writer would never make: a plain export,
// and that export edited by hand.
TEST(PdfValidation, TheCheckerCatchesEachRule) {
  PagedDocument doc = road_document();
  doc.info.title = Str("Road");
  PdfOptions both = under(true, PdfA::A2b);
  std::vector<uint8_t> good = export_ok(doc, both);
  // The unedited file must have no problems, or a rule found later could not be put down to the
  // edit.
  ASSERT_EQ(standard_problems(good, both.configuration), std::vector<std::string>{});

  // Without profiles the file declares nothing, so every declaration is missing.
  std::vector<uint8_t> plain = export_ok(doc, untagged());
  // The plain file is judged against profiles it was not written for. Only the listed problems are
  // required; others may be reported beside them.
  std::vector<std::string> problems = standard_problems(plain, both.configuration);
  for (const char* expected : {"no pdfaid:part", "not one output intent", "no pdfuaid:part", "title not displayed",
                               "not marked", "no structure tree"})
    EXPECT_NE(std::find(problems.begin(), problems.end(), expected), problems.end()) << expected;

  // The rule is the exact problem text the checker must return. The options name the profile under
  // which the file is both written and judged.
  struct Edit {
    const char* rule;
    std::function<void(QPDF&)> apply;
    PdfOptions options;
  };
  auto first_page = [](QPDF& pdf) { return pdf.getAllPages().at(0); };
  // The last three edits use PDF/A-1b because transparency is forbidden there but allowed in
  // PDF/A-2. Most edits plant a bare dictionary in the catalog, so the checker must find it by its
  // keys and not by its use on a page.
  const Edit edits[] = {
      {"interpolated image",
       [&](QPDF& pdf) { first_page(pdf).replaceKey("/Interpolate", QPDFObjectHandle::newBool(true)); }, both},
      {"JavaScript",
       [](QPDF& pdf) {
         pdf.getRoot().replaceKey("/OpenAction", QPDFObjectHandle::parse("<< /S /JavaScript /JS (1) >>"));
       },
       both},
      {"font not embedded",
       [](QPDF& pdf) {
         // The descriptor has no font file entry, which is what makes the font count as not
         // embedded.
         pdf.getRoot().replaceKey(
             "/Extra", pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /FontDescriptor /FontName /F >>")));
       },
       both},
      {"alpha below 1",
       [](QPDF& pdf) { pdf.getRoot().replaceKey("/Extra", QPDFObjectHandle::parse("<< /Type /ExtGState /ca 0.5 >>")); },
       under(false, PdfA::A1b)},
      {"soft mask",
       [](QPDF& pdf) { pdf.getRoot().replaceKey("/Extra", QPDFObjectHandle::parse("<< /SMask << /S /Alpha >> >>")); },
       under(false, PdfA::A1b)},
      {"transparency group",
       [](QPDF& pdf) { pdf.getRoot().replaceKey("/Extra", QPDFObjectHandle::parse("<< /S /Transparency >>")); },
       under(false, PdfA::A1b)},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.rule);
    // A new export for each edit keeps one edit's change from showing up in the next. The vector
    // must also outlive the QPDF object, which reads from this memory without copying it.
    std::vector<uint8_t> before = export_ok(doc, edit.options);
    QPDF pdf;
    pdf.processMemoryFile("edited", reinterpret_cast<const char*>(before.data()), before.size());
    edit.apply(pdf);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Keeps object streams as they are in the input, so rewriting a PDF/A-1 file does not add any
    // and so break a second rule.
    writer.setObjectStreamMode(qpdf_o_preserve);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    std::vector<uint8_t> after(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    std::vector<std::string> found = standard_problems(after, edit.options.configuration);
    // An edit may set off other rules as well, so the rule is looked for in the list and the list
    // is not compared as a whole.
    EXPECT_NE(std::find(found.begin(), found.end(), edit.rule), found.end()) << ::testing::PrintToString(found);
  }
  // A PDF/A-1 file with object streams.
  PdfOptions newer = under(false, PdfA::A2b);
  std::vector<uint8_t> streams = export_ok(doc, newer);
  // The file is written under 2b but judged as 1b. Object streams came with PDF 1.5, while PDF/A-1
  // rests on PDF 1.4, so the checker must object to them.
  std::vector<std::string> found = standard_problems(streams, under(false, PdfA::A1b).configuration);
  EXPECT_NE(std::find(found.begin(), found.end(), "object stream"), found.end()) << ::testing::PrintToString(found);
}

}  // namespace validation_test
}  // namespace runel::pdf_test
