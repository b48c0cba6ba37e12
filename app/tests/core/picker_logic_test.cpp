// The template picker's derived lists, names, columns and arrow keys, over small catalogues.
#include <gtest/gtest.h>

#include "core/templates/picker_logic.h"

namespace picker_logic_test {

using PickerLogic::Direction;

// The name and the id are the same string, so a search hit on "letter" does not show which of the
// two was matched.
RunelTemplate pickerTemplate(const QString& id, const QString& description = {}, QStringList keywords = {},
                             QStringList categories = {}, QStringList authors = {}, const QString& version = "1.0.0") {
  RunelTemplate templ;
  templ.id = id;
  templ.name = id;
  templ.version = version;
  templ.description = description;
  templ.keywords = std::move(keywords);
  templ.categories = std::move(categories);
  templ.authors = std::move(authors);
  return templ;
}

// Built once, on the first call, and shared by reference between the tests. The order of the
// entries matters, because the expected lists below follow it. The word "empty" sits in a
// different field each time: a name, a description, a keyword, a category, and for "thesis" an
// author and a version.
const QList<RunelTemplate>& catalogue() {
  static const QList<RunelTemplate> templates = {
      pickerTemplate("article", "A plain article", {"paper"}, {"writing"}),
      pickerTemplate("empty-slate", "Starts with nothing"),
      pickerTemplate("letter", "A letter left empty for you", {}, {"writing"}),
      pickerTemplate("resume", "Work history", {"empty"}, {}),
      pickerTemplate("poster", "Big print", {}, {"empty"}),
      pickerTemplate("thesis", "Long form", {}, {}, {"Emptyson"}, "9.9.9-empty"),
      pickerTemplate("modern-cv", "A CV", {}, {"CV"}),
      pickerTemplate("old-cv", "Another CV", {}, {"cv"}),
  };
  return templates;
}

// The blank card comes first when it is shown, and the templates after it keep the catalogue's
// order. A chosen category and a typed query must both match.
TEST(PickerLogic, FiltersBySearchAndCategory) {
  struct Case {
    const char* name;
    QString search;
    std::optional<QString> category;
    QStringList order;
  };
  const QString blank = PickerLogic::blankCardId();
  const QStringList everything = {blank,    "article", "empty-slate", "letter",
                                  "resume", "poster",  "thesis",      "modern-cv", "old-cv"};
  const std::vector<Case> cases = {
      {"nothing typed", "", std::nullopt, everything},
      {"only spaces and tabs", "  \t ", std::nullopt, everything},
      // In the name, the description, a keyword and a category; not in an author or a version.
      {"empty", " Empty ", std::nullopt, {blank, "empty-slate", "letter", "resume", "poster"}},
      {"the blank card's words", "doc", std::nullopt, {blank}},
      {"across two fields", "article a plain", std::nullopt, {"article"}},
      {"authors and versions are not searched", "emptyson", std::nullopt, {}},
      {"a category hides the blank card", "", QString("writing"), {"article", "letter"}},
      {"a category and a query", "letter", QString("writing"), {"letter"}},
      {"categories are exact strings", "", QString("CV"), {"modern-cv"}},
      {"the other one", "", QString("cv"), {"old-cv"}},
      {"a missing line break is not trimmed", "\nempty", std::nullopt, {}},
  };
  // Whole lists are compared, so a wrong order fails as surely as a wrong member.
  for (const Case& c : cases)
    EXPECT_EQ(PickerLogic::navigationOrder(catalogue(), c.search, c.category), c.order) << c.name;

  // Sorted and without repeats: "writing" is on two templates but is listed once, while "CV" and
  // "cv" stay two categories.
  EXPECT_EQ(PickerLogic::allCategories(catalogue()), QStringList({"CV", "cv", "empty", "writing"}));
  // Each word gets a capital and the rest goes to lower case, so the two categories "CV" and "cv"
  // share the label "Cv". A label therefore cannot stand in for the category it came from.
  EXPECT_EQ(PickerLogic::capitalized("CV"), "Cv");
  EXPECT_EQ(PickerLogic::capitalized("cv"), "Cv");
  EXPECT_EQ(PickerLogic::capitalized("curriculum VITAE"), "Curriculum Vitae");
  // Choosing the category already chosen clears the filter, and choosing another replaces it. The
  // comparison is exact, so going from "CV" to "cv" switches instead of clearing.
  EXPECT_EQ(PickerLogic::toggledCategory(std::nullopt, "cv"), QString("cv"));
  EXPECT_EQ(PickerLogic::toggledCategory(QString("cv"), "cv"), std::nullopt);
  EXPECT_EQ(PickerLogic::toggledCategory(QString("CV"), "cv"), QString("cv"));

  // An empty catalogue has the blank card, until a query misses it.
  EXPECT_EQ(PickerLogic::navigationOrder({}, "", std::nullopt), QStringList{blank});
  EXPECT_EQ(PickerLogic::navigationOrder({}, "blank document empty", std::nullopt), QStringList{blank});
  // One letter more than "document" is enough to miss the card, and then not even the blank card
  // is left.
  EXPECT_TRUE(PickerLogic::navigationOrder({}, "blank documents", std::nullopt).isEmpty());
}

TEST(PickerLogic, NamesCaptionsAndSelection) {
  // Hyphens in the name separate words, and each word is capitalized as above.
  EXPECT_EQ(PickerLogic::displayName(pickerTemplate("modern-cv")), "Modern Cv");
  // Doubled, leading and trailing hyphens make empty words, which are dropped and leave no stray
  // spaces.
  EXPECT_EQ(PickerLogic::displayName(pickerTemplate("ieee--paper")), "Ieee Paper");
  EXPECT_EQ(PickerLogic::displayName(pickerTemplate("-IEEE-")), "Ieee");
  // The selection is looked up in the whole catalogue, so a hidden one still names itself.
  const std::optional<RunelTemplate> cv = PickerLogic::selectedTemplate(catalogue(), "modern-cv");
  // Without a template the caption below would be empty and fail for the wrong reason, so the test
  // stops here.
  ASSERT_TRUE(cv);
  EXPECT_EQ(PickerLogic::footerCaption(cv), QString::fromUtf8("Modern Cv  \u00B7  v1.0.0"));
  // The blank card can be selected but is no template, so looking it up gives nothing and the
  // footer stays empty.
  EXPECT_FALSE(PickerLogic::selectedTemplate(catalogue(), PickerLogic::blankCardId()));
  EXPECT_EQ(PickerLogic::footerCaption(std::nullopt), QString());
}

TEST(PickerLogic, ColumnsAndArrowKeys) {
  // The third column appears at 691 and is not there yet at 690.99. Below that the count stays at
  // two, even for a width of zero or less.
  EXPECT_EQ(PickerLogic::columnCount(980), 4);
  EXPECT_EQ(PickerLogic::columnCount(691), 3);
  for (double width : {690.99, 400.0, 0.0, -100.0}) EXPECT_EQ(PickerLogic::columnCount(width), 2) << width;

  // With four columns the rows are 1 to 4 and 5 to 7. Down from "2" goes from index 1 to 1 + 4 =
  // 5, which is "6"; down from "6" would need index 9, past the last index 6, so nothing moves.
  const QStringList seven = {"1", "2", "3", "4", "5", "6", "7"};
  struct Case {
    QString from;
    Direction direction;
    std::optional<QString> to;
  };
  const std::vector<Case> cases = {
      {"6", Direction::down, std::nullopt},  // no clamping onto the short last row
      {"7", Direction::right, std::nullopt},
      {"1", Direction::left, std::nullopt},
      {"2", Direction::up, std::nullopt},
      {"2", Direction::down, QString("6")},
      {"5", Direction::up, QString("1")},
      {"4", Direction::right, QString("5")},  // rows run on, as the cards do
      {"3", Direction::left, QString("2")},
  };
  for (const Case& c : cases) {
    const std::optional<PickerLogic::Move> move = PickerLogic::moveSelection(seven, c.from, c.direction, 4);
    // Must stop the test on a mismatch, since c.to is dereferenced below whenever there is a move.
    ASSERT_EQ(move.has_value(), c.to.has_value()) << c.from.toStdString();
    if (move) {
      EXPECT_EQ(move->selection, *c.to);
      EXPECT_TRUE(move->scroll);
    }
  }
  // A hidden selection comes back to the first card, without scrolling; no cards, no move.
  const std::optional<PickerLogic::Move> back = PickerLogic::moveSelection(seven, "hidden", Direction::down, 4);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->selection, "1");
  EXPECT_FALSE(back->scroll);
  // With no cards there is no first card to come back to, so an unknown selection gives no move
  // here.
  EXPECT_FALSE(PickerLogic::moveSelection({}, "1", Direction::down, 4));
}

}  // namespace picker_logic_test
