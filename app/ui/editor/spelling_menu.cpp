/*
 * Finds the misspelled word under an offset and adds menu items for it. The word's range and
 * spelling are fixed when the menu is built, while its actions hold a guarded pointer to the core
 * and check again when chosen, since the text may have changed meanwhile.
 */
#include "ui/editor/spelling_menu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include "core/editor/editor_core.h"
#include "core/editor/services/spell/vorel_spell_checker.h"
#include "core/editor/typing_rules.h"
#include "core/workspace/open_document.h"

namespace {

// More would push the clipboard items off a small screen.
constexpr int mostGuessesShown = 10;

// A free function has no tr of its own, so the context is named here.
QString spellingText(const char* text) { return QCoreApplication::translate("VorelTextView", text); }

}  // namespace

void addSpellingSection(QMenu& menu, EditorCore& core, qint64 offset) {
  if (!core.spellCheckingEnabled() || !core.presentedDocument) return;
  const QString& text = core.presentedDocument->nativeText();
  VorelSpellChecker& checker = core.spellChecker();
  std::optional<TextRange> word;
  // The end is exclusive: a word at 5 of length 3 answers to offsets 5, 6 and 7. A range reaching
  // past the text is passed over, so the copy below stays inside it.
  for (const TextRange& range : std::as_const(checker.misspelledRanges))
    if (range.location <= offset && offset < range.location + range.length && range.location + range.length <= text.size()) {
      word = range;
      break;
    }
  if (!word) return;
  const TextRange range = *word;
  const QString spelled = text.mid(range.location, range.length);
  QPointer<EditorCore> target(&core);

  const QStringList guesses = checker.guesses(range, text, core.cachedProseRanges).mid(0, mostGuessesShown);
  for (const QString& guess : guesses)
    menu.addAction(guess, &menu, [target, range, guess] {
      if (!target || !target->presentedDocument) return;
      // The document may have become shorter since the menu was built.
      if (range.location + range.length > target->presentedDocument->nativeText().size()) return;
      TypingRules::insertText(*target, guess, range);
    });
  if (guesses.isEmpty()) menu.addAction(spellingText("No Guesses Found"))->setEnabled(false);
  menu.addSeparator();
  menu.addAction(spellingText("Ignore Spelling"), &menu, [target, spelled] {
    if (!target || spelled.isEmpty()) return;
    // Ignoring carries the checker's tag, learning does not; both ask for a recheck afterwards so
    // that the marks follow.
    target->spellChecker().backend().ignoreWord(spelled, target->spellChecker().tag);
    target->scheduleSpellRecheck(false, 0.12);
  });
  menu.addAction(spellingText("Learn Spelling"), &menu, [target, spelled] {
    if (!target || spelled.isEmpty()) return;
    target->spellChecker().backend().learnWord(spelled);
    target->scheduleSpellRecheck(false, 0.12);
  });
  menu.addSeparator();
}
