// One document through the real bridge: the app's PDF is the command line's, and the display-list
// compile reports its one A4 page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "render/compile/runel_compiler.h"

namespace whole_document_test {

// Waits up to a minute and returns standard output followed by standard error, so a failed check
// can print the tool's own messages. A crash is reported as status -1.
QString run(const QString& program, const QStringList& arguments, int* status) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Compiles one text twice through the bridge, first for the PDF bytes and then for the pages, and
// compares the first result with the command line's file.
TEST(WholeDocument, NativeBytesMatchTheCommandLineAndSmoothGivesOneA4Page) {
  QTemporaryDir dir;
  const QByteArray text = "= Heading\n\nFirst paragraph.\n\nSecond paragraph.\n";
  // The app compiles request.source while the command line reads this file, so the two must hold
  // the same text.
  QFile main(dir.filePath("main.rnl"));
  ASSERT_TRUE(main.open(QIODevice::WriteOnly));
  main.write(text);
  main.close();

  PendingCompile request;
  request.source = QString::fromUtf8(text);
  request.projectRoot = QUrl::fromLocalFile(dir.path());
  request.mainRelativePath = QStringLiteral("main.rnl");
  request.backend = PreviewBackend::native;
  CompileOutcome outcome = RunelCompiler::compileAndDecode(request);
  // Has to stop the test on failure, since the value is dereferenced below.
  ASSERT_TRUE(outcome.pdfData);
  EXPECT_TRUE(outcome.diagnostics.isEmpty());
  EXPECT_FALSE(outcome.errorMessage);
  QFile app(dir.filePath("app.pdf"));
  ASSERT_TRUE(app.open(QIODevice::WriteOnly));
  app.write(*outcome.pdfData);
  app.close();

  int status = 0;
  QString out = run("qpdf", {"--check", app.fileName()}, &status);
  EXPECT_EQ(status, 0) << out.toStdString();
  out = run("pdfinfo", {app.fileName()}, &status);
  // Judged by the printed page count; the status of this call is not looked at.
  EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();

  out = run(RUNEL_PROGRAM, {"compile", main.fileName(), dir.filePath("cli.pdf"), "--root", dir.path()}, &status);
  ASSERT_EQ(status, 0) << out.toStdString();
  QFile cli(dir.filePath("cli.pdf"));
  ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
  // Compares byte for byte, so anything that varies between two runs would fail here. Comparing
  // inside EXPECT_TRUE keeps the binary content out of the failure message.
  EXPECT_TRUE(cli.readAll() == *outcome.pdfData);

  request.backend = PreviewBackend::smooth;
  request.source += QStringLiteral("\n");  // an unchanged text would compile nothing
  outcome = RunelCompiler::compileAndDecode(request);
  ASSERT_EQ(outcome.pages.size(), 1);
  // A4 in points, with a small tolerance for rounding.
  EXPECT_NEAR(outcome.pages[0].size.width(), 595.28, 0.01);
  EXPECT_NEAR(outcome.pages[0].size.height(), 841.89, 0.01);
  EXPECT_FALSE(outcome.errorMessage);
}

// The bridge runs plugins too: the program carries the engine the shared library cannot hold.
TEST(WholeDocument, APluginRunsThroughTheBridge) {
  QTemporaryDir dir;
  // The source names the plugin by a relative path, so the module is copied into the project root.
  // No main.rnl is written here; its text exists in the request alone.
  ASSERT_TRUE(QFile::copy(QStringLiteral(RUNEL_PLUGIN_FIXTURES "/protocol.wasm"), dir.filePath("protocol.wasm")));
  PendingCompile request;
  request.source = QStringLiteral("#let p = plugin(\"protocol.wasm\")\n#str(p.echo(bytes(\"hi\")))\n");
  request.projectRoot = QUrl::fromLocalFile(dir.path());
  request.mainRelativePath = QStringLiteral("main.rnl");
  request.backend = PreviewBackend::native;
  CompileOutcome outcome = RunelCompiler::compileAndDecode(request);
  // Prints the compile's message, if there is one, when no PDF came back.
  ASSERT_TRUE(outcome.pdfData) << (outcome.errorMessage ? outcome.errorMessage->toStdString() : std::string());
  EXPECT_TRUE(outcome.diagnostics.isEmpty());
}

}  // namespace whole_document_test
