// A folder linked as a local namespace, through the real bridge: a document imports its package
// and compiles to a PDF that shows the package's text; once the namespace is forgotten the same
// import fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/compile/bridge_api.h"
#include "core/packages/package_library.h"
#include "core/settings/defaults_store.h"

namespace local_namespace_compile_test {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QString runTool(const QString& program, const QStringList& arguments, int* status) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// This compile's own PDF, or empty when it failed.
QByteArray exportPdf(const QString& root, const QByteArray& source) {
  size_t length = 0;
  const BridgeApi& api = BridgeApi::current();
  uint8_t* pdf = api.compileToPdfForExport(root.toUtf8().constData(), "main.rnl", source.constData(), nullptr, nullptr, 0, &length);
  if (!pdf) return {};
  QByteArray bytes(reinterpret_cast<const char*>(pdf), qsizetype(length));
  api.freePdfBuffer(pdf);
  return bytes;
}

TEST(LocalNamespaceCompile, ALinkedFolderImportsUntilItIsForgotten) {
  QTemporaryDir dir;
  writeFile(dir.filePath("libs/mylib/0.1.0/runel.toml"),
            "[package]\nname = \"mylib\"\nversion = \"0.1.0\"\nentrypoint = \"lib.rnl\"\n");
  writeFile(dir.filePath("libs/mylib/0.1.0/lib.rnl"), "#let greeting = [Greetings from my own library]\n");
  const QByteArray source = "#import \"@personal/mylib:0.1.0\": greeting\n#greeting\n";
  writeFile(dir.filePath("doc/main.rnl"), source);

  DefaultsStore defaults;
  PackageLibrary library(defaults);
  library.addNamespace(dir.filePath("libs"), QStringLiteral("personal"));
  ASSERT_FALSE(library.namespaceError());

  // The preview's compile first, as the app makes it, then the PDF of that very compile.
  size_t length = 0;
  uint8_t* preview = BridgeApi::current().compileToPdfInProject(dir.filePath("doc").toUtf8().constData(), "main.rnl",
                                                                 source.constData(), nullptr, nullptr, 0, &length);
  ASSERT_TRUE(preview);
  BridgeApi::current().freePdfBuffer(preview);
  const QByteArray pdf = exportPdf(dir.filePath("doc"), source);
  ASSERT_FALSE(pdf.isEmpty());
  writeFile(dir.filePath("out.pdf"), pdf);
  int status = 0;
  QString out = runTool("qpdf", {"--check", dir.filePath("out.pdf")}, &status);
  EXPECT_EQ(status, 0) << out.toStdString();
  out = runTool("pdftotext", {dir.filePath("out.pdf"), "-"}, &status);
  EXPECT_TRUE(out.contains("Greetings from my own library")) << out.toStdString();

  library.removeNamespace(QStringLiteral("personal"));
  EXPECT_TRUE(exportPdf(dir.filePath("doc"), source + "\n").isEmpty());
}

}  // namespace local_namespace_compile_test
