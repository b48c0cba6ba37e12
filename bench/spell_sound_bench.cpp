// Spell checking and typing sounds off the main thread. Goals: checking a masked window of 12,000
// units (the visible text and its margin) in under 15 ms on the checker's thread, and mixing 10 ms
// of nine sounding voices in under 0.1 ms on the audio thread.
#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "core/editor/services/sound/sound_mixer.h"
#include "core/editor/services/spell/hunspell_backend.h"
#include "core/editor/services/spell/spell_text.h"

namespace {

// The checker's own language follows the locale: English, as a German paragraph must then be
// recognised to be read.
const bool englishLocale = setenv("LC_ALL", "en_US.UTF-8", 1) == 0;

// Prose of about `units` UTF-16 units with a misspelling now and then, and one stretch of markup
// in ten that is not prose.
// Every sentence starts with a number the checker skips, so that no two paragraphs are alike;
// `variant` changes all of them, so nothing of an earlier check is remembered. With `mixed` every
// sixth sentence is a German paragraph of its own.
QString proseWindow(qsizetype units, QList<TextRange>& prose, int variant, bool mixed) {
  static const char* const english[] = {
      "The quick brown fox jumps over the lazy dog while the farmer sleeps in the barn. ",
      "Good typesettnig makes a long book easier to read, and readers notice it at once. ",
      "We don't break lines inside words unless the paragraph would otherwise look ragged. ",
      "#let total = calc.pow(2, 10) ",
      "Every chapter begins on a new page, with its number set in a larger size of the font. ",
  };
  static const char* const withGerman[] = {
      "The quick brown fox jumps over the lazy dog while the farmer sleeps in the barn. ",
      "Good typesettnig makes a long book easier to read, and readers notice it at once. ",
      "#let total = calc.pow(2, 10) ",
      "Der schnelle braune Fuchs springt heute über den faulen Hund, waehrend der Bauer schläft. ",
      "#let total = calc.pow(2, 10) ",
      "Every chapter begins on a new page, with its number set in a larger size of the font. ",
  };
  QString text;
  for (int i = 0; text.size() < units; ++i) {
    const QString sentence = QString::fromUtf8(mixed ? withGerman[i % 6] : english[i % 5]);
    if (sentence.startsWith(QLatin1Char('#'))) {
      text += sentence;
      continue;
    }
    const QString numbered = QStringLiteral("%1.%2 ").arg(variant).arg(i) + sentence;
    prose.append(TextRange{text.size(), numbered.size()});
    text += numbered;
  }
  return text.left(units);
}

// `state.range(0)`: 0 for a window never seen (a jump to another part of the document), 1 for one
// whose paragraphs were all checked before (typing goes on in one of them); 2 for a never-seen
// window with German paragraphs, which are recognised one by one.
void BM_CheckMaskedWindowOf12000Units(benchmark::State& state) {
  QTemporaryDir home;
  HunspellBackend backend(QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/libexttextcat/fpdb.conf"),
                          home.filePath(QStringLiteral("dictionary.txt")));
  // The dictionary loads once per process, before the first check.
  backend.checkNow(QStringLiteral("warm"), QStringLiteral("en_US"), 1);
  const bool seen = state.range(0) == 1;
  const bool mixed = state.range(0) == 2;
  qsizetype found = 0;
  int variant = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QList<TextRange> prose;
    const QString text = proseWindow(12000, prose, seen ? 0 : ++variant, mixed);
    state.ResumeTiming();
    const std::optional<QString> masked = SpellText::maskedProseText(text, TextRange{0, text.size()}, prose);
    const SpellAnswer answer = backend.checkNow(*masked, QStringLiteral("en_US"), 1);
    found = answer.misspelled.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["misspelled"] = double(found);
  benchmark::DoNotOptimize(englishLocale);
}
BENCHMARK(BM_CheckMaskedWindowOf12000Units)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Mix10msOfNineVoices(benchmark::State& state) {
  auto clip = std::make_shared<PcmClip>();
  clip->sampleRate = SoundMixer::sampleRate;
  clip->channels = 1;
  clip->samples.resize(SoundMixer::sampleRate / 5);  // 0.2 s, longer than a run of mixes
  for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = float(i % 100) / 200.0f;
  SoundMixer mixer;
  std::vector<float> out(441);
  for (auto _ : state) {
    state.PauseTiming();
    for (int voice = 0; voice < SoundMixer::voiceCount; ++voice) mixer.schedule(voice, clip, 0.6f);
    state.ResumeTiming();
    mixer.mix(out.data(), qsizetype(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Mix10msOfNineVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
