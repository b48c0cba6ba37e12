// A compiled page's text, every run selected and copied, against pdftotext on the command
// line's PDF of the same document.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/preview/preview_text_store.h"
#include "core/preview/selection_copy.h"
#include "render/compile/runel_compiler.h"

namespace smooth_copy_test {

// Splitting at runs of white space makes line breaks and spacing irrelevant, so the comparison
// covers the words and their order.
QStringList words(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The page text is asked for by index alone, so decodePageText() depends on the compile just
// before it. The same text is also written to main.rnl, which is what the command line compiles.
TEST(SmoothCopy, EveryRunOfAPageCopiesThePdfsWordsInOrder) {
  QTemporaryDir dir;
  const QByteArray text =
      "The first paragraph has a few words in it, enough to fill a line and wrap onto the next one "
      "when the page is narrow enough to make it wrap.\n\n"
      "A second paragraph follows the first.\n\n"
      "And the third paragraph ends the page with a last sentence.\n";
  QFile main(dir.filePath("main.rnl"));
  ASSERT_TRUE(main.open(QIODevice::WriteOnly));
  main.write(text);
  main.close();

  PendingCompile request;
  request.source = QString::fromUtf8(text);
  request.projectRoot = QUrl::fromLocalFile(dir.path());
  request.mainRelativePath = QStringLiteral("main.rnl");
  request.backend = PreviewBackend::smooth;
  const CompileOutcome outcome = RunelCompiler::compileAndDecode(request);
  ASSERT_EQ(outcome.pages.size(), 1);
  const std::optional<PageTextModel> model = decodePageText(0);
  ASSERT_TRUE(model);
  // Stops here on an empty list, because last() below needs at least one run.
  ASSERT_FALSE(model->runs.isEmpty());
  // The selection goes from the start of the first run to just past the last character of the last
  // run. The callback returns null for pages other than 0.
  const QString copied = assembleSelectionText(
      {0, 0, 0}, {0, model->runs.size() - 1, model->runs.last().text.size()},
      [&](qsizetype page) { return page == 0 ? &*model : nullptr; });
  // The paragraphs' lines each end in a line feed.
  EXPECT_GE(copied.count(QChar(u'\n')), 3) << copied.toStdString();

  QProcess runel;
  // Both compiles get the same root folder.
  runel.start(RUNEL_PROGRAM, {"compile", main.fileName(), dir.filePath("cli.pdf"), "--root", dir.path()});
  ASSERT_TRUE(runel.waitForFinished(60000));
  ASSERT_EQ(runel.exitCode(), 0) << runel.readAllStandardError().toStdString();
  QProcess pdftotext;
  // The "-" sends the text to standard output, where it is read below.
  pdftotext.start("pdftotext", {dir.filePath("cli.pdf"), "-"});
  ASSERT_TRUE(pdftotext.waitForFinished(60000));
  const QString expected = QString::fromUtf8(pdftotext.readAllStandardOutput());
  EXPECT_EQ(words(copied), words(expected)) << copied.toStdString() << "\n---\n" << expected.toStdString();
}

}  // namespace smooth_copy_test
