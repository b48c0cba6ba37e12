// A spell backend for tests: words in `misspelled` are wrong, guesses and recognised languages
// are whatever the test sets, and checks answer at once on the calling thread (the checker still
// moves the answer to the main thread's event loop). Records what it was asked.
#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

#include "core/editor/services/spell/spell_backend.h"
#include "core/editor/services/spell/spell_text.h"

namespace vorel_test {

class FakeSpellBackend final : public SpellBackend {
public:
  QStringList languages{QStringLiteral("en_US")};
  QString current = QStringLiteral("en_US");
  QSet<QString> misspelled;
  QHash<QString, QStringList> guessesByLanguage;  // language → guesses for any word
  QStringList recognized;
  QStringList askedLanguages;
  QStringList checkedTexts;
  QStringList learnt;
  QSet<QString> ignored;
  // Set: answers wait here instead of going out at once.
  bool holdAnswers = false;
  std::vector<std::function<void()>> held;

  QStringList availableLanguages() override { return languages; }
  QString language() override { return current; }
  int uniqueSpellDocumentTag() override { return ++tags_; }
  void requestChecking(const QString& text, const std::optional<QString>& orthography, int,
                       std::function<void(SpellAnswer)> done) override {
    checkedTexts.append(text);
    SpellAnswer answer;
    answer.orthography = orthography.value_or(current);
    for (const TextRange& range : SpellText::checkableWords(text)) {
      const QString word = text.mid(range.location, range.length);
      if (misspelled.contains(word) && !ignored.contains(word) && !learnt.contains(word)) answer.misspelled.append(range);
    }
    if (holdAnswers)
      held.push_back([done, answer] { done(answer); });
    else
      done(answer);
  }
  QStringList guesses(const QString&, const QString& language) override {
    askedLanguages.append(language);
    return guessesByLanguage.value(language);
  }
  QStringList recognizeLanguages(const QString&) override { return recognized; }
  void ignoreWord(const QString& word, int) override { ignored.insert(word); }
  void learnWord(const QString& word) override { learnt.append(word); }

private:
  int tags_ = 0;
};

}  // namespace vorel_test
