/*
 * Maps an entry type to a named colour and mixes that colour into the badge's background. Types
 * are matched exactly, so they must arrive lower-cased as BibRecord stores them; an unlisted type
 * gets gray.
 */
#include "core/bibliography/bib_type_colors.h"

NamedColor bibTypeColor(const QString& type) {
  const auto is = [&](const char* name) { return type == QLatin1String(name); };
  if (is("article")) return NamedColor::systemBlue;
  if (is("book") || is("inbook") || is("booklet")) return NamedColor::purple;
  if (is("inproceedings") || is("conference") || is("proceedings")) return NamedColor::orange;
  if (is("incollection")) return NamedColor::systemTeal;
  if (is("phdthesis") || is("mastersthesis")) return NamedColor::systemPink;
  if (is("techreport") || is("manual")) return NamedColor::systemIndigo;
  if (is("online")) return NamedColor::systemGreen;
  return NamedColor::gray;
}

Rgba bibBadgeFill(const QString& type, bool dark) {
  const Rgba base = dark ? Rgba::grey(0.17, 1) : Rgba::grey(1, 1);
  const Rgba tint = namedColor(bibTypeColor(type)).resolved(dark);
  constexpr double fraction = 0.84;
  // Works per channel: a tint of 0 on white gives 0.84, and a tint of 1 on the dark base gives
  // 0.16 + 0.1428, about 0.30.
  const auto mix = [&](double t, double b) { return t * (1 - fraction) + b * fraction; };
  return Rgba{mix(tint.red, base.red), mix(tint.green, base.green), mix(tint.blue, base.blue),
              mix(tint.alpha, base.alpha)};
}
