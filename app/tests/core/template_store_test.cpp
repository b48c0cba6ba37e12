// Templates on disk: the manifest reader, the catalogue of the app's and the user's templates, and
// copying a scaffold and installing its package.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/templates/mini_toml.h"
#include "core/templates/template_store.h"
#include "temp_folder.h"

namespace template_store_test {

using vorel_test::TempFolder;

// The smallest manifest that is accepted. It ends with a line feed while still inside [package],
// so text appended to it continues that table.
const QByteArray kPlain = "[package]\nname = \"cv\"\nversion = \"1.0.0\"\n";

// Pins down which spellings the manifest reader takes and what it makes of the rest. Each case is
// written to a folder of its own and read back through `readManifest`.
TEST(TemplateManifest, ReadsTheFormsTemplatesUse) {
  struct Case {
    const char* name;
    QByteArray manifest;
    bool scaffold;  // a "template" folder beside the manifest
    // Empty means that `readManifest` must reject the folder; the fields after it are then not
    // looked at.
    std::optional<QString> version;
    QString description;
    QStringList keywords;
  };
  // Name and version must be double-quoted strings inside [package]. A string ends at the next
  // double quote, even an escaped one, so "say \"hi\"" gives `say \`. An array collects the quoted
  // strings of its own line, including those after a #, and one spread over several lines gives
  // none. A header followed by a comment doesn't open a new table, so the description under it
  // still belongs to the package.
  const std::vector<Case> cases = {
      {"plain", kPlain, true, QStringLiteral("1.0.0"), {}, {}},
      {"no scaffold", kPlain, false, std::nullopt, {}, {}},
      {"bare number version", "[package]\nname = \"cv\"\nversion = 1\n", true, std::nullopt, {}, {}},
      {"single-quoted name", "[package]\nname = 'cv'\nversion = \"1\"\n", true, std::nullopt, {}, {}},
      {"comment after a value", kPlain + "description = \"Short\" # \"not this\"\nkeywords = [\"a\"] # \"b\"\n", true,
       QStringLiteral("1.0.0"), QStringLiteral("Short"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"multi-line array", kPlain + "keywords = [\n  \"a\",\n  \"b\",\n]\n", true, QStringLiteral("1.0.0"), {}, {}},
      {"header with a comment", kPlain + "[template] # x\ndescription = \"still package\"\n", true,
       QStringLiteral("1.0.0"), QStringLiteral("still package"), {}},
      {"top-level name", "name = \"cv\"\n[package]\nversion = \"1\"\n", true, std::nullopt, {}, {}},
      {"the later assignment", kPlain + "version = \"2.0.0\"\n", true, QStringLiteral("2.0.0"), {}, {}},
      {"escaped quote ends it", kPlain + "description = \"say \\\"hi\\\"\"\n", true, QStringLiteral("1.0.0"),
       QStringLiteral("say \\"), {}},
      {"CR LF", QByteArray(kPlain).replace("\n", "\r\n") + "description = \"x\"\r\n", true, QStringLiteral("1.0.0"),
       QStringLiteral("x"), {}},
      {"empty", "", true, std::nullopt, {}, {}},
      {"invalid UTF-8", kPlain + "description = \"\xff\xfe\"\n", true, std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.write(QStringLiteral("cv/runel.toml"), c.manifest);
    // Without this folder the manifest describes a library and not a template, and is turned down.
    if (c.scaffold) QDir().mkpath(folder.path(QStringLiteral("cv/template")));
    const std::optional<RunelTemplate> templ = TemplateStore::readManifest(folder.path(QStringLiteral("cv")));
    // Stops here on a mismatch, because the checks below read both optionals.
    ASSERT_EQ(templ.has_value(), c.version.has_value()) << c.name;
    if (!templ) continue;
    EXPECT_EQ(templ->version, *c.version) << c.name;
    EXPECT_EQ(templ->description, c.description) << c.name;
    EXPECT_EQ(templ->keywords, c.keywords) << c.name;
    // The id is the folder's name, not the package's; the two just happen to agree here.
    EXPECT_EQ(templ->id, QStringLiteral("cv")) << c.name;
    // The default when the manifest names no entry point. No such file was written, so the reader
    // doesn't check that it exists.
    EXPECT_EQ(templ->entrypoint, QStringLiteral("main.rnl")) << c.name;
    EXPECT_EQ(templ->scaffoldURL, folder.url(QStringLiteral("cv/template"))) << c.name;
    EXPECT_TRUE(templ->authors.isEmpty() && templ->categories.isEmpty()) << c.name;
    EXPECT_FALSE(templ->thumbnailURL) << c.name;
  }
  // A top-level key is ".name"; a template path naming a file passes; a thumbnail is found.
  EXPECT_EQ(MiniTOML::parse("name = \"x\"")->value(QStringLiteral(".name")).string, QStringLiteral("x"));
  TempFolder folder;
  // [template] on a bare line does open a new table, which is where both the path and the entry
  // point are read from.
  folder.write(QStringLiteral("t/runel.toml"), kPlain + "[template]\npath = \"scaffold.rnl\"\nentrypoint = \"a.rnl\"\n");
  folder.write(QStringLiteral("t/scaffold.rnl"), "x");
  folder.write(QStringLiteral("t/thumbnail.png"), "png");
  const std::optional<RunelTemplate> file = TemplateStore::readManifest(folder.path(QStringLiteral("t")));
  // The path names a file instead of a folder, and that is enough for the manifest to be accepted.
  ASSERT_TRUE(file);
  EXPECT_EQ(file->entrypoint, QStringLiteral("a.rnl"));
  EXPECT_EQ(file->thumbnailURL, folder.url(QStringLiteral("t/thumbnail.png")));
}

// A million assignments to the same key, 14 bytes a line, so about 14 MB to read. Any work that
// grows with the text already read would make this test crawl.
TEST(TemplateManifest, AHugeManifestReadsInOnePass) {
  QByteArray big = kPlain;
  // Room for the whole text at once, so that building it doesn't copy it again and again.
  big.reserve(30'000'000);
  for (int i = 0; i < 1'000'000; ++i) big += "k = \"v\" # \"w\"\n";
  const std::optional<MiniTOML::Map> map = MiniTOML::parse(big);
  ASSERT_TRUE(map);
  // Keys carry their table's name, here "package.k". The repeats overwrite one entry, and the "w"
  // in the comment must not replace the value.
  EXPECT_EQ(map->value(QStringLiteral("package.k")).string, QStringLiteral("v"));
}

// A template folder `id` in `root` with the package `name`.
void writeTemplate(const TempFolder& folder, const QString& root, const QString& id, const QString& name,
                   const QByteArray& extra = {}) {
  // `extra` follows the version directly and so lands in [package], unless it opens a table of its
  // own.
  folder.write(root + QLatin1Char('/') + id + QStringLiteral("/runel.toml"),
               "[package]\nname = \"" + name.toUtf8() + "\"\nversion = \"1.0.0\"\n" + extra);
  // This file also creates the "template" folder, without which the manifest would be turned down.
  folder.write(root + QLatin1Char('/') + id + QStringLiteral("/template/main.rnl"), "= " + name.toUtf8());
}

// Keeps the order of the list, so comparing ids checks the sorting too.
QStringList idsOf(const QList<RunelTemplate>& templates) {
  QStringList ids;
  for (const RunelTemplate& templ : templates) ids.append(templ.id);
  return ids;
}

// Two folders merge into one list: equal folder names replace, different ones add up, and the
// result is sorted by the package's name.
TEST(TemplateCatalogue, UserTemplatesJoinAndHideTheBuiltIns) {
  TempFolder folder;
  const QString builtIn = folder.path(QStringLiteral("app")), user = folder.path(QStringLiteral("user"));
  // Written in reverse order, so that "apple" coming first in the result is the sorting's doing.
  writeTemplate(folder, QStringLiteral("app"), QStringLiteral("cherry"), QStringLiteral("cherry"));
  writeTemplate(folder, QStringLiteral("app"), QStringLiteral("apple"), QStringLiteral("apple"));
  // No user folder yet: the built-ins alone.
  EXPECT_EQ(idsOf(TemplateStore::loadTemplates(builtIn, user)), (QStringList{"apple", "cherry"}));

  // The same folder name as a built-in but a different package name, which tells apart hiding by
  // id from hiding by name.
  writeTemplate(folder, QStringLiteral("user"), QStringLiteral("apple"), QStringLiteral("Banana"));
  writeTemplate(folder, QStringLiteral("user"), QStringLiteral("cv-1.0.0"), QStringLiteral("cv"));
  // Two versions of one package have different folder names, so both stay in the list, although
  // the picker's name for them is the same.
  writeTemplate(folder, QStringLiteral("user"), QStringLiteral("cv-2.0.0"), QStringLiteral("cv"));
  // This entry and the next two must not appear: a folder starting with a dot, a manifest without
  // a scaffold, and a plain file.
  writeTemplate(folder, QStringLiteral("user"), QStringLiteral(".hidden"), QStringLiteral("hidden"));
  folder.write(QStringLiteral("user/library/runel.toml"), kPlain);  // no scaffold
  folder.write(QStringLiteral("user/stray.txt"), "x");
  const QList<RunelTemplate> templates = TemplateStore::loadTemplates(builtIn, user);
  QStringList names;
  for (const RunelTemplate& templ : templates) names.append(templ.name);
  // The user's "apple" folder hides the built-in one whatever its manifest says.
  EXPECT_EQ(names, (QStringList{"Banana", "cherry", "cv", "cv"}));
  // The URL proves that the entry comes from the user's folder and not from the app's.
  EXPECT_EQ(templates.front().url, folder.url(QStringLiteral("user/apple")));
}

// Checks the templates shipped in the app's resources, so that one added without its picture or
// its entry point fails here and not in front of a user.
TEST(TemplateCatalogue, TheAppBringsItsOwnTemplatesWithPictures) {
  const QList<RunelTemplate> builtIns = TemplateStore::scanFolder(TemplateStore::builtInTemplatesFolder());
  ASSERT_GE(builtIns.size(), 2);
  for (const RunelTemplate& templ : builtIns) {
    EXPECT_TRUE(templ.thumbnailURL) << templ.id.toStdString();
    // The picker reads the picture from the path its URL names, a resource's here.
    if (templ.thumbnailURL) {
      EXPECT_TRUE(QFile::exists(TemplateStore::pathOf(*templ.thumbnailURL))) << templ.id.toStdString();
    }
    // The URL's path starts with a slash, and a colon before it gives the ":/..." form under which
    // QFile finds resources. `readManifest` accepts an entry point that doesn't exist, so the file
    // is looked for here.
    EXPECT_TRUE(QFile::exists(QLatin1Char(':') + templ.scaffoldURL.path() + QLatin1Char('/') + templ.entrypoint))
        << templ.id.toStdString();
  }
}

// `copyScaffold` does two things in one call: it fills the project folder without touching files
// already there, and it installs the package into the packages folder unless that version is
// present.
TEST(TemplateScaffold, CopiesWhatIsMissingAndInstallsThePackageOnce) {
  TempFolder folder;
  writeTemplate(folder, QStringLiteral("t"), QStringLiteral("cv"), QStringLiteral("cv"));
  folder.write(QStringLiteral("t/cv/template/.hidden"), "h");
  folder.write(QStringLiteral("t/cv/template/parts/a.rnl"), "a");
  folder.write(QStringLiteral("t/cv/thumbnail.png"), "png");
  folder.write(QStringLiteral("t/cv/lib.rnl"), "lib");
  // The link's text is relative, so the copy must point at the project's own parts/a.rnl.
  ASSERT_TRUE(QFile::link(QStringLiteral("parts/a.rnl"), folder.path(QStringLiteral("t/cv/template/link.rnl"))));
  const RunelTemplate templ = *TemplateStore::readManifest(folder.path(QStringLiteral("t/cv")));
  // Stands where the scaffold has a file of the same name; the user's text must survive the copy.
  folder.write(QStringLiteral("project/main.rnl"), "mine");
  const QString packages = folder.path(QStringLiteral("packages"));

  // An empty optional means success; otherwise it holds the error text.
  EXPECT_EQ(TemplateStore::copyScaffold(templ, folder.path(QStringLiteral("project")), packages), std::nullopt);
  EXPECT_EQ(folder.read(QStringLiteral("project/main.rnl")), "mine");
  EXPECT_EQ(folder.read(QStringLiteral("project/.hidden")), "h");
  EXPECT_EQ(folder.read(QStringLiteral("project/parts/a.rnl")), "a");
  // A link stays a link with its own text.
  EXPECT_EQ(QFileInfo(folder.path(QStringLiteral("project/link.rnl"))).isSymLink(), true);
  // `symLinkTarget` resolves the text against the link's own folder. A result inside the project
  // shows that the text was carried over as it was, and not turned into a path back to the
  // template.
  EXPECT_EQ(QFile::symLinkTarget(folder.path(QStringLiteral("project/link.rnl"))),
            folder.path(QStringLiteral("project/parts/a.rnl")));
  // The whole package but its picture.
  const QString installed = packages + QStringLiteral("/cv/1.0.0");
  EXPECT_TRUE(QFile::exists(installed + QStringLiteral("/runel.toml")));
  EXPECT_TRUE(QFile::exists(installed + QStringLiteral("/lib.rnl")));
  EXPECT_TRUE(QFile::exists(installed + QStringLiteral("/template/parts/a.rnl")));
  EXPECT_FALSE(QFile::exists(installed + QStringLiteral("/thumbnail.png")));

  // Installed once: a changed template does not refresh it.
  folder.write(QStringLiteral("t/cv/lib.rnl"), "changed");
  // name/version already exists, so this call must leave it alone. The old text read below proves
  // that the template's changed file was not copied.
  TemplateStore::installPackage(templ, packages);
  QFile lib(installed + QStringLiteral("/lib.rnl"));
  ASSERT_TRUE(lib.open(QIODevice::ReadOnly));
  EXPECT_EQ(lib.readAll(), "lib");

  // An empty scaffold gives an empty folder and still installs.
  writeTemplate(folder, QStringLiteral("t"), QStringLiteral("empty"), QStringLiteral("empty"));
  // The "template" folder itself stays, so the manifest is still accepted.
  QFile::remove(folder.path(QStringLiteral("t/empty/template/main.rnl")));
  const RunelTemplate empty = *TemplateStore::readManifest(folder.path(QStringLiteral("t/empty")));
  // Neither "fresh" nor "project" exists yet; the copy has to create both, even with nothing to
  // put in them.
  EXPECT_EQ(TemplateStore::copyScaffold(empty, folder.path(QStringLiteral("fresh/project")), packages), std::nullopt);
  EXPECT_TRUE(QDir(folder.path(QStringLiteral("fresh/project"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  EXPECT_TRUE(QFile::exists(packages + QStringLiteral("/empty/1.0.0/runel.toml")));
}

// Opening a pipe for reading waits until someone opens it for writing, which nobody does here. The
// copy must therefore look at the kind of each file before opening it, or this test would hang.
TEST(TemplateScaffold, APipeInAScaffoldFailsInsteadOfBlocking) {
  TempFolder folder;
  writeTemplate(folder, QStringLiteral("t"), QStringLiteral("cv"), QStringLiteral("cv"));
  // The template comes first, because the pipe needs its folder to exist.
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path(QStringLiteral("t/cv/template/pipe"))).constData(), 0600), 0);
  const RunelTemplate templ = *TemplateStore::readManifest(folder.path(QStringLiteral("t/cv")));
  const std::optional<QString> error =
      TemplateStore::copyScaffold(templ, folder.path(QStringLiteral("project")), folder.path(QStringLiteral("packages")));
  ASSERT_TRUE(error.has_value());
  // The message begins with a path that depends on the temporary folder, so the comparison covers
  // just its end.
  EXPECT_TRUE(error->endsWith(QStringLiteral("pipe: not a regular file"))) << error->toStdString();
}

// The source is a resource and not a file on disk, so the copy can't rely on local paths. Resource
// files are read-only, and a copy that kept their permissions would give a project the user can't
// save.
TEST(TemplateScaffold, TheAppsOwnTemplatesCopyOutOfTheResources) {
  TempFolder folder;
  const QList<RunelTemplate> builtIns = TemplateStore::scanFolder(TemplateStore::builtInTemplatesFolder());
  ASSERT_FALSE(builtIns.isEmpty());
  const QString project = folder.path(QStringLiteral("project"));
  EXPECT_EQ(TemplateStore::copyScaffold(builtIns.front(), project, folder.path(QStringLiteral("packages"))), std::nullopt);
  QFile main(project + QLatin1Char('/') + builtIns.front().entrypoint);
  // Writable, unlike the resources they came from.
  EXPECT_TRUE(main.open(QIODevice::ReadWrite));
}

}  // namespace template_store_test
