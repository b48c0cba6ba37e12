// The template catalogue: loadTemplates over 50 user templates beside the app's own. Goal: under
// 20 ms.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/templates/template_store.h"

namespace templates_bench {

void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void BM_LoadFiftyUserTemplates(benchmark::State& state) {
  QTemporaryDir user;
  for (int i = 0; i < 50; ++i) {
    const QString folder = user.filePath(QStringLiteral("template-%1-1.0.0").arg(i));
    write(folder + QStringLiteral("/runel.toml"),
          "[package]\nname = \"template-" + QByteArray::number(i) +
              "\"\nversion = \"1.0.0\"\ndescription = \"A template.\"\nauthors = [\"A\", \"B\"]\n"
              "keywords = [\"cv\", \"letter\"]\n\n[template]\npath = \"template\"\nentrypoint = \"main.rnl\"\n");
    write(folder + QStringLiteral("/template/main.rnl"), "= Hello\n");
  }
  QTemporaryDir builtIn;
  for (auto _ : state) {
    const QList<RunelTemplate> templates = TemplateStore::loadTemplates(builtIn.path(), user.path());
    if (templates.size() != 50) state.SkipWithError("not every template was read");
    benchmark::DoNotOptimize(templates);
  }
}
BENCHMARK(BM_LoadFiftyUserTemplates)->Unit(benchmark::kMillisecond);

}  // namespace templates_bench
