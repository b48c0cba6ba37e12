// HunspellBackend: the system spell checker on Linux. Dictionaries are Hunspell's («xx_YY.aff» and
// «.dic» in one folder), loaded on first use by one worker thread that alone touches them
// (Hunspell is not thread-safe); languages are recognised by libexttextcat's n-gram models.
// Ignored words are kept per spell document; learnt words go to every dictionary and to a word
// list in the settings folder, read back at start. Main thread, apart from the worker.
#pragma once

#include <QString>
#include <memory>

class QThreadPool;

#include "core/editor/services/spell/spell_backend.h"

class HunspellBackend final : public SpellBackend {
public:
  // `dictionaryFolder`: where the dictionaries are; `textcatConfig`: libexttextcat's «fpdb.conf»
  // (its models beside it); `wordList`: the learnt words, one a line.
  HunspellBackend(const QString& dictionaryFolder, const QString& textcatConfig, const QString& wordList);
  // The system's folders and the word list «dictionary.txt» beside the settings.
  static std::shared_ptr<HunspellBackend> makeStandard();
  ~HunspellBackend() override;

  QStringList availableLanguages() override;
  QString language() override;
  int uniqueSpellDocumentTag() override;
  void requestChecking(const QString& text, const std::optional<QString>& orthography, int tag,
                       std::function<void(SpellAnswer)> done) override;
  QStringList guesses(const QString& word, const QString& language) override;
  QStringList recognizeLanguages(const QString& text) override;
  void ignoreWord(const QString& word, int tag) override;
  void learnWord(const QString& word) override;

  // Checks `text` on the calling thread as requestChecking does (the worker's step; benchmarks).
  SpellAnswer checkNow(const QString& text, const std::optional<QString>& orthography, int tag);

private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<QThreadPool> worker_;  // one thread: the only one that uses the dictionaries
};
