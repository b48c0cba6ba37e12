/*
 * Checks how a PDF configuration is chosen from a PDF/UA-1 flag, a PDF/A profile and a version,
 * and how the result or refusal reads as text. One table calls the builder directly and compares
 * error kinds; another goes through the comma-separated list parser and compares whole messages,
 * so a change of wording fails here.
 */
#include <gtest/gtest.h>

#include "runel/pdf/standards.h"

namespace runel::standards_test {

TEST(PdfStandards, BuilderChoosesOrRefusesVersions) {
  using K = ConfigurationError::Kind;
  // Each row sets exactly one of chosen and error; the loop dereferences chosen whenever error is
  // empty.
  struct Case {
    bool ua;
    std::optional<PdfA> pdfa;
    std::optional<PdfVersion> version;
    std::optional<PdfVersion> chosen;
    std::optional<K> error;
  };
  // With no version asked for, the profiles decide: 1.4 for A-1a, 2.0 for A-4, otherwise 1.7 in
  // these rows. A-4 with PDF/UA-1 has no answer, since PDF/UA-1 refuses 2.0.
  const Case cases[] = {
      {false, std::nullopt, std::nullopt, PdfVersion::V1_7, std::nullopt},
      {false, PdfA::A3b, PdfVersion::V2_0, std::nullopt, K::VersionOutsideProfiles},
      {true, PdfA::A4, std::nullopt, std::nullopt, K::NoCommonVersion},
      {false, PdfA::A1a, std::nullopt, PdfVersion::V1_4, std::nullopt},
      {false, PdfA::A2b, std::nullopt, PdfVersion::V1_7, std::nullopt},
      {false, PdfA::A4, std::nullopt, PdfVersion::V2_0, std::nullopt},
      {true, std::nullopt, std::nullopt, PdfVersion::V1_7, std::nullopt},
      {true, std::nullopt, PdfVersion::V2_0, std::nullopt, K::VersionOutsideProfiles},
      {false, std::nullopt, PdfVersion::V1_4, PdfVersion::V1_4, std::nullopt},
  };
  for (const Case& c : cases) {
    auto result = PdfConfiguration::build(c.ua, c.pdfa, c.version);
    if (c.error) {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error().kind, *c.error);
      // A refusal carries back the profiles that were asked for, from which a message can name
      // them.
      EXPECT_EQ(result.error().profiles, (ProfileSet{c.pdfa, c.ua}));
    } else {
      ASSERT_TRUE(result.is_ok());
      EXPECT_EQ(result.value().version(), *c.chosen);
    }
  }
  EXPECT_EQ(PdfConfiguration::default_(), PdfConfiguration::build(false, std::nullopt, PdfVersion::V1_7).value());
}

TEST(PdfStandards, ProfileTexts) {
  ProfileSet both{PdfA::A2b, true};
  EXPECT_EQ(both.joined(), "PDF/A-2b and PDF/UA-1");
  EXPECT_EQ(both.list(), "PDF/A-2b, PDF/UA-1");
  EXPECT_EQ(ProfileSet{}.joined(), "");
  EXPECT_EQ(ProfileSet{}.list(), "");
  EXPECT_EQ((ProfileSet{std::nullopt, true}).list(), "PDF/UA-1");
  EXPECT_EQ(pdfa_text(PdfA::A4), "PDF/A-4");
  EXPECT_EQ(version_text(PdfVersion::V2_0), "PDF 2.0");
}

// The command line's lists: names in any order, and the texts of what cannot be met.
TEST(PdfStandards, ListsOfNames) {
  struct Case {
    const char* list;
    // The profile set's list form and the version, or the error.
    const char* expected;
  };
  // Order does not matter: "ua-1,a-1b" still lists PDF/A first. Repeating a-2u is accepted, while
  // two different profiles or versions are refused. A trailing comma leaves an empty name, which
  // is reported as unknown.
  const Case cases[] = {
      {"a-2b,ua-1", "PDF/A-2b, PDF/UA-1 at PDF 1.7"},
      {"ua-1,a-1b", "PDF/A-1b, PDF/UA-1 at PDF 1.4"},
      {"1.4", " at PDF 1.4"},
      {"a-4e", "PDF/A-4e at PDF 2.0"},
      {"a-2u,1.5,a-2u", "PDF/A-2u at PDF 1.5"},
      {"a-4,ua-1", "error: PDF/A-4 and PDF/UA-1 allow no common PDF version"},
      {"a-3b,2.0", "error: PDF 2.0 is not allowed by PDF/A-3b"},
      {"ua-1,2.0", "error: PDF 2.0 is not allowed by PDF/UA-1"},
      {"1.4,1.5", "error: more than one PDF version given"},
      {"a-1b,a-2b", "error: more than one PDF/A standard given"},
      {"a-2b,", "error: unknown PDF standard `` (accepted: 1.4, 1.5, 1.6, 1.7, 2.0, a-1a, a-1b, a-2a, a-2b, a-2u, a-3a, "
                "a-3b, a-3u, a-4, a-4f, a-4e, ua-1)"},
      {"pdf/a-2b", "error: unknown PDF standard `pdf/a-2b` (accepted: 1.4, 1.5, 1.6, 1.7, 2.0, a-1a, a-1b, a-2a, a-2b, "
                   "a-2u, a-3a, a-3b, a-3u, a-4, a-4f, a-4e, ua-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    auto result = pdf_standards_from_list(c.list);
    // Success and failure are flattened into one string to compare. Without a profile the list is
    // empty, which is why "1.4" expects a leading space in " at PDF 1.4".
    std::string got = result.is_ok() ? result.value().profiles().list() + " at " +
                                           std::string(version_text(result.value().version()))
                                     : "error: " + result.error();
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace runel::standards_test
