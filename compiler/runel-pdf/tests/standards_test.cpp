#include <gtest/gtest.h>

#include "runel/pdf/standards.h"

namespace runel::standards_test {

TEST(PdfStandards, BuilderChoosesOrRefusesVersions) {
  using K = ConfigurationError::Kind;
  struct Case {
    bool ua;
    std::optional<PdfA> pdfa;
    std::optional<PdfVersion> version;
    std::optional<PdfVersion> chosen;
    std::optional<K> error;
  };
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

}  // namespace runel::standards_test
