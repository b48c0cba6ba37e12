/*
 * Picks a file's icon and colour from its name alone, without touching the disk; a missing or
 * unknown extension ends in the grey document.
 */
#include "core/sidebar/file_icons.h"

#include <initializer_list>

#include "core/editor/services/named_colors.h"

namespace FileIcons {

NodeIcon icon(const QUrl& url) {
  // The part after the last dot of the name: "archive.tar.gz" is a "gz", "README" has none.
  const QString name = url.fileName();
  // A leading dot counts too: ".json" has the extension "json", while a name that ends in a dot
  // has an empty one.
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  // Compares exactly against the lowered extension, so the listed names must be lower case:
  // "PHOTO.JPG" matches u"jpg", but a listed u"JPG" would match nothing.
  const auto among = [&](std::initializer_list<const char16_t*> names) {
    for (const char16_t* candidate : names)
      if (extension == QStringView(candidate)) return true;
    return false;
  };
  if (extension == u"rnl") return {QStringLiteral("runel"), sourceFileColor};
  if (among({u"png", u"jpg", u"jpeg", u"gif", u"svg", u"webp", u"heic", u"bmp", u"tiff"}))
    return {QStringLiteral("photo.fill"), namedColor(NamedColor::purple)};
  if (extension == u"pdf") return {QStringLiteral("doc.fill"), namedColor(NamedColor::systemRed)};
  if (extension == u"bib") return {QStringLiteral("text.book.closed.fill"), namedColor(NamedColor::brown)};
  if (extension == u"toml") return {QStringLiteral("shippingbox.fill"), namedColor(NamedColor::brown)};
  if (among({u"json", u"yaml", u"yml"})) return {QStringLiteral("curlybraces"), namedColor(NamedColor::orange)};
  if (among({u"md", u"markdown", u"txt"})) return {QStringLiteral("doc.plaintext.fill"), namedColor(NamedColor::gray)};
  return {QStringLiteral("doc.fill"), namedColor(NamedColor::gray)};
}

NodeIcon folderIcon() { return {QStringLiteral("folder.fill"), folderColor}; }

}  // namespace FileIcons
