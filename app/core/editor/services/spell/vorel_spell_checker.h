// VorelSpellChecker: one editor view's spell checking: its misspelled words (ranges into the
// view's text), its spell document, the language of its last answer and the two counters that
// make late answers harmless. Checks go to the shared SpellBackend; answers come back to the
// main thread and are applied only when no newer request or edit came since. Main thread only,
// except deliverOnMain.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/editor/services/spell/spell_backend.h"
#include "core/editor/text_range.h"

class VorelSpellChecker : public QObject {
public:
  explicit VorelSpellChecker(std::shared_ptr<SpellBackend> backend = SpellBackend::shared());
  ~VorelSpellChecker() override;

  QList<TextRange> misspelledRanges;
  const int tag;
  std::optional<QString> detectedOrthography;
  quint64 requestSeq = 0;
  quint64 editToken = 0;

  SpellBackend& backend() const { return *backend_; }
  // The backend's languages, read once.
  const QStringList& availableLanguages() const;

  // `text`'s units of `range` with everything outside `prose` blanked, same length; none without
  // prose in it.
  static std::optional<QString> maskedProseText(QStringView text, TextRange range, const QList<TextRange>& prose);

  // Checks `masked`, taken from the view's text at `offset`: a new request, whose answer is applied
  // (and `completion` run) only if it is still the newest when it arrives.
  void requestCheck(const QString& masked, qint64 offset, std::function<void()> completion);
  // Moves an answer to the main thread; any thread.
  static void deliverOnMain(QPointer<VorelSpellChecker> checker, SpellAnswer answer, quint64 seq, quint64 token,
                            qint64 offset, std::function<void()> completion);
  void applyResults(const SpellAnswer& answer, quint64 seq, quint64 token, qint64 offset,
                    const std::function<void()>& completion);

  // The ranges after an edit that left `length` units at `location`, `delta` longer than before:
  // those before it stay, those it touched (or ended at) go, those after it move. True when the
  // list changed.
  bool adjustForEdit(qint64 location, qint64 length, qint64 delta);

  // Suggestions for the word at `wordRange`, in the languages of its paragraph's prose, closest first.
  QStringList guesses(TextRange wordRange, const QString& text, const QList<TextRange>& prose) const;
  // At most three spell-checker languages for `context`.
  QStringList detectLanguage(const QString& context) const;
  // The available language for a recognised code: itself, its base language or the base's first
  // regional variant; none for "und" or when nothing fits.
  std::optional<QString> spellLanguage(const QString& code) const;
  static int editDistance(const QString& a, const QString& b);

private:
  std::shared_ptr<SpellBackend> backend_;
  mutable std::optional<QStringList> languages_;
};
