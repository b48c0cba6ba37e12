/*
 * Answers spelling questions by combining three sources: Hunspell dictionaries, a language
 * recogniser and the user's own words. The constructor only scans the folder; a dictionary is
 * loaded when a check or a suggestion first needs it. A check picks languages for the whole text,
 * tests each word against them, then gives badly read paragraphs a second chance in languages of
 * their own. Checks and suggestions are queued on a single-threaded pool, and one mutex guards
 * dictionaries, learnt words and ignored words. Recognition has its own mutex, so it can also run
 * directly on the caller's thread.
 */
#include "core/editor/services/spell/hunspell_backend.h"

#include <hunspell.hxx>
#include <textcat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QThreadPool>
#include <future>
#include <map>
#include <mutex>

#include "core/editor/services/spell/spell_text.h"
#include "core/settings/defaults_store.h"

// Named, not file-local: the backend's state holds one, and a batched build would otherwise give
// that state a member of an anonymous type.
enum class DictionaryEncoding { utf8, latin1, unsupported };

namespace {

// Recognising more than this much text costs time and tells nothing more.
constexpr qsizetype recognizedPrefix = 1000;
// libexttextcat's verdict needs some text; below this many letters the language is undetermined.
constexpr int fewestRecognizedLetters = 25;
// About a long book's paragraphs; beyond it the memory starts over.
constexpr qsizetype rememberedParagraphs = 4096;

// The «SET» line of an affix file; without one Hunspell reads ISO 8859-1.
DictionaryEncoding affixEncoding(const QString& affPath) {
  // A file that cannot be opened counts as unsupported, which makes the constructor leave that
  // language out. Without a «SET» line in the first 200 lines the answer is Latin-1, and an
  // encoding other than the two known ones is refused rather than read as garbled words.
  QFile file(affPath);
  if (!file.open(QIODevice::ReadOnly)) return DictionaryEncoding::unsupported;
  for (int line = 0; line < 200 && !file.atEnd(); ++line) {
    const QByteArray text = file.readLine().trimmed();
    if (!text.startsWith("SET ")) continue;
    const QByteArray name = text.mid(4).trimmed().toUpper();
    if (name == "UTF-8") return DictionaryEncoding::utf8;
    if (name == "ISO8859-1" || name == "ISO-8859-1") return DictionaryEncoding::latin1;
    return DictionaryEncoding::unsupported;
  }
  return DictionaryEncoding::latin1;
}

// «xx--utf8» names language xx, «zh-CN-utf8» xx with a region.
QString textcatLanguage(const char* name) {
  // «en--utf8» splits into "en", "" and "utf8", so the empty second part leaves "en"; «zh-CN-utf8»
  // gives "zh_CN", joined by an underscore as the dictionary files are named.
  QStringList parts = QString::fromUtf8(name).split(QLatin1Char('-'));
  if (parts.isEmpty() || parts[0].isEmpty()) return {};
  if (parts.size() >= 2 && !parts[1].isEmpty() && parts[1] != QLatin1String("utf8")) return parts[0] + QLatin1Char('_') + parts[1];
  return parts[0];
}

}  // namespace

// What the worker's tasks share with the calling thread. The folder, the paths, the languages and
// the encodings are filled in by the constructor before a task can run and do not change
// afterwards, which is why they are read without a lock.
struct HunspellBackend::State {
  QString folder;
  QString textcatConfig;
  QString wordListPath;
  // Sorted by the constructor; both the fallback default language and the choice among regional
  // variants take the first that fits, so the order decides the result.
  QStringList languages;
  QHash<QString, DictionaryEncoding> encodings;

  // Everything below is guarded by `mutex`; the dictionaries are used on the worker.
  std::mutex mutex;
  // Held through pointers, so a `Hunspell*` collected during a check stays valid while that same
  // check loads further dictionaries.
  std::map<QString, std::unique_ptr<Hunspell>> dictionaries;
  // Ignored words by document tag; a tag without an entry reads as an empty set.
  QHash<int, QSet<QString>> ignored;
  QSet<QString> learnt;
  int nextTag = 1;

  // Guards the recogniser's handle and its one-time loading. A check may take it while already
  // holding `mutex`, so code holding this one must not go on to take `mutex`, or the two threads
  // could wait for each other.
  std::mutex textcatMutex;
  void* textcat = nullptr;
  // Set at the first attempt, whether or not it succeeds, so a missing or unreadable configuration
  // is not tried again for each text.
  bool textcatTried = false;
  // Paragraphs recognised before, under `mutex`: a re-check after typing meets the same ones.
  QHash<QString, QStringList> paragraphLanguages;

  ~State() {
    if (textcat) textcat_Done(textcat);
  }

  // Latin-1 conversion replaces characters it cannot express, so callers first test the word with
  // fitsLatin1; otherwise Hunspell would be asked about a different word.
  std::string encode(const QString& word, DictionaryEncoding encoding) const {
    if (encoding == DictionaryEncoding::utf8) return word.toStdString();
    return word.toLatin1().toStdString();
  }
  // True when each UTF-16 unit is below 0x100: «ü» (0xFC) fits, «œ» (0x153) does not, and neither
  // does a surrogate pair.
  static bool fitsLatin1(const QString& word) {
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x100; });
  }

  // Under `mutex`: the dictionary of `language`, loaded now when it was not yet.
  Hunspell* dictionary(const QString& language) {
    // A language without an entry in `encodings` gives null, so callers must test the result.
    // Loading happens under the lock, and whoever else needs the lock waits for it.
    auto found = dictionaries.find(language);
    if (found != dictionaries.end()) return found->second.get();
    if (!encodings.contains(language)) return nullptr;
    const QByteArray aff = QFile::encodeName(folder + QLatin1Char('/') + language + QStringLiteral(".aff"));
    const QByteArray dic = QFile::encodeName(folder + QLatin1Char('/') + language + QStringLiteral(".dic"));
    auto loaded = std::make_unique<Hunspell>(aff.constData(), dic.constData());
    // Words learnt before this dictionary was loaded are added now; learnWord itself reaches only
    // the dictionaries already loaded.
    for (const QString& word : std::as_const(learnt)) add(*loaded, language, word);
    return dictionaries.emplace(language, std::move(loaded)).first->second.get();
  }
  // A word the dictionary's encoding cannot express is left out of it. It still counts as known,
  // because a check looks in `learnt` before it asks a dictionary.
  void add(Hunspell& dictionary, const QString& language, const QString& word) {
    const DictionaryEncoding encoding = encodings.value(language);
    if (encoding == DictionaryEncoding::latin1 && !fitsLatin1(word)) return;
    dictionary.add(encode(word, encoding));
  }
  bool spell(Hunspell& dictionary, const QString& language, const QString& word) {
    const DictionaryEncoding encoding = encodings.value(language);
    // A Latin-1 dictionary cannot hold the word: it has no verdict on it.
    if (encoding == DictionaryEncoding::latin1 && !fitsLatin1(word)) return true;
    return dictionary.spell(encode(word, encoding));
  }
  // Takes `mutex` itself, so it must not be called with the lock held. An unknown language, or a
  // word that does not fit a Latin-1 dictionary, gives an empty list; Hunspell's own order of
  // guesses is kept.
  QStringList suggest(const QString& word, const QString& language) {
    std::lock_guard lock(mutex);
    Hunspell* found = dictionary(language);
    if (!found) return {};
    const DictionaryEncoding encoding = encodings.value(language);
    if (encoding == DictionaryEncoding::latin1 && !fitsLatin1(word)) return {};
    QStringList out;
    for (const std::string& guess : found->suggest(encode(word, encoding)))
      out.append(encoding == DictionaryEncoding::utf8 ? QString::fromStdString(guess)
                                                      : QString::fromLatin1(guess.data(), qsizetype(guess.size())));
    return out;
  }

  // Gives an empty string when there are no dictionaries, so check() asks for it only when
  // `languages` has an entry.
  QString defaultLanguage() const {
    const QString system = QLocale::system().name();
    if (languages.contains(system)) return system;
    return languages.value(0);
  }

  // Returns at most three distinct codes in the recogniser's order. They are not yet matched to
  // the installed dictionaries; callers do that with SpellText::matchLanguage.
  QStringList recognize(const QString& text) {
    int letters = 0;
    // Counting stops at the 25th letter, so a long text is not scanned to its end just to pass
    // this test.
    for (QChar c : text)
      if (c.isLetter() && ++letters >= fewestRecognizedLetters) break;
    if (letters < fewestRecognizedLetters) return {};
    // Runs of blanks shrink to one space before the cut, so the 1000 units are not used up by the
    // spaces of masked markup.
    const QByteArray utf8 = text.simplified().left(recognizedPrefix).toUtf8();
    std::lock_guard lock(textcatMutex);
    if (!textcatTried) {
      textcatTried = true;
      const QByteArray config = QFile::encodeName(textcatConfig);
      // The configuration names its model files relative to a prefix that is simply put in front
      // of them, hence the closing slash.
      const QByteArray prefix = QFile::encodeName(QFileInfo(textcatConfig).absolutePath() + QLatin1Char('/'));
      if (QFileInfo::exists(textcatConfig)) textcat = special_textcat_Init(config.constData(), prefix.constData());
    }
    if (!textcat) return {};
    candidate_t* candidates = textcat_GetClassifyFullOutput(textcat);
    const int count = textcat_ClassifyFull(textcat, utf8.constData(), size_t(utf8.size()), candidates);
    QStringList out;
    // A count of zero or below skips the loop and gives no languages. Duplicates do not use up one
    // of the three places, as several models can name the same language.
    for (int i = 0; i < count && out.size() < 3; ++i) {
      const QString language = textcatLanguage(candidates[i].name);
      if (!language.isEmpty() && !out.contains(language)) out.append(language);
    }
    // The candidates go back to the library only after their names were turned into strings of our
    // own.
    textcat_ReleaseClassifyFullOutput(textcat, candidates);
    return out;
  }

  // A window often mixes languages (a German paragraph in English notes): each paragraph is
  // checked in its own recognised languages and the window's, and a word is wrong only when none
  // of them knows it. The answer's orthography is the window's dominant language.
  SpellAnswer check(const QString& text, const std::optional<QString>& orthography, int tag) {
    // With no language to check in, this default answer goes back: no misspelled words and no
    // orthography, which tells the caller that nothing was checked.
    SpellAnswer answer;
    auto consider = [&](QStringList& into, const std::optional<QString>& language) {
      if (language && !into.contains(*language)) into.append(*language);
    };
    QStringList windowLanguages;
    // The order sets the priority: recognised languages first, then the caller's hint, then the
    // default. The first whose dictionary is available becomes the answer's orthography.
    for (const QString& code : recognize(text)) consider(windowLanguages, SpellText::matchLanguage(code, languages));
    if (orthography) consider(windowLanguages, SpellText::matchLanguage(*orthography, languages));
    if (!languages.isEmpty()) consider(windowLanguages, defaultLanguage());
    if (windowLanguages.isEmpty()) return answer;

    // Taken after the window was recognised and held until the answer is complete. Learning or
    // ignoring a word from another thread waits meanwhile, so one check sees one consistent set of
    // words.
    std::lock_guard lock(mutex);
    const QSet<QString> skipped = ignored.value(tag);
    std::vector<std::pair<QString, Hunspell*>> windowCheckers;
    for (const QString& language : std::as_const(windowLanguages))
      if (Hunspell* found = dictionary(language)) windowCheckers.emplace_back(language, found);
    if (windowCheckers.empty()) return answer;
    answer.orthography = windowCheckers.front().first;
    // An empty list of checkers knows no word, so a paragraph that found no further language keeps
    // its unknown words as misspelled.
    auto knows = [&](const std::vector<std::pair<QString, Hunspell*>>& checkers, const QString& word) {
      return std::any_of(checkers.begin(), checkers.end(),
                         [&](const auto& checker) { return spell(*checker.second, checker.first, word); });
    };
    for (const TextRange& paragraph : paragraphsOf(text)) {
      const QString part = text.mid(paragraph.location, paragraph.length);
      QList<TextRange> unknown;
      const QList<TextRange> words = SpellText::checkableWords(part);
      for (const TextRange& range : words) {
        const QString word = part.mid(range.location, range.length);
        // The cheap set lookups come first, and a word known to one checker is not put to the
        // rest.
        if (!skipped.contains(word) && !learnt.contains(word) && !knows(windowCheckers, word)) unknown.append(range);
      }
      // Recognising costs more than checking: only a paragraph the window's languages read badly
      // (a quarter of its words unknown, not a typo or two) is asked about.
      std::vector<std::pair<QString, Hunspell*>> own;
      // With 8 words, 2 unknown ones are enough (2 * 4 >= 8), while 1 is not (4 < 8). A paragraph
      // that is the whole text is left out because its languages were already recognised as the
      // window's.
      if (!unknown.isEmpty() && unknown.size() * 4 >= words.size() && paragraph.length < text.size())
        for (const QString& code : recognizeParagraph(part))
          if (const std::optional<QString> language = SpellText::matchLanguage(code, languages);
              language && !windowLanguages.contains(*language))
            if (Hunspell* found = dictionary(*language)) own.emplace_back(*language, found);
      // Only the words the window's languages rejected are tried again. Their ranges count from
      // the paragraph's start, so its location is added to give ranges into `text`; paragraphs and
      // words both run forwards, which keeps the answer in text order.
      for (const TextRange& range : std::as_const(unknown))
        if (!knows(own, part.mid(range.location, range.length)))
          answer.misspelled.append(TextRange{paragraph.location + range.location, range.length});
    }
    return answer;
  }

  // Needs `mutex` held, for the memory of paragraphs. An empty result is remembered too, so a
  // short or unrecognisable paragraph is not tried again. When 4096 are stored, all are dropped
  // before the next is added.
  QStringList recognizeParagraph(const QString& paragraph) {
    const auto known = paragraphLanguages.constFind(paragraph);
    if (known != paragraphLanguages.constEnd()) return *known;
    if (paragraphLanguages.size() >= rememberedParagraphs) paragraphLanguages.clear();
    return paragraphLanguages[paragraph] = recognize(paragraph);
  }

  // Stretches of `text` between runs of two or more blanks: paragraphs, once line breaks and
  // markup are blanked.
  static QList<TextRange> paragraphsOf(const QString& text) {
    // In "ab  cd e" the two blanks at 2 end the paragraph {0, 2}, while the single blank at 6
    // stays inside the next one, {4, 4}. Leading blanks produce no empty paragraph, since one is
    // added only when it has a length.
    QList<TextRange> out;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
      if (!text.at(i).isSpace()) {
        ++i;
        continue;
      }
      qsizetype end = i;
      while (end < text.size() && text.at(end).isSpace()) ++end;
      if (end - i >= 2) {
        if (i > start) out.append(TextRange{start, i - start});
        start = end;
      }
      i = end;
    }
    if (start < text.size()) out.append(TextRange{start, text.size() - start});
    return out;
  }
};

HunspellBackend::HunspellBackend(const QString& dictionaryFolder, const QString& textcatConfig, const QString& wordList)
    : state_(std::make_unique<State>()), worker_(std::make_unique<QThreadPool>()) {
  // No lock is needed here, as no task has been started yet.
  State& state = *state_;
  state.folder = dictionaryFolder;
  state.textcatConfig = textcatConfig;
  state.wordListPath = wordList;
  // One thread makes the tasks run one after another, so a suggestion asked for during a check is
  // worked out after it.
  worker_->setMaxThreadCount(1);
  worker_->setObjectName(QStringLiteral("spell-checker"));
  const QDir folder(dictionaryFolder);
  const QStringList dics = folder.entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name);
  for (const QString& dic : dics) {
    const QString language = QFileInfo(dic).completeBaseName();
    const QFileInfo dicInfo(folder.filePath(dic));
    // A link to another dictionary of the folder («de_BE» to «de_DE») is the same words again.
    if (dicInfo.isSymLink() && QFileInfo(dicInfo.symLinkTarget()).absolutePath() == QFileInfo(folder.absolutePath()).canonicalFilePath())
      continue;
    const QString aff = folder.filePath(language + QStringLiteral(".aff"));
    // A word file without its affix file is passed over, since Hunspell needs both and the
    // encoding is read from the affix file.
    if (!QFileInfo::exists(aff)) continue;
    const DictionaryEncoding encoding = affixEncoding(aff);
    if (encoding == DictionaryEncoding::unsupported) continue;
    state.languages.append(language);
    state.encodings.insert(language, encoding);
  }
  state.languages.sort();
  QFile list(wordList);
  if (list.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : list.readAll().split('\n')) {
      // Trimmed as learnWord trims, so a stored word compares equal to the one learnt; blank lines
      // are skipped.
      const QString word = QString::fromUtf8(line).trimmed();
      if (!word.isEmpty()) state.learnt.insert(word);
    }
  }
}

std::shared_ptr<HunspellBackend> HunspellBackend::makeStandard() {
  const QString words = QFileInfo(DefaultsStore::standardPath()).absolutePath() + QStringLiteral("/dictionary.txt");
  return std::make_shared<HunspellBackend>(QStringLiteral("/usr/share/hunspell"),
                                           QStringLiteral("/usr/share/libexttextcat/fpdb.conf"), words);
}

// The worker's tasks use the state: they end before it goes.
HunspellBackend::~HunspellBackend() { worker_->waitForDone(); }

QStringList HunspellBackend::availableLanguages() { return state_->languages; }

QString HunspellBackend::language() { return state_->defaultLanguage(); }

// Tags start at 1 and are not reused by this backend.
int HunspellBackend::uniqueSpellDocumentTag() {
  std::lock_guard lock(state_->mutex);
  return state_->nextTag++;
}

void HunspellBackend::requestChecking(const QString& text, const std::optional<QString>& orthography, int tag,
                                      std::function<void(SpellAnswer)> done) {
  // The task keeps a plain pointer to the state, which holds because the destructor waits for the
  // pool. `done` runs on the worker after check() has released the lock.
  State* state = state_.get();
  worker_->start([state, text, orthography, tag, done = std::move(done)] { done(state->check(text, orthography, tag)); });
}

SpellAnswer HunspellBackend::checkNow(const QString& text, const std::optional<QString>& orthography, int tag) {
  return state_->check(text, orthography, tag);
}

// Blocks the caller until the worker has finished what was queued before and then this. It must
// not be called from a `done` callback: that runs on the only worker thread, which would wait for
// itself.
QStringList HunspellBackend::guesses(const QString& word, const QString& language) {
  State* state = state_.get();
  // A promise cannot be copied, so a shared pointer holds it and the task stays copyable.
  auto promise = std::make_shared<std::promise<QStringList>>();
  std::future<QStringList> result = promise->get_future();
  worker_->start([state, promise, word, language] { promise->set_value(state->suggest(word, language)); });
  return result.get();
}

QStringList HunspellBackend::recognizeLanguages(const QString& text) { return state_->recognize(text); }

void HunspellBackend::ignoreWord(const QString& word, int tag) {
  if (word.isEmpty()) return;
  // A running check took its copy of the ignored words under this lock, so the word counts from
  // the next check on.
  std::lock_guard lock(state_->mutex);
  state_->ignored[tag].insert(word);
}

void HunspellBackend::learnWord(const QString& word) {
  const QString clean = word.trimmed();
  // The list stores one word a line, so a word with a line feed inside would come back as two.
  if (clean.isEmpty() || clean.contains(QLatin1Char('\n'))) return;
  {
    std::lock_guard lock(state_->mutex);
    // Leaving here for a known word also keeps it from being appended to the file a second time.
    if (state_->learnt.contains(clean)) return;
    state_->learnt.insert(clean);
    for (auto& [language, dictionary] : state_->dictionaries) state_->add(*dictionary, language, clean);
  }
  // The file is written after the lock is released, so a slow disk does not hold up a check. If it
  // cannot be opened, the word still counts until the program ends.
  QDir().mkpath(QFileInfo(state_->wordListPath).absolutePath());
  QFile list(state_->wordListPath);
  if (list.open(QIODevice::WriteOnly | QIODevice::Append)) list.write(clean.toUtf8() + '\n');
}

SpellBackend::~SpellBackend() = default;

namespace {
std::mutex sharedBackendMutex;
// The slot is created on first use, not at program start; callers hold `sharedBackendMutex` while
// they use the reference.
std::shared_ptr<SpellBackend>& sharedBackendSlot() {
  static std::shared_ptr<SpellBackend> slot;
  return slot;
}
}  // namespace

std::shared_ptr<SpellBackend> SpellBackend::shared() {
  std::lock_guard lock(sharedBackendMutex);
  std::shared_ptr<SpellBackend>& slot = sharedBackendSlot();
  // Made under the lock, so two threads asking at once get the same backend.
  if (!slot) slot = HunspellBackend::makeStandard();
  return slot;
}

void SpellBackend::installShared(std::shared_ptr<SpellBackend> backend) {
  std::lock_guard lock(sharedBackendMutex);
  // Whoever already holds the former backend keeps it alive and goes on using it; only later calls
  // to shared() see the new one.
  sharedBackendSlot() = std::move(backend);
}
