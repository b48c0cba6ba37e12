// bibtexkit_viewer FILE.bib [--preset full|compact|minimal|mobile] [--dark]: shows the file's first
// entry, or its text when it holds none the parser accepts, in a BibTeX view, for looking at by
// hand. The view gets the app's symbols and appearance; --dark forces the dark one.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <cstdio>

#include "bibtexkit/bibtex_parser.h"
#include "bibtexkit/views/bibtex_view.h"
#include "ui/widgets/bibtex_kit_hooks.h"

namespace {

// Status 2 means bad arguments; a file that cannot be read ends with 1.
int usage() {
  std::fprintf(stderr, "usage: bibtexkit_viewer FILE.bib [--preset full|compact|minimal|mobile] [--dark]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QString path;
  QString preset = QStringLiteral("full");
  bool dark = false;
  // A --preset with no value after it fails the second test, and as it begins with two dashes it
  // is no path either, so it ends in the usage text. So does a second path.
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument == QLatin1String("--dark")) {
      dark = true;
    } else if (argument == QLatin1String("--preset") && i + 1 < argc) {
      preset = QString::fromLocal8Bit(argv[++i]);
    } else if (!argument.startsWith(QLatin1String("--")) && path.isEmpty()) {
      path = argument;
    } else {
      return usage();
    }
  }
  // Stays empty for an unknown preset name, which the check below turns into the usage text.
  std::optional<BibTeXViewConfiguration> configuration;
  if (preset == QLatin1String("full")) configuration = BibTeXViewConfiguration::full();
  if (preset == QLatin1String("compact")) configuration = BibTeXViewConfiguration::compact();
  if (preset == QLatin1String("minimal")) configuration = BibTeXViewConfiguration::minimal();
  if (preset == QLatin1String("mobile")) configuration = BibTeXViewConfiguration::mobile();
  if (path.isEmpty() || !configuration) return usage();
  // Set before the application and the hooks are created, so that code reading the variable during
  // start-up finds it.
  if (dark) qputenv("VOREL_APPEARANCE", "dark");

  QApplication app(argc, argv);
  BibTeXKitHooks::install();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "bibtexkit_viewer: cannot read %s\n", qPrintable(path));
    return 1;
  }
  const QString text = QString::fromUtf8(file.readAll());
  const BibTeXParser::Result parsed = BibTeXParser().parse(text);
  // Just the first entry is shown. A parse error or a file without entries falls back to the raw
  // text.
  const BibTeXView view = parsed.ok() && !parsed.entries.isEmpty()
                              ? BibTeXView(parsed.entries.first(), *configuration)
                              : BibTeXView(text, *configuration);

  QWidget window;
  window.setWindowTitle(QFileInfo(path).fileName());
  auto* layout = new QVBoxLayout(&window);
  // The layout gives the widget to the window, which deletes it.
  layout->addWidget(new BibTeXViewWidget(view));
  window.resize(720, 480);
  window.show();
  return QApplication::exec();
}
