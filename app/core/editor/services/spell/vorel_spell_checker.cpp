/*
 * Keeps one document's misspelled ranges up to date and ranks suggestions for a word. A check goes
 * out with a sequence number and the current edit token; the answer arrives on a backend thread,
 * is queued to the main thread, and is applied only if both still match. Between checks the ranges
 * are shifted along with edits. The language of the last applied answer is remembered and serves
 * as a hint for the next check and for suggestions.
 */
#include "core/editor/services/spell/vorel_spell_checker.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

#include "core/editor/services/spell/spell_text.h"

namespace {

// The paragraph holding `range`, its line feed included.
TextRange paragraphAround(const QString& text, TextRange range) {
  // The guard matters at location 0, because a start of -1 makes lastIndexOf search from the end
  // of the text. In "ab\ncd\nef" the range {3, 2} gives the paragraph {3, 3}.
  const qsizetype before = range.location > 0 ? text.lastIndexOf(QLatin1Char('\n'), range.location - 1) : -1;
  const qsizetype start = before + 1;
  const qsizetype feed = text.indexOf(QLatin1Char('\n'), range.location + range.length);
  const qsizetype end = feed < 0 ? text.size() : feed + 1;
  return TextRange{start, end - start};
}

}  // namespace

// `tag` has to be declared before `backend_` in the class: members are initialised in that order,
// and the parameter is empty once it has been moved from.
VorelSpellChecker::VorelSpellChecker(std::shared_ptr<SpellBackend> backend)
    : tag(backend->uniqueSpellDocumentTag()), backend_(std::move(backend)) {}

VorelSpellChecker::~VorelSpellChecker() = default;

const QStringList& VorelSpellChecker::availableLanguages() const {
  // Asked once and kept, so the list stays the same for this checker's lifetime.
  if (!languages_) languages_ = backend_->availableLanguages();
  return *languages_;
}

std::optional<QString> VorelSpellChecker::maskedProseText(QStringView text, TextRange range,
                                                          const QList<TextRange>& prose) {
  return SpellText::maskedProseText(text, range, prose);
}

void VorelSpellChecker::requestCheck(const QString& masked, qint64 offset, std::function<void()> completion) {
  // Raising the number makes the answer to an earlier request stale, so only the newest one can be
  // applied. `offset` is where `masked` begins in the document.
  const quint64 seq = ++requestSeq;
  const quint64 token = editToken;
  // The answer may come after this checker is gone. The guarded pointer is merely passed along on
  // the backend's thread and tested on the main thread.
  QPointer<VorelSpellChecker> self(this);
  backend_->requestChecking(masked, detectedOrthography, tag,
                            [self, seq, token, offset, completion = std::move(completion)](SpellAnswer answer) {
                              deliverOnMain(self, std::move(answer), seq, token, offset, completion);
                            });
}

void VorelSpellChecker::deliverOnMain(QPointer<VorelSpellChecker> checker, SpellAnswer answer, quint64 seq,
                                      quint64 token, qint64 offset, std::function<void()> completion) {
  // The application outlives every checker, so the call has a receiver even after the checker went.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [checker, answer = std::move(answer), seq, token, offset, completion = std::move(completion)] {
        if (checker) checker->applyResults(answer, seq, token, offset, completion);
      },
      Qt::QueuedConnection);
}

void VorelSpellChecker::applyResults(const SpellAnswer& answer, quint64 seq, quint64 token, qint64 offset,
                                     const std::function<void()>& completion) {
  // A stale answer changes nothing, and its completion is not called, so a caller must not count
  // on one completion for each request.
  if (seq != requestSeq || token != editToken) return;
  // Replaced even when the answer has none, so an unchecked text also clears the remembered
  // language.
  detectedOrthography = answer.orthography;
  QList<TextRange> ranges;
  for (const TextRange& range : answer.misspelled)
    if (range.length > 0) ranges.append(TextRange{range.location + offset, range.length});
  misspelledRanges = std::move(ranges);
  if (completion) completion();
}

// `location` and `length` describe the text after the edit, and `delta` is the change in length.
// Returns true when the stored ranges changed, so false means nothing needs redrawing on their
// account.
bool VorelSpellChecker::adjustForEdit(qint64 location, qint64 length, qint64 delta) {
  if (misspelledRanges.isEmpty()) return false;
  // The replaced stretch in old positions. Typing 3 characters at 10 (length 3, delta 3) gives
  // oldEnd 10: a range {12, 4} moves to {15, 4}.
  const qint64 oldEnd = location + (length - delta);
  QList<TextRange> kept;
  bool removed = false;
  bool moved = false;
  for (const TextRange& range : std::as_const(misspelledRanges)) {
    // The comparison is strict, so a range ending exactly at the edit is dropped: with typing at
    // 10, the word {6, 4} is being extended and its old verdict no longer holds.
    if (range.location + range.length < location) {
      kept.append(range);
    } else if (range.location < oldEnd) {
      removed = true;
    } else {
      kept.append(TextRange{range.location + delta, range.length});
      moved = true;
    }
  }
  // A replacement of equal length sets `moved` for the later ranges although their positions stay
  // as they were, hence the test of `delta`.
  if (!removed && !(delta != 0 && moved)) return false;
  misspelledRanges = std::move(kept);
  return true;
}

QStringList VorelSpellChecker::guesses(TextRange wordRange, const QString& text, const QList<TextRange>& prose) const {
  if (wordRange.location < 0 || wordRange.length <= 0 || wordRange.location + wordRange.length > text.size())
    return {};
  const QString word = text.mid(wordRange.location, wordRange.length);
  const TextRange paragraph = paragraphAround(text, wordRange);
  // The word's paragraph gives the recogniser more to go on than the word alone; when no prose
  // meets the paragraph, the word itself has to do.
  const QString context = maskedProseText(text, paragraph, prose).value_or(word);

  QStringList found;
  for (const QString& language : detectLanguage(context)) {
    // Waits for the backend once per language, so a running check delays the suggestions.
    // Languages come most likely first, and that order decides which case twin survives below.
    for (const QString& guess : backend_->guesses(word, language))
      if (guess != word) found.append(guess);
  }
  // Case twins: the first of each stays.
  QSet<QString> seen;
  QStringList unique;
  for (const QString& guess : std::as_const(found))
    if (!seen.contains(guess.toLower())) {
      seen.insert(guess.toLower());
      unique.append(guess);
    }
  const QString lowerWord = word.toLower();
  QList<std::pair<int, QString>> ranked;
  for (const QString& guess : std::as_const(unique)) ranked.append({editDistance(guess.toLower(), lowerWord), guess});
  // Distances ignore case. The sort is stable, so guesses equally far from the word keep the order
  // of their languages and, within one, the backend's own.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList out;
  for (const auto& entry : std::as_const(ranked)) out.append(entry.second);
  return out;
}

QStringList VorelSpellChecker::detectLanguage(const QString& context) const {
  QStringList languages;
  auto add = [&](const std::optional<QString>& language) {
    if (language && !languages.contains(*language)) languages.append(*language);
  };
  // Recognised codes without a dictionary drop out here, and two codes leading to the same
  // dictionary count once.
  for (const QString& code : backend_->recognizeLanguages(context)) add(spellLanguage(code));
  if (detectedOrthography) add(spellLanguage(*detectedOrthography));
  // Reached when the text was too short to recognise and no earlier check left a language.
  if (languages.isEmpty()) languages.append(backend_->language());
  // The remembered language comes after the recognised ones, so it is cut off when three of those
  // already matched.
  return languages.mid(0, 3);
}

std::optional<QString> VorelSpellChecker::spellLanguage(const QString& code) const {
  return SpellText::matchLanguage(code, availableLanguages());
}

int VorelSpellChecker::editDistance(const QString& a, const QString& b) { return SpellText::editDistance(a, b); }
