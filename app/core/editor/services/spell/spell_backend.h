// SpellBackend: what the editor asks of the system's spell checker and language recogniser. One
// backend serves the whole process (dictionaries are large); the editor's checkers share it. The
// real one is Hunspell with libexttextcat (HunspellBackend); tests install fakes. Its calls are
// made on the main thread; `requestChecking` answers on a thread of the backend.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/editor/text_range.h"

struct SpellAnswer {
  // Misspelled words, in text order, as ranges into the text checked.
  QList<TextRange> misspelled;
  // The language the text was checked in; none when it was not checked in any.
  std::optional<QString> orthography;
};

class SpellBackend {
public:
  virtual ~SpellBackend();
  // The languages there are dictionaries for, sorted ("de_DE", "en_US").
  virtual QStringList availableLanguages() = 0;
  // The checker's language: the system locale's when there is a dictionary for it, else the first.
  virtual QString language() = 0;
  // A new spell document: words ignored in one are not ignored in another.
  virtual int uniqueSpellDocumentTag() = 0;
  // Checks `text` in its recognised languages, `orthography` and language(): a word is misspelled
  // when none of them knows it; the answer's orthography is the first. Words ignored under `tag`
  // are left out; `done` runs once, on a thread of the backend.
  virtual void requestChecking(const QString& text, const std::optional<QString>& orthography, int tag,
                               std::function<void(SpellAnswer)> done) = 0;
  // Suggestions for `word` in `language`, best first; waits for a check that is running.
  virtual QStringList guesses(const QString& word, const QString& language) = 0;
  // Up to three language codes ("en", "pt_BR") for `text`, most likely first; empty when it is
  // too short or unknown.
  virtual QStringList recognizeLanguages(const QString& text) = 0;
  virtual void ignoreWord(const QString& word, int tag) = 0;
  // Accepts `word` in every language from now on, in this and later runs.
  virtual void learnWord(const QString& word) = 0;

  // The process's backend: the installed one, else a HunspellBackend made on first use.
  static std::shared_ptr<SpellBackend> shared();
  // Installs `backend` (null: the real one again, made on next use).
  static void installShared(std::shared_ptr<SpellBackend> backend);
};
