// Checking a downloaded compiler library's signature: a 50 MB file, mapped and verified whole
// (goal: under 150 ms, which the store spends on a pool thread, never the main one).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/compile/signed_file.h"
#include "signing_key.h"

namespace signed_file_bench {

void BM_VerifySignedFile(benchmark::State& state) {
  const vorel_test::SigningKey key;
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("librunel_compat_0.14.2.so"));
  {
    QByteArray body(qsizetype(state.range(0)) << 20, '\0');
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char((i * 2654435761u) >> 24);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the file");
    file.write(key.sign(body));
  }
  const std::string file = QFile::encodeName(path).toStdString();
  const std::string hex = key.publicKeyHex().toStdString();
  for (auto _ : state) {
    if (SignedFile::verifyFile(file, hex) != SignedFile::Verdict::valid) return state.SkipWithError("not valid");
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_VerifySignedFile)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace signed_file_bench
