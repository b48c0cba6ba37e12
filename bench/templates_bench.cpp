// The template catalogue: loadTemplates over 50 user templates beside the app's own (goal: under
// 20 ms), and a downloaded archive of 2,000 entries listed, checked, unpacked and walked (goal:
// under 100 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>

#include "core/templates/template_archive.h"
#include "core/templates/template_store.h"

namespace templates_bench {

// Makes the missing parent folders, which QFile does not do itself, and replaces existing content.
// A failed open is not reported.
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
    // The built-in folder is empty, so exactly the 50 user templates are expected. The call, the
    // check and the list's destruction all fall inside the timed part.
    const QList<RunelTemplate> templates = TemplateStore::loadTemplates(builtIn.path(), user.path());
    if (templates.size() != 50) state.SkipWithError("not every template was read");
    benchmark::DoNotOptimize(templates);
  }
}
BENCHMARK(BM_LoadFiftyUserTemplates)->Unit(benchmark::kMillisecond);

void BM_UnpackArchiveOfTwoThousandEntries(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count, but a
  // process may hold only one application object, so it is static. QCoreApplication keeps
  // referring to argc and argv, which therefore have to live as long as it does.
  static int argc = 1;
  static char name[] = "bench_templates";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QTemporaryDir work;
  const QString package = work.filePath(QStringLiteral("package"));
  write(package + QStringLiteral("/runel.toml"), "[package]\nname = \"big\"\nversion = \"1.0.0\"\n");
  // Twenty files share a folder: i = 1997 becomes part-99/file.rnl1997, so the 1998 files spread
  // over 100 folders, the last holding 18.
  for (int i = 0; i < 1998; ++i)
    write(package + QStringLiteral("/template/part-%1/file.rnl").arg(i / 20) + QString::number(i), "= Part\n");
  const QString archive = work.filePath(QStringLiteral("big.tar.gz"));
  // Packing "." from inside the package folder puts runel.toml at the archive's root, with no
  // folder above it. A tar that cannot be started also gives a nonzero result.
  if (QProcess::execute(QStringLiteral("/usr/bin/tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"), package,
                                                         QStringLiteral(".")}) != 0) {
    state.SkipWithError("tar could not pack the archive");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    // A new number each round gives every unpacking a destination that does not exist yet.
    const QString destination = work.filePath(QStringLiteral("out-%1").arg(round++));
    bool ok = false;
    QEventLoop loop;
    // The callback writes to locals by reference, which stay alive because exec() blocks until
    // quit(). It has to run once the loop is running: a quit() before exec() is lost, and the wait
    // would not end.
    TemplateStore::unpackArchive(archive, destination, [&](bool result) {
      ok = result;
      loop.quit();
    });
    loop.exec();
    if (!ok) state.SkipWithError("the archive was refused");
    // Deleting the unpacked tree is kept out of the measured time.
    state.PauseTiming();
    QDir(destination).removeRecursively();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UnpackArchiveOfTwoThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace templates_bench
