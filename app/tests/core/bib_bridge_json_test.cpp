/*
 * Compares two readers of the same bibliography JSON: readCompact, which accepts one exact layout,
 * and readGeneral, which accepts more. A table runs each input through both and through read(),
 * whose result must equal the general reader's whichever path it took. A second test checks the
 * compact reader's values against a hand-written list, since agreement alone would not show that
 * the values are right.
 */
#include "core/bibliography/bib_bridge_json.h"

#include <gtest/gtest.h>

namespace bib_bridge_json_test {

using BibBridgeJson::Entry;
using BibBridgeJson::Field;

// The fast reader takes the bridge's own layout and leaves everything else to QJsonDocument, and
// the two never disagree on what the fast one takes.
TEST(BibBridgeJson, FastReaderTakesOnlyTheBridgeLayoutAndFallsBackSafely) {
  // The two flags are not independent. When fast is true the result must equal the general one,
  // which must equal read(), so a row with fast true and decodes false can't pass. For numbers, 15
  // digits still go the fast way; 1234567890123456 is left to the general reader, and
  // 12345678901234567, which lies beyond 2^53 (9007199254740992), is refused by both.
  struct Case {
    const char* name;
    QString json;
    bool fast;     // the fast reader accepts it
    bool decodes;  // read() gives entries (QJsonDocument is lenient about escapes and control units)
  } cases[] = {
      {"no entries", QStringLiteral("[]"), true, true},
      {"the bridge's escapes",
       QString::fromUtf8(
           R"([{"key":"a\"b\\c\/d","kind":"Misc","start":0,"len":9,"fields":[)"
           R"({"name":"note","raw":"{x\n\t\r\b\f\u0001\u00e9y}"},{"name":"n","raw":""}]},)"
           "{\"key\":\"\xf0\x9f\x98\x80\",\"kind\":\"misc\",\"start\":10,\"len\":123456789012345,\"fields\":[]}]"),
       true, true},
      {"blanks between tokens",
       QStringLiteral("[ {\"key\":\"k\",\"kind\":\"misc\",\"start\":0,\"len\":9,\"fields\":[]}\n]"), false, true},
      {"members in another order", QStringLiteral(R"([{"kind":"misc","key":"k","start":0,"len":9,"fields":[]}])"),
       false, true},
      {"a member of no use", QStringLiteral(R"([{"key":"k","kind":"misc","start":0,"len":9,"fields":[],"more":1}])"),
       false, true},
      {"a negative start", QStringLiteral(R"([{"key":"k","kind":"misc","start":-1,"len":9,"fields":[]}])"), false,
       true},
      {"an exponent", QStringLiteral(R"([{"key":"k","kind":"misc","start":1e2,"len":9,"fields":[]}])"), false, true},
      {"sixteen digits", QStringLiteral(R"([{"key":"k","kind":"misc","start":1234567890123456,"len":9,"fields":[]}])"),
       false, true},
      {"beyond whole doubles",
       QStringLiteral(R"([{"key":"k","kind":"misc","start":12345678901234567,"len":9,"fields":[]}])"), false, false},
      {"a fraction", QStringLiteral(R"([{"key":"k","kind":"misc","start":0.5,"len":9,"fields":[]}])"), false, false},
      {"a leading zero", QStringLiteral(R"([{"key":"k","kind":"misc","start":01,"len":9,"fields":[]}])"), false, false},
      {"an escaped surrogate pair",
       QStringLiteral(R"([{"key":"\ud83d\ude00","kind":"misc","start":0,"len":9,"fields":[]}])"), false, true},
      {"an escaped NUL", QStringLiteral(R"([{"key":"a\u0000","kind":"misc","start":0,"len":9,"fields":[]}])"), false,
       true},
      {"a lone surrogate",
       QStringLiteral("[{\"key\":\"a") + QChar(0xD800) +
           QStringLiteral("\",\"kind\":\"misc\",\"start\":0,\"len\":9,\"fields\":[]}]"),
       false, true},
      {"an unknown escape", QStringLiteral(R"([{"key":"\x","kind":"misc","start":0,"len":9,"fields":[]}])"), false,
       true},
      {"a raw line feed in a string",
       QStringLiteral("[{\"key\":\"a\nb\",\"kind\":\"misc\",\"start\":0,\"len\":9,\"fields\":[]}]"), false, true},
      {"a missing member", QStringLiteral(R"([{"key":"k","kind":"misc","start":0,"fields":[]}])"), false, false},
      {"a field without raw",
       QStringLiteral(R"([{"key":"k","kind":"misc","start":0,"len":9,"fields":[{"name":"n"}]}])"), false, false},
      {"cut short", QStringLiteral(R"([{"key":"k","kind":"misc","start":0,"len":9,"fields":[)"), false, false},
      {"cut inside an escape", QStringLiteral(R"([{"key":"k\)"), false, false},
      {"text after the array", QStringLiteral("[]x"), false, false},
      {"an object at the top", QStringLiteral("{}"), false, false},
  };
  // A rejected input gives nullopt, which is different from the empty list that "[]" gives. Being
  // decoded doesn't make a range usable: a start of -1 passes here, and BibLibrary drops such a
  // record later.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QList<Entry>> fast = BibBridgeJson::readCompact(c.json);
    const std::optional<QList<Entry>> general = BibBridgeJson::readGeneral(c.json);
    EXPECT_EQ(fast.has_value(), c.fast);
    // A refusal by the fast reader says nothing about the input, so the two are compared only when
    // it accepted.
    if (fast) {
      EXPECT_EQ(fast, general);
    }
    // This holds for every row. It would fail if read() returned the fast reader's refusal instead
    // of going on to the general reader.
    EXPECT_EQ(BibBridgeJson::read(c.json), general);
    EXPECT_EQ(BibBridgeJson::read(c.json).has_value(), c.decodes);
  }
}

TEST(BibBridgeJson, FastReaderDecodesTheValuesAsWritten) {
  const std::optional<QList<Entry>> entries = BibBridgeJson::readCompact(QStringLiteral(
      R"([{"key":"a\"b","kind":"Misc","start":3,"len":40,"fields":[{"name":"note","raw":"{x\n\u00e9}"},{"name":"note","raw":"1"}]}])"));
  // Must be an ASSERT, since the optional is dereferenced below.
  ASSERT_TRUE(entries);
  // The values stay close to the JSON: "Misc" keeps its capital, raw keeps its braces, and both
  // fields called note survive in their order. Lower-casing and stripping are left to BibLibrary.
  const QList<Entry> expected{Entry{QStringLiteral("a\"b"),
                                    QStringLiteral("Misc"),
                                    3,
                                    40,
                                    {Field{QStringLiteral("note"), QStringLiteral("{x\n\u00e9}")},
                                     Field{QStringLiteral("note"), QStringLiteral("1")}}}};
  EXPECT_EQ(*entries, expected);
}

}  // namespace bib_bridge_json_test
