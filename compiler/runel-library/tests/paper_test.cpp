/*
 * Checks the table of named papers and the ways into it: direct lookup, the cast from a string,
 * and the description of accepted input. The tests read the table through one span and rely on its
 * declared order, so positions, error messages and the input listing must all follow the same
 * sequence. Adding, removing or moving a paper therefore means updating the counts and indices
 * here.
 */
#include "runel/library/layout/paper.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "native_call.h"

namespace runel {
namespace paper_test {

using test_support::message_of;

TEST(Paper, TableHoldsEveryPaperOnceInDeclaredOrder) {
  std::span<const Paper> all = Paper::all();
  ASSERT_EQ(all.size(), 107u);
  EXPECT_EQ(all.front().name(), "a0");
  EXPECT_EQ(all[4].name(), "a4");
  EXPECT_EQ(all.back().name(), "presentation-4-3");
  std::set<std::string_view> names;
  // A set drops repeated names, so equal sizes prove that no name occurs twice.
  for (const Paper& paper : all) names.insert(paper.name());
  EXPECT_EQ(names.size(), all.size());
}

TEST(Paper, ExactlyTheTenLandscapePapersAreWiderThanHigh) {
  std::vector<std::string_view> wide;
  for (const Paper& paper : Paper::all()) {
    // The comparison is strict, so a square paper would not be collected. Names are gathered in
    // table order, which is why the expected list has to keep that order too.
    if (paper.width() > paper.height()) wide.push_back(paper.name());
  }
  std::vector<std::string_view> expected = {"iso-id-1",         "jp-business-card", "cn-business-card",
                                            "eu-business-card", "uk-brief",         "uk-crown",
                                            "us-ledger",        "us-business-card", "presentation-16-9",
                                            "presentation-4-3"};
  EXPECT_EQ(wide, expected);
}

TEST(Paper, NamesGiveTheirDimensionsInMillimetres) {
  struct Case {
    const char* name;
    double width;
    double height;
  };
  const Case cases[] = {
      {"a4", 210, 297},           {"us-letter", 215.9, 279.4}, {"presentation-16-9", 297, 167.0625},
      {"iso-id-1", 85.6, 53.98},  {"fr-tellière", 340, 440},   {"fr-jésus", 560, 760},
      {"us-executive", 184.15, 266.7}, {"newspaper-broadsheet", 381, 578},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto paper = from_value<Paper>(Value::str(c.name));
    ASSERT_TRUE(paper.is_ok()) << message_of(paper);
    EXPECT_EQ(paper.value().name(), c.name);
    // Dimensions are compared without a tolerance, so the table must hold exactly these doubles.
    // The 16:9 slide is 297 wide and 297 * 9 / 16 = 167.0625 high, not a rounded 167.
    EXPECT_EQ(paper.value().width().get(), c.width);
    EXPECT_EQ(paper.value().height().get(), c.height);
  }
}

TEST(Paper, A4BecomesPageLengthsInRawUnits) {
  Paper a4 = *Paper::lookup("a4");
  // These numbers come to 360 raw units per millimetre: 210 * 360 = 75600 and 297 * 360 = 106920.
  EXPECT_EQ(a4.width_abs().to_raw(), 75600);
  EXPECT_EQ(a4.height_abs().to_raw(), 106920);
}

TEST(Paper, OnlyExactNamesAreAccepted) {
  // Case is not folded, spaces are not trimmed, accents are not optional and the regional prefix
  // cannot be dropped. The empty string is refused like any other unknown name.
  for (const char* name : {"A4", " a4", "a4 ", "fr-tellere", "fr-jesus", "letter", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Reflect<Paper>::castable(Value::str(name)));
    auto paper = from_value<Paper>(Value::str(name));
    ASSERT_TRUE(paper.is_err());
    // A string of the wrong text names the accepted strings but not the type it found.
    std::string message = message_of(paper);
    EXPECT_EQ(message.rfind("expected \"a0\", \"a1\", ", 0), 0u) << message;
    EXPECT_NE(message.find(", or \"presentation-4-3\""), std::string::npos);
    EXPECT_EQ(message.find("found"), std::string::npos);
  }
}

TEST(Paper, OtherValuesFailNamingTheirType) {
  auto paper = from_value<Paper>(Value(int64_t{4}));
  ASSERT_TRUE(paper.is_err());
  std::string message = message_of(paper);
  // An integer is of the wrong type altogether, so here the same list of names does end with the
  // type that was found.
  EXPECT_NE(message.find("or \"presentation-4-3\", found integer"), std::string::npos) << message;
  EXPECT_FALSE(Reflect<Paper>::castable(Value(int64_t{4})));
}

TEST(Paper, InputListsEachPaperWithItsDimensions) {
  CastInfo input = Reflect<Paper>::input();
  ASSERT_EQ(input.kind(), CastInfo::Kind::Union);
  const std::vector<CastInfo>& members = input.members();
  ASSERT_EQ(members.size(), Paper::all().size());
  for (size_t i = 0; i < members.size(); i++) {
    // The kind is asserted before the value is read, so an unexpected member ends the test instead
    // of being read as a value.
    ASSERT_EQ(members[i].kind(), CastInfo::Kind::Value);
    EXPECT_EQ(members[i].value().as<Str>().view(), Paper::all()[i].name());
  }
  // Whole numbers keep one decimal, as in 841.0, and longer fractions are written out in full, as
  // in 167.0625. The indices 64 and 105 are positions in the paper table.
  EXPECT_EQ(members[0].docs(), "Width 841.0 mm, height 1189.0 mm.");
  EXPECT_EQ(members[64].docs(), "Width 85.6 mm, height 53.98 mm.");
  EXPECT_EQ(members[105].docs(), "Width 297.0 mm, height 167.0625 mm.");
}

}  // namespace paper_test
}  // namespace runel
