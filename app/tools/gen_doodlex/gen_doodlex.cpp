// gen_doodlex FONT OUT_DIR: writes the symbol recogniser's templates ("DoodlexModel.tmpl") and
// class names ("doodlex_classes.json") into OUT_DIR. A class is one distinct text of the symbol
// table that is a single character with a glyph in FONT; each gets the glyph's outline, drawn as
// strokes at three sizes, through the recogniser's own rasteriser. Run at build time, offscreen.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRawFont>
#include <cstdio>
#include <tuple>
#include <vector>

#include "core/compile/runel_bridge.h"
#include "core/palette/doodlex_model.h"
#include "render/palette/doodlex_symbol_recognizer.h"
#include "render/palette/glyph_strokes.h"

namespace {

// The sizes drawn, as the longer side in canvas points: small, middling and large drawings.
constexpr double kSizes[] = {60, 140, 260};

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size() && out.flush();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_doodlex FONT OUT_DIR\n");
    return 2;
  }
  QRawFont font(QString::fromLocal8Bit(argv[1]), 100);
  if (!font.isValid()) {
    std::fprintf(stderr, "gen_doodlex: cannot read the font %s\n", argv[1]);
    return 1;
  }
  const QList<RunelBridge::MathSymbol> symbols = RunelBridge::loadMathSymbols();
  if (symbols.isEmpty()) {
    std::fprintf(stderr, "gen_doodlex: the symbol table is empty\n");
    return 1;
  }

  // Several names can stand for one text ("infinity" and "oo", "nabla" and "gradient"); the class
  // takes the plainest: fewest modifiers, then the shortest name that is not a two-letter
  // shorthand, then the table's order.
  auto plainness = [](const QString& name) {
    return std::tuple(name.count(u'.'), name.size() < 3 ? 1 : 0, name.size());
  };
  QStringList texts;
  QHash<QString, QString> nameOf;
  for (const RunelBridge::MathSymbol& symbol : symbols) {
    if (symbol.value.toUcs4().size() != 1) continue;
    auto found = nameOf.find(symbol.value);
    if (found == nameOf.end()) {
      texts.append(symbol.value);
      nameOf.insert(symbol.value, symbol.name);
    } else if (plainness(symbol.name) < plainness(*found)) {
      *found = symbol.name;
    }
  }

  std::vector<Doodlex::DistanceMap> templates;
  QJsonArray names;
  for (const QString& text : texts) {
    std::vector<Doodlex::DistanceMap> made;
    for (double size : kSizes) {
      const std::optional<Doodlex::Image> image = DoodlexSymbolRecognizer::rasterize(textStrokes(font, text, size));
      if (!image) break;
      std::array<bool, Doodlex::kPixels> ink;
      for (size_t i = 0; i < ink.size(); ++i) ink[i] = (*image)[i] < 0.5f;
      made.push_back(Doodlex::chamferDistances(ink));
    }
    if (made.size() != std::size(kSizes)) continue;
    templates.insert(templates.end(), made.begin(), made.end());
    names.append(nameOf.value(text));
  }

  const QDir out(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(out.path()) ||
      !writeFile(out.filePath(QStringLiteral("DoodlexModel.tmpl")),
                 Doodlex::serializeModel(templates, quint32(std::size(kSizes)))) ||
      !writeFile(out.filePath(QStringLiteral("doodlex_classes.json")),
                 QJsonDocument(names).toJson(QJsonDocument::Compact))) {
    std::fprintf(stderr, "gen_doodlex: cannot write into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
