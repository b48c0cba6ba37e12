// The recogniser's template model, its ranking and its resources, on tiny hand-made models.
#include "core/palette/doodlex_model.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <map>

#include "core/palette/doodlex_store.h"
#include "core/palette/symbol_ranking.h"

namespace doodlex_model_test {

// A template whose every pixel lies `distance` from ink; 0 makes the whole image ink.
Doodlex::DistanceMap flat(uint8_t distance) {
  Doodlex::DistanceMap map;
  map.fill(distance);
  return map;
}

// Three classes of one template each: 5 and 2 away from everything, and 5 again, so a drawing
// with ink scores -(5 + 31), -(2 + 31) and -(5 + 31).
QByteArray threeClasses() { return Doodlex::serializeModel({flat(5), flat(2), flat(5)}, 1); }

Doodlex::Image dotAt(int pixel) {
  Doodlex::Image image;
  image.fill(1.0f);
  image[size_t(pixel)] = 0.0f;
  return image;
}

TEST(DoodlexModel, ScoresEachClassByItsBestTemplate) {
  std::optional<DoodlexModel> model = DoodlexModel::parse(threeClasses());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->predict(dotAt(0)), (QList<float>{-36, -33, -36}));

  // Two templates a class: the closer one counts. The template of one ink pixel at 0 against a
  // drawing inked there scores 0; drawn elsewhere, both means grow with the distance.
  std::array<bool, Doodlex::kPixels> ink{};
  ink[0] = true;
  const Doodlex::DistanceMap corner = Doodlex::chamferDistances(ink);
  model = DoodlexModel::parse(Doodlex::serializeModel({flat(9), corner}, 2));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->predict(dotAt(0)), QList<float>{0});
  EXPECT_EQ(model->predict(dotAt(3)), QList<float>{-6});  // three pixels along the row, both ways
  // Without any ink the drawing is the cap away from everything, both ways.
  Doodlex::Image blank;
  blank.fill(1.0f);
  EXPECT_EQ(model->predict(blank), QList<float>{-62});
}

TEST(DoodlexModel, ChamferDistancesAreInPixelsAndCapped) {
  std::array<bool, Doodlex::kPixels> ink{};
  ink[0] = true;
  const Doodlex::DistanceMap map = Doodlex::chamferDistances(ink);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[5], 5);                      // along a row
  EXPECT_EQ(map[size_t(3 * 32 + 3)], 4);     // 3 diagonal steps of 4 units: 12 / 3
  EXPECT_EQ(map[size_t(31 * 32 + 31)], 31);  // 31 diagonal steps, beyond the cap
  EXPECT_EQ(Doodlex::chamferDistances({}), flat(31));
}

TEST(DoodlexModel, MalformedFilesGiveNoModel) {
  const QByteArray good = threeClasses();
  QByteArray wrongMagic = good;
  wrongMagic[0] = 'X';
  QByteArray wrongVersion = good;
  wrongVersion[4] = 2;
  QByteArray billion = good;  // 10^9 classes claimed by a file of three
  const quint32 claimed = 1000000000;
  for (int i = 0; i < 4; ++i) billion[8 + i] = char((claimed >> (8 * i)) & 0xFF);
  const std::map<std::string, QByteArray> cases = {
      {"empty", QByteArray()},
      {"header only", good.left(16)},
      {"truncated", good.chopped(1)},
      {"one byte more", good + 'x'},
      {"wrong magic", wrongMagic},
      {"wrong version", wrongVersion},
      {"a billion classes", billion},
      {"no classes", Doodlex::serializeModel({}, 1)},
      {"no templates a class", QByteArray("DXTM\1\0\0\0\1\0\0\0\0\0\0\0", 16)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DoodlexModel::parse(bytes));
  }
}

TEST(DoodlexRanking, BestFirstStableAndLimited) {
  const QList<float> logits = DoodlexModel::parse(threeClasses())->predict(dotAt(100));
  const QStringList names = {"a", "b", "c"};
  EXPECT_EQ(rankedClassNames(logits, names, 0), QStringList());
  EXPECT_EQ(rankedClassNames(logits, names, -1), QStringList());
  EXPECT_EQ(rankedClassNames(logits, names, 2), (QStringList{"b", "a"}));  // a and c tie: a first
  EXPECT_EQ(rankedClassNames(logits, names, 99), (QStringList{"b", "a", "c"}));
  // Scores beyond the class list name nothing.
  EXPECT_EQ(rankedClassNames(logits, QStringList{"a"}, 6), QStringList{"a"});
  EXPECT_EQ(rankedClassNames({std::nanf(""), 1, 0}, names, 3), (QStringList{"b", "c", "a"}));
}

// Resources from a map, with every read counted by file.
struct FakeResources {
  std::map<QString, QByteArray> files;
  std::map<QString, int> reads;
  DoodlexResources resources() {
    return {[this](const QString& file) -> std::optional<QByteArray> {
      ++reads[file];
      auto found = files.find(file);
      if (found == files.end()) return std::nullopt;
      return found->second;
    }};
  }
};

QByteArray classList(const QStringList& names) {
  return QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
}

TEST(DoodlexStore, LoadsEachResourceOnceAndNeedsBoth) {
  FakeResources fake;
  fake.files["DoodlexModel.tmpl"] = threeClasses();
  fake.files["doodlex_classes.json"] = classList({"a", "b", "c"});
  DoodlexStore store(fake.resources());
  EXPECT_TRUE(store.isAvailable());
  EXPECT_TRUE(store.isAvailable());
  EXPECT_EQ(store.classNames(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(fake.reads["DoodlexModel.tmpl"], 1);
  EXPECT_EQ(fake.reads["doodlex_classes.json"], 1);
}

TEST(DoodlexStore, WithoutAModelTheClassListIsNeverRead) {
  FakeResources fake;
  fake.files["doodlex_classes.json"] = classList({"a", "b", "c"});
  for (const QByteArray& model : {QByteArray("missing"), QByteArray("DXTM\1\0\0\0")}) {
    if (model != "missing") fake.files["DoodlexModel.tmpl"] = model;
    DoodlexStore store(fake.resources());
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.isAvailable());  // no retry
    EXPECT_EQ(fake.reads["doodlex_classes.json"], 0);
  }
  EXPECT_EQ(fake.reads["DoodlexModel.tmpl"], 2);
}

TEST(DoodlexStore, AClassListThatIsNotOneStringPerClassIsUnavailable) {
  const std::map<std::string, std::optional<QByteArray>> cases = {
      {"missing", std::nullopt},
      {"not JSON", QByteArray("[\"a\", ")},
      {"an object", QByteArray(R"({"a": 1})")},
      {"a number inside", QByteArray(R"(["a", 2, "c"])")},
      {"empty", QByteArray("[]")},
      {"one name short", classList({"a", "b"})},
      {"one name more", classList({"a", "b", "c", "d"})},
  };
  for (const auto& [name, list] : cases) {
    SCOPED_TRACE(name);
    FakeResources fake;
    fake.files["DoodlexModel.tmpl"] = threeClasses();
    if (list) fake.files["doodlex_classes.json"] = *list;
    DoodlexStore store(fake.resources());
    EXPECT_FALSE(store.isAvailable());
  }
}

}  // namespace doodlex_model_test
