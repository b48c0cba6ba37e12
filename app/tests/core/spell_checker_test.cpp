// The spell checker: masking, stale answers, marks following edits, language mapping and
// suggestions over a fake backend; words, languages and the learnt list over real Hunspell and
// libexttextcat.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>

#include "core/editor/services/spell/hunspell_backend.h"
#include "core/editor/services/spell/spell_text.h"
#include "core/editor/services/spell/vorel_spell_checker.h"
#include "fake_spell_backend.h"

namespace spell_checker_test {

using vorel_test::FakeSpellBackend;

// The HunspellTest cases read these system folders directly, so they need the English and German
// dictionaries installed on the machine that runs them.
const QString systemDictionaries = QStringLiteral("/usr/share/hunspell");
const QString textcatConfig = QStringLiteral("/usr/share/libexttextcat/fpdb.conf");

QList<TextRange> wholeText(const QString& text) { return {TextRange{0, text.size()}}; }

// Every unit outside the prose becomes one space, so an offset in the masked text is also an
// offset from the start of the checked range. For {3, 10} that is "lo ", five blanks for the
// maths, then " w": ten units again.
TEST(SpellMasking, BlanksWhatIsNotProseAndKeepsOffsets) {
  const QString text = QStringLiteral("Hello $x^2$ wrld\nnext");
  // The prose: "Hello ", " wrld" and "next"; the maths and the line feed are not.
  const QList<TextRange> prose{{0, 6}, {11, 5}, {17, 4}};
  struct Case {
    TextRange range;
    std::optional<QString> masked;
  } cases[] = {
      {{0, 21}, QStringLiteral("Hello       wrld next")},
      {{3, 10}, QStringLiteral("lo       w")},  // cut inside prose on both ends
      {{6, 5}, std::nullopt},                   // markup only
      {{0, 0}, std::nullopt},
      {{5, -1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range.location);
    const std::optional<QString> masked = VorelSpellChecker::maskedProseText(text, c.range, prose);
    ASSERT_EQ(masked.has_value(), c.masked.has_value());
    if (!masked) continue;
    EXPECT_EQ(*masked, *c.masked);
    EXPECT_EQ(masked->size(), c.range.length);
  }
  // Without any prose ranges the result is nullopt, not a string of 21 spaces.
  EXPECT_FALSE(VorelSpellChecker::maskedProseText(text, {0, 21}, {}));
}

// An apostrophe inside a word does not split it, a digit anywhere rules the word out ("h2o",
// "42"), and so does a length of 101 letters. Letters outside ASCII count as letters, so "café"
// stays whole.
TEST(SpellWords, SkipsDigitsAndOverlongWordsAndKeepsContractions) {
  const QString longWord(101, QLatin1Char('a'));
  const QString text = QStringLiteral("don't h2o ") + longWord + QStringLiteral(" ok, 42 café");
  QStringList words;
  for (const TextRange& range : SpellText::checkableWords(text)) words << text.mid(range.location, range.length);
  EXPECT_EQ(words, (QStringList{QStringLiteral("don't"), QStringLiteral("ok"), QStringLiteral("café")}));
}

class SpellCheckerTest : public testing::Test {
protected:
  // Shared with the checker, so a test can change what the fake will answer after the checker has
  // been built.
  std::shared_ptr<FakeSpellBackend> backend = std::make_shared<FakeSpellBackend>();
  // Must stay below backend: members are initialised in order of declaration, and this one is
  // built from it.
  VorelSpellChecker checker{backend};
};

TEST_F(SpellCheckerTest, OnlyTheAnswerToTheNewestRequestBeforeAnyEditCounts) {
  backend->misspelled = {QStringLiteral("wrld")};
  // The fake now stores its answers in held, in the order of the requests, and the test decides
  // when each one arrives.
  backend->holdAnswers = true;
  int completions = 0;
  const auto count = [&] { ++completions; };
  checker.requestCheck(QStringLiteral("hello wrld"), 100, count);  // older request
  checker.requestCheck(QStringLiteral("hello wrld"), 100, count);
  // A second request has been made by now, so this answer must change neither the marks nor the
  // completion count, even though both requests sent the same text.
  backend->held[0]();
  QCoreApplication::processEvents();
  EXPECT_TRUE(checker.misspelledRanges.isEmpty());
  EXPECT_EQ(completions, 0);
  // The newest answer, after an edit.
  ++checker.editToken;
  // This is the newest request, but editToken has moved on since it was sent. Its ranges would
  // refer to text from before the edit, so it is dropped without calling the completion.
  backend->held[1]();
  QCoreApplication::processEvents();
  EXPECT_TRUE(checker.misspelledRanges.isEmpty());
  EXPECT_EQ(completions, 0);
  // A request after the edit is applied, moved by the offset of the text sent.
  checker.requestCheck(QStringLiteral("hello wrld"), 100, count);
  backend->held[2]();
  EXPECT_TRUE(checker.misspelledRanges.isEmpty());  // only once the main loop runs
  QCoreApplication::processEvents();
  // "wrld" starts at 6 in the text sent, and that text starts at 100 in the document, hence 106.
  EXPECT_EQ(checker.misspelledRanges, (QList<TextRange>{{106, 4}}));
  EXPECT_EQ(checker.detectedOrthography, std::optional<QString>(QStringLiteral("en_US")));
  // One completion for three requests: a caller cannot count on its callback being run for each
  // request.
  EXPECT_EQ(completions, 1);
}

// The test's own pointer keeps the backend and the held answer alive after the checker is
// destroyed. Delivering that answer must not reach into the dead checker or run the completion it
// was given.
TEST_F(SpellCheckerTest, AnAnswerForAGoneCheckerIsDropped) {
  backend->misspelled = {QStringLiteral("wrld")};
  backend->holdAnswers = true;
  auto doomed = std::make_unique<VorelSpellChecker>(backend);
  bool ran = false;
  doomed->requestCheck(QStringLiteral("wrld"), 0, [&] { ran = true; });
  doomed.reset();
  backend->held[0]();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST_F(SpellCheckerTest, EditsMoveKeepOrDropTheMarks) {
  // One misspelling at [10, 15); (location, length after the edit, change in length).
  struct Case {
    const char* what;
    // The length before the edit is length - delta: {8, 0, -4} deleted [8, 12), which cuts into
    // the mark, while {7, 0, -3} deleted [7, 10) and only touches it, so the mark moves to 7.
    qint64 location, length, delta;
    // The two ends differ. Text inserted at 10 pushes the mark along to 11, but text inserted at
    // 15 may continue the word, so the mark goes; from 16 on it stays where it is.
    std::optional<TextRange> after;  // none: removed
    // The expected return value: true when a mark moved or was removed, false when the list is as
    // it was, which includes an empty list.
    bool changed;
  } cases[] = {
      {"insert before", 2, 3, 3, TextRange{13, 5}, true},
      {"insert just before", 10, 1, 1, TextRange{11, 5}, true},
      {"insert inside", 12, 1, 1, std::nullopt, true},
      {"insert right after the last letter", 15, 1, 1, std::nullopt, true},
      {"insert after", 16, 1, 1, TextRange{10, 5}, false},
      {"delete ending right before", 7, 0, -3, TextRange{7, 5}, true},
      {"delete overlapping its start", 8, 0, -4, std::nullopt, true},
      {"replace before, same length", 2, 3, 0, TextRange{10, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    checker.misspelledRanges = {TextRange{10, 5}};
    EXPECT_EQ(checker.adjustForEdit(c.location, c.length, c.delta), c.changed);
    EXPECT_EQ(checker.misspelledRanges, c.after ? QList<TextRange>{*c.after} : QList<TextRange>{});
  }
  checker.misspelledRanges.clear();
  EXPECT_FALSE(checker.adjustForEdit(0, 1, 1));
}

// An exact match wins; otherwise another region of the same language will do, so "pt_BR" finds
// pt_PT, with a hyphen or an underscore. A bare "en" takes en_GB, which stands before en_US in the
// installed list. A language with no dictionary, "und" and the empty code give nothing.
TEST_F(SpellCheckerTest, RecognisedLanguagesMapToInstalledDictionaries) {
  backend->languages = {QStringLiteral("de_DE"), QStringLiteral("en_GB"), QStringLiteral("en_US"), QStringLiteral("pt_PT")};
  struct Case {
    const char* code;
    std::optional<QString> language;
  } cases[] = {
      {"en_US", QStringLiteral("en_US")}, {"en", QStringLiteral("en_GB")},  {"pt_BR", QStringLiteral("pt_PT")},
      {"pt-BR", QStringLiteral("pt_PT")}, {"de", QStringLiteral("de_DE")},  {"fr", std::nullopt},
      {"und", std::nullopt},              {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(checker.spellLanguage(QString::fromLatin1(c.code)), c.language) << c.code;
}

TEST_F(SpellCheckerTest, SuggestionsDropCaseTwinsAndRankByDistance) {
  backend->languages = {QStringLiteral("de_DE"), QStringLiteral("en_US")};
  // The order of recognition decides the order of asking, so en_US comes before de_DE although the
  // installed list has them the other way round. "sco" has no dictionary here and is skipped.
  backend->recognized = {QStringLiteral("en"), QStringLiteral("sco"), QStringLiteral("de")};
  // Distances to "teh" ignore case: "Teh" 0, "tea" 1, "the" 2, then "Tee" 1 from German. "THE" is
  // dropped as a twin of "the". Sorting must be stable, or "tea" and "Tee" could change places.
  backend->guessesByLanguage[QStringLiteral("en_US")] = {QStringLiteral("Teh"), QStringLiteral("tea"), QStringLiteral("the")};
  backend->guessesByLanguage[QStringLiteral("de_DE")] = {QStringLiteral("THE"), QStringLiteral("Tee")};
  const QString text = QStringLiteral("= Title\nin teh morning\n");
  // "Teh" is the word itself in another case: it stays, as the first of its twins.
  const QStringList guesses = checker.guesses(TextRange{11, 3}, text, {TextRange{2, 5}, TextRange{8, 15}});
  EXPECT_EQ(backend->askedLanguages, (QStringList{QStringLiteral("en_US"), QStringLiteral("de_DE")}));
  // Equal distances keep the order the languages gave them in.
  EXPECT_EQ(guesses, (QStringList{QStringLiteral("Teh"), QStringLiteral("tea"), QStringLiteral("Tee"), QStringLiteral("the")}));
}

// "und" maps to no dictionary, so the first call falls back on the backend's current language.
TEST_F(SpellCheckerTest, WithoutARecognisedLanguageOrOrthographyTheCheckersLanguageIsAsked) {
  backend->languages = {QStringLiteral("de_DE"), QStringLiteral("en_US")};
  backend->current = QStringLiteral("de_DE");
  backend->recognized = {QStringLiteral("und")};
  EXPECT_EQ(checker.detectLanguage(QStringLiteral("xq")), QStringList{QStringLiteral("de_DE")});
  // A known orthography comes after what is recognised.
  checker.detectedOrthography = QStringLiteral("en_US");
  // The known orthography replaces the fallback instead of joining it: de_DE, still the current
  // language, is no longer in the list.
  EXPECT_EQ(checker.detectLanguage(QStringLiteral("xq")), QStringList{QStringLiteral("en_US")});
  backend->recognized = {QStringLiteral("de")};
  EXPECT_EQ(checker.detectLanguage(QStringLiteral("xq")), (QStringList{QStringLiteral("de_DE"), QStringLiteral("en_US")}));
}

// Counting UTF-16 units would make both the emoji and the accented letter cost 2. Two swapped
// letters do cost 2, as in "typesettnig", because a swap is not a single step.
TEST(SpellEditDistance, CountsGraphemeClusters) {
  EXPECT_EQ(SpellText::editDistance(QString(), QStringLiteral("abc")), 3);
  EXPECT_EQ(SpellText::editDistance(QStringLiteral("typesettnig"), QStringLiteral("typesetting")), 2);
  // An emoji of two units and a letter with a combining accent are one step each.
  EXPECT_EQ(SpellText::editDistance(QStringLiteral("a😀b"), QStringLiteral("ab")), 1);
  EXPECT_EQ(SpellText::editDistance(QStringLiteral("cafe\u0301"), QStringLiteral("cafx")), 1);
}

// Real dictionaries, as scripts/install-deps.sh installs them.
class HunspellTest : public testing::Test {
protected:
  // A new folder for each test, removed with the fixture, so learnt words reach neither the user's
  // own list nor another test.
  QTemporaryDir home;
  // The Vorel folder is not created here; the backend has to make it before a learnt word can be
  // saved.
  QString wordList() const { return home.filePath(QStringLiteral("Vorel/dictionary.txt")); }
  // Each call builds a separate backend over the same word list, which is how a test imitates a
  // restart.
  std::shared_ptr<HunspellBackend> make(const QString& folder = systemDictionaries) const {
    return std::make_shared<HunspellBackend>(folder, textcatConfig, wordList());
  }
  static QStringList wordsOf(const QString& text, const SpellAnswer& answer) {
    QStringList words;
    for (const TextRange& range : answer.misspelled) words << text.mid(range.location, range.length);
    return words;
  }
};

TEST_F(HunspellTest, ChecksTheInstalledLanguagesAndSuggests) {
  auto backend = make();
  const QStringList languages = backend->availableLanguages();
  ASSERT_TRUE(languages.contains(QStringLiteral("en_US"))) << languages.join(u',').toStdString();
  ASSERT_TRUE(languages.contains(QStringLiteral("de_DE")));
  EXPECT_FALSE(languages.contains(QStringLiteral("de_BE")));  // a link to de_DE's files
  EXPECT_TRUE(std::is_sorted(languages.begin(), languages.end()));

  const QString english = QStringLiteral("We don't typeset this sentense with 3rd-party tools.");
  // With nullopt the backend works out the language itself and reports it in orthography. The last
  // argument is the document, whose ignored words apply to the check.
  const SpellAnswer answer = backend->checkNow(english, std::nullopt, 1);
  EXPECT_EQ(wordsOf(english, answer), QStringList{QStringLiteral("sentense")});
  EXPECT_EQ(answer.orthography, std::optional<QString>(QStringLiteral("en_US")));
  const QString german = QStringLiteral("Die Straße ist heute sehr schön und breit, aber Schrieb ist falsch.");
  EXPECT_EQ(backend->checkNow(german, std::nullopt, 1).orthography, std::optional<QString>(QStringLiteral("de_DE")));
  // An English paragraph beside German prose keeps its words; what no language knows is wrong.
  const QString mixed = QStringLiteral("This is a short paragraph about the weather.  Der schnelle braune Fuchs springt "
                                       "heute ueber den faulen Hund und schlaeft, waehrend der Bauer arbeitet.");
  // German wins as the orthography, yet the English words are not reported as wrong. The three
  // spellings left over are in neither dictionary.
  const SpellAnswer both = backend->checkNow(mixed, std::nullopt, 1);
  EXPECT_EQ(both.orthography, std::optional<QString>(QStringLiteral("de_DE")));
  EXPECT_EQ(wordsOf(mixed, both),
            (QStringList{QStringLiteral("ueber"), QStringLiteral("schlaeft"), QStringLiteral("waehrend")}));

  VorelSpellChecker checker(backend);
  const QString text = QStringLiteral("Good typesettnig matters for every reader of a long book.\n");
  // {5, 11} is "typesettnig", and the whole text is passed as prose so that the language can be
  // recognised from it.
  const QStringList guesses = checker.guesses(TextRange{5, 11}, text, wholeText(text));
  ASSERT_FALSE(guesses.isEmpty());
  EXPECT_EQ(guesses.first(), QStringLiteral("typesetting"));
}

TEST_F(HunspellTest, AnswersOnItsWorkerAndFinishesBeforeItGoes) {
  std::atomic<bool> answered{false};
  std::thread::id answeredOn;
  {
    // The block owns the only reference the test holds. Leaving it destroys the backend, which
    // must first finish the queued request, or answered would still be false below.
    auto backend = make();
    backend->requestChecking(QStringLiteral("Helo there"), QStringLiteral("en_US"), 1, [&](SpellAnswer answer) {
      answeredOn = std::this_thread::get_id();
      // Stored last, after answeredOn: whoever reads true from the atomic also sees the thread id,
      // which is not atomic itself.
      answered = answer.misspelled == QList<TextRange>{{0, 4}};
    });
  }
  EXPECT_TRUE(answered);
  EXPECT_NE(answeredOn, std::this_thread::get_id());
}

// The word is ignored in document 7 only; the same text checked for document 8 still reports it.
TEST_F(HunspellTest, IgnoredWordsBelongToTheirDocument) {
  auto backend = make();
  const QString text = QStringLiteral("runelish prose");
  backend->ignoreWord(QStringLiteral("runelish"), 7);
  EXPECT_TRUE(backend->checkNow(text, QStringLiteral("en_US"), 7).misspelled.isEmpty());
  EXPECT_EQ(wordsOf(text, backend->checkNow(text, QStringLiteral("en_US"), 8)), QStringList{QStringLiteral("runelish")});
}

TEST_F(HunspellTest, ALearntWordSurvivesARestart) {
  const QString text = QStringLiteral("runelish prose");
  {
    // This backend is gone before the next one is made, so the second can know the word only from
    // the file.
    auto backend = make();
    EXPECT_EQ(wordsOf(text, backend->checkNow(text, QStringLiteral("en_US"), 1)), QStringList{QStringLiteral("runelish")});
    backend->learnWord(QStringLiteral("runelish"));
    // The word counts at once, without a reload, in the dictionary that rejected it a moment ago.
    EXPECT_TRUE(backend->checkNow(text, QStringLiteral("en_US"), 1).misspelled.isEmpty());
    // Every dictionary takes it, those loaded later too.
    EXPECT_FALSE(wordsOf(text, backend->checkNow(text, QStringLiteral("de_DE"), 1)).contains(QStringLiteral("runelish")));
  }
  auto again = make();
  EXPECT_TRUE(again->checkNow(text, QStringLiteral("en_US"), 1).misspelled.isEmpty());
  QFile list(wordList());
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  // The format on disk is one word per line, with a line feed after the last one too.
  EXPECT_EQ(list.readAll(), QByteArray("runelish\n"));
}

TEST_F(HunspellTest, ADictionaryWithoutItsAffixesOrInAnUnknownEncodingIsLeftOut) {
  QTemporaryDir folder;
  // Being a link does not exclude a dictionary by itself: these links lead out of the folder, and
  // en_US is still listed.
  QFile::link(systemDictionaries + QStringLiteral("/en_US.aff"), folder.filePath(QStringLiteral("en_US.aff")));
  QFile::link(systemDictionaries + QStringLiteral("/en_US.dic"), folder.filePath(QStringLiteral("en_US.dic")));
  // Copied under a new name without a matching .aff file, so fr_FR has words but no affix rules.
  QFile::copy(systemDictionaries + QStringLiteral("/en_US.dic"), folder.filePath(QStringLiteral("fr_FR.dic")));
  QFile koi(folder.filePath(QStringLiteral("ru_RU.aff")));
  ASSERT_TRUE(koi.open(QIODevice::WriteOnly));
  koi.write("SET KOI8-R\n");
  // Closing writes out the buffered line; the backend made below reads the file from disk.
  koi.close();
  QFile::copy(systemDictionaries + QStringLiteral("/en_US.dic"), folder.filePath(QStringLiteral("ru_RU.dic")));
  auto backend = make(folder.path());
  EXPECT_EQ(backend->availableLanguages(), QStringList{QStringLiteral("en_US")});
  EXPECT_EQ(backend->language(), QStringLiteral("en_US"));
  // With no dictionary at all nothing is checked and nothing is suggested.
  QTemporaryDir empty;
  auto none = make(empty.path());
  EXPECT_TRUE(none->availableLanguages().isEmpty());
  // An unknown word is not an error when there is nothing to check it against, so the list is
  // empty instead of marking everything.
  EXPECT_TRUE(none->checkNow(QStringLiteral("wrld"), std::nullopt, 1).misspelled.isEmpty());
  EXPECT_TRUE(none->guesses(QStringLiteral("wrld"), QStringLiteral("en_US")).isEmpty());
}

TEST_F(HunspellTest, RecognisesLanguagesOnlyInLongerTexts) {
  auto backend = make();
  const QStringList english =
      backend->recognizeLanguages(QStringLiteral("The quick brown fox jumps over the lazy dog while the farmer sleeps."));
  EXPECT_TRUE(english.contains(QStringLiteral("en"))) << english.join(u',').toStdString();
  // At most three candidates come back, and English only has to be among them; for the German text
  // the first place is checked.
  EXPECT_LE(english.size(), 3);
  const QStringList german = backend->recognizeLanguages(
      QStringLiteral("Der schnelle braune Fuchs springt über den faulen Hund, während der Bauer schläft."));
  ASSERT_FALSE(german.isEmpty());
  EXPECT_EQ(german.first(), QStringLiteral("de"));
  // Two letters are too little to judge, so the answer is an empty list, not a guess.
  EXPECT_TRUE(backend->recognizeLanguages(QStringLiteral("ok")).isEmpty());
  // A missing model list leaves every text undetermined.
  HunspellBackend blind(systemDictionaries, QStringLiteral("/nonexistent/fpdb.conf"), wordList());
  EXPECT_TRUE(blind.recognizeLanguages(QStringLiteral("The quick brown fox jumps over the lazy dog again.")).isEmpty());
}

}  // namespace spell_checker_test
