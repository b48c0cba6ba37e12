// The project's own packages, the local namespaces and the known-package list, and a whole
// project that imports its own package.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_output.h"
#include "packages.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::packages_test {

namespace {

namespace fs = std::filesystem;

// Builds the smallest manifest these tests need. The description line is written only when there
// is one, so a package can also be listed without it.
std::string manifest(const std::string& name, const std::string& version, const std::string& description = "") {
  std::string out = "[package]\nname = \"" + name + "\"\nversion = \"" + version + "\"\nentrypoint = \"lib.rnl\"\n";
  if (!description.empty()) out += "description = \"" + description + "\"\n";
  return out;
}

// The text must be a valid version, since the result is unwrapped without a check.
PackageVersion version(const char* text) { return PackageVersion::from_str(text).value(); }

// Sorted, so the checks don't depend on the order in which the walk meets folders. Duplicates
// stay, which shows a package found by two paths.
std::vector<std::string> listed_names() {
  std::vector<std::string> out;
  for (const KnownPackage& known : project_package_list()) out.push_back(known.spec.name.str());
  std::sort(out.begin(), out.end());
  return out;
}

// Sets a file's modification time to whole seconds.
void set_mtime(const std::string& path, time_t seconds) {
  // Access and modification time get the same value with no nanoseconds, so two calls with equal
  // seconds give equal times.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The walk goes three folders below the root: "a/b/c" is found and "a/b/c/d" is not. Hidden
// folders, node_modules and target are skipped at any depth tried here, but by whole name, so
// "target-old" is searched.
TEST(ProjectPackages, FindsManifestsWithinTheWalksBounds) {
  test::TempFolder root;
  root.write("runel.toml", manifest("top", "1.0.0"));
  const std::pair<const char*, const char*> manifests[] = {
      {"a/b/c", "deep3"},      {"a/b/c/d", "deep4"},          {".hidden", "hidden"},
      {"x/node_modules", "nm"}, {"x/y/target", "nested_target"}, {"target-old", "target_old"},
  };
  for (const auto& [folder, name] : manifests) {
    root.folder(folder);
    root.write(std::string(folder) + "/runel.toml", manifest(name, "1.0.0"));
  }
  // The manifest's file name must match in case as well. Folder "a" is still walked through to
  // reach "deep3".
  root.write("a/runel.TOML", manifest("wrong_case", "1.0.0"));
  scan_project_packages(fs::path(root.root()));
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"deep3", "target_old", "top"}));
  EXPECT_EQ(project_package_dir("top", version("1.0.0")), fs::path(root.root()));
  // A lookup needs the exact version; 1.0.0 does not answer for 1.0.1.
  EXPECT_EQ(project_package_dir("top", version("1.0.1")), std::nullopt);

  // No root: nothing.
  scan_project_packages(std::nullopt);
  EXPECT_TRUE(project_package_list().empty());
  EXPECT_EQ(project_package_dir("top", version("1.0.0")), std::nullopt);
}

// A link that leads out of the project is never walked; one that stays inside is; a pipe in a
// manifest's place is skipped without blocking the scan.
TEST(ProjectPackages, TheWalkStaysInsideTheRootAndReadsOnlyFiles) {
  test::TempFolder outside, root;
  outside.write("runel.toml", manifest("outside", "0.1.0"));
  outside.write("lib.rnl", "Outside text");
  root.folder("pkgs/inside");
  root.write("pkgs/inside/runel.toml", manifest("inside", "0.1.0"));
  root.write("pkgs/inside/lib.rnl", "Inside text");
  ASSERT_EQ(symlink(outside.root().c_str(), root.path("vendor").c_str()), 0);
  // A relative link target is resolved from the link's own folder, so this one stays within the
  // root.
  ASSERT_EQ(symlink("pkgs/inside", root.path("linked").c_str()), 0);
  root.folder("pipe");
  // Opening a pipe for reading waits for a writer, and none ever comes here. A scan that opened it
  // like a file would hang.
  ASSERT_EQ(mkfifo(root.path("pipe/runel.toml").c_str(), 0600), 0);
  scan_project_packages(fs::path(root.root()));
  // The package is listed twice, once from its real folder and once through the link.
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"inside", "inside"}));

  // Through the bridge: the outside package is not found, the inside one imports.
  const std::pair<const char*, bool> imports[] = {{"outside", false}, {"inside", true}};
  for (const auto& [name, found] : imports) {
    std::string source = std::string("#import \"@local/") + name + ":0.1.0\"\nDone.";
    runel_compile_in_project(root.root().c_str(), "main.rnl", source.c_str(), nullptr, nullptr);
    DiagnosticsResult result = runel_get_diagnostics(0);
    // A missing package leaves a diagnostic and a found one leaves none, so an empty list stands
    // for a working import.
    EXPECT_EQ(result.count == 0, found) << name;
    runel_free_diagnostics_result(result);
  }
}

TEST(ProjectPackages, ListsNoFolderPastTheBudget) {
  test::TempFolder root;
  // The root is the first of 256 folders, so 255 of these 300 are searched.
  for (int i = 0; i < 300; ++i) {
    // Each folder holds its own package, so the length of the list equals the number of subfolders
    // searched. Which ones are left out is not checked.
    std::string folder = "p" + std::to_string(i);
    root.folder(folder);
    root.write(folder + "/runel.toml", manifest(folder, "1.0.0"));
  }
  scan_project_packages(fs::path(root.root()));
  EXPECT_EQ(project_package_list().size(), 255u);
}

TEST(ProjectPackages, RereadsAManifestOnlyWhenItsTimeChanges) {
  test::TempFolder root;
  std::string path = root.write("runel.toml", "not a manifest");
  set_mtime(path, 1000000);
  scan_project_packages(fs::path(root.root()));
  EXPECT_TRUE(project_package_list().empty());
  // Same time, new text: the unusable mark stands.
  root.write("runel.toml", manifest("fixed", "1.0.0"));
  // Writing has moved the time to now, so it is set back to make the new text look unchanged to
  // the scan.
  set_mtime(path, 1000000);
  scan_project_packages(fs::path(root.root()));
  EXPECT_TRUE(project_package_list().empty());
  // Only the time changes here. The text is already the valid manifest, so its appearance in the
  // list comes from the new time alone.
  set_mtime(path, 2000000);
  scan_project_packages(fs::path(root.root()));
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"fixed"}));
}

TEST(ProjectPackages, TheFirstOfTwinsAnswersForEveryNamespace) {
  test::TempFolder root;
  for (const char* folder : {"one", "two"}) {
    root.folder(folder);
    // The description repeats the folder's name, because it is the only thing that tells the twins
    // apart. The walk may meet either one first.
    root.write(std::string(folder) + "/runel.toml", manifest("twin", "0.2.0", folder));
  }
  scan_project_packages(fs::path(root.root()));
  std::vector<KnownPackage> list = project_package_list();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].spec.namespace_.str(), "local");
  std::string first = list[0].description->str();
  EXPECT_EQ(project_package_dir("twin", version("0.2.0")), fs::path(root.path(first)));
  // Project packages are listed under "local", but their folder is resolved by name and version
  // whatever namespace the import uses.
  for (const char* ns : {"local", "preview", "other"}) {
    EXPECT_EQ(resolve_package_dir(ns, "twin", version("0.2.0")), fs::path(root.path(first))) << ns;
  }
}

// The lookups with data and cache folders of the test's own and no registry.
class Lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no registry given, a package that is in neither folder comes back as not found instead
    // of being downloaded.
    replace_package_store({fs::path(data.path("packages")), fs::path(cache.path("packages")), std::nullopt});
    set_local_namespaces({});
  }
  void TearDown() override { set_local_namespaces({}); }

  test::TempFolder data, cache;
};

std::vector<std::string> specs_of(const std::vector<KnownPackage>& list) {
  std::vector<std::string> out;
  for (const KnownPackage& known : list) out.push_back(known.spec.fmt().str());
  return out;
}

TEST_F(Lookups, LocalNamespacesAnswerInOrderAndCaseMatters) {
  test::TempFolder first, second;
  first.folder("alpha/1.0.0");
  second.folder("beta/2.0.0");
  // Two folders may share a namespace. The lookup answers with the first, while the listing
  // gathers packages from both, in the order they were set.
  set_local_namespaces({{"ns", first.root()}, {"ns", second.root()}});
  EXPECT_EQ(local_namespace_dir("ns"), fs::path(first.root()));
  EXPECT_EQ(local_namespace_dir("NS"), std::nullopt);
  std::vector<std::string> known = specs_of(collect_known_packages());
  EXPECT_EQ(known, (std::vector<std::string>{"@ns/alpha:1.0.0", "@ns/beta:2.0.0"}));
  // A local namespace answers its folder even where nothing is, and never asks the store.
  EXPECT_EQ(resolve_package_dir("ns", "gamma", version("3.1.4")), fs::path(first.root()) / "gamma/3.1.4");
  // This namespace is not a local one, so the folders are searched, and finding nothing there
  // gives no answer instead of a made-up path.
  EXPECT_EQ(resolve_package_dir("elsewhere", "gamma", version("3.1.4")), std::nullopt);
}

TEST_F(Lookups, DataFolderVersionsMustParseAndTheCacheIsNotListed) {
  // Only this folder is listed. "1.0" lacks a third part, "latest" is no version, and a hidden
  // folder is passed over both as a package and as a namespace.
  data.folder("packages/local/pkg/1.0.0");
  data.folder("packages/local/pkg/1.0");
  data.folder("packages/local/pkg/latest");
  data.folder("packages/local/.hidden/1.0.0");
  data.folder("packages/.hidden/pkg/1.0.0");
  cache.folder("packages/preview/cached/1.0.0");
  EXPECT_EQ(specs_of(collect_known_packages()), (std::vector<std::string>{"@local/pkg:1.0.0"}));
}

TEST_F(Lookups, TheProjectsPackageHidesItsTwinAndComesFirst) {
  // The same name and version as the project's package below, but without a manifest, so a
  // description can only come from the project.
  data.folder("packages/local/mylib/0.1.0");
  data.folder("packages/local/other/1.0.0");
  test::TempFolder root;
  root.write("runel.toml", manifest("mylib", "0.1.0", "Mine"));
  // Fills the table from the data folder first. The compile then has to put the project's package
  // into it and drop the twin.
  refresh_known_packages();
  EXPECT_GT(runel_compile_in_project(root.root().c_str(), "main.rnl", "Text", nullptr, nullptr), 0u);
  // The access is kept to the end of the test because the reference below points into the state it
  // guards.
  StateAccess access = lock_state();
  std::vector<KnownPackage>& known = access.state.known_packages;
  EXPECT_EQ(specs_of(known), (std::vector<std::string>{"@local/mylib:0.1.0", "@local/other:1.0.0"}));
  ASSERT_FALSE(known.empty());
  EXPECT_EQ(known[0].description, SharedString("Mine"));
}

using command_output::run;

TEST(ProjectImport, AProjectImportsItsOwnPackage) {
  test::TempFolder root;
  root.folder("lib");
  root.write("lib/runel.toml", manifest("mylib", "0.1.0"));
  // The font does not exist, so using it gives a warning from inside the package's file, which the
  // diagnostics below rely on.
  std::string lib = root.write("lib/lib.rnl", "#let greet = text(font: \"No Such Family\")[Greetings from mylib]\n");
  std::string source = "#import \"@local/mylib:0.1.0\": greet\n#greet\n";
  size_t length = 0;
  uint8_t* pdf = compile_runel_to_pdf_in_project(root.root().c_str(), "main.rnl", source.c_str(), nullptr, nullptr, 0,
                                                 &length);
  ASSERT_NE(pdf, nullptr);
  // The string is built with the length because a PDF can contain zero bytes. It copies the data,
  // so the buffer can be freed right after.
  std::string pdf_path = root.write("out.pdf", std::string(reinterpret_cast<const char*>(pdf), length));
  free_pdf_buffer(pdf);
  // Needs the qpdf and pdftotext programs on the machine; the second part of the result tells
  // whether the command succeeded.
  EXPECT_TRUE(run("qpdf --check " + pdf_path + " > /dev/null 2>&1").second);
  auto [text, ok] = run("pdftotext " + pdf_path + " -");
  EXPECT_TRUE(ok);
  EXPECT_NE(text.find("Greetings from mylib"), std::string::npos) << text;

  // The package's warning names its file on disk, and counts as a package's.
  DiagnosticsResult all = runel_get_diagnostics(0);
  ASSERT_EQ(all.count, 1u);
  EXPECT_EQ(all.items[0].severity, 1u);
  EXPECT_EQ(std::string(all.items[0].path), lib);
  runel_free_diagnostics_result(all);
  DiagnosticsResult own = runel_get_diagnostics(1);
  // With 1 as its argument the call leaves out what comes from packages, so the one warning
  // counted above is gone.
  EXPECT_EQ(own.count, 0u);
  runel_free_diagnostics_result(own);
}

TEST(ProjectImport, AnOpenPackageFileIsReadFromTheEditor) {
  test::TempFolder root;
  root.folder("lib");
  root.write("lib/runel.toml", manifest("mylib", "0.1.0"));
  root.write("lib/lib.rnl", "#let greet = [On disk]\n");
  // The editor has the package's file open while the preview shows the file that imports it.
  size_t length = 0;
  // The first file and text are what the editor has open, the second pair is what gets compiled.
  // The open text must replace the file on disk even when it is reached as a package import.
  uint8_t* pdf = compile_runel_to_pdf_in_project(root.root().c_str(), "lib/lib.rnl", "#let greet = [Being edited]\n",
                                                 "main.rnl", "#import \"@local/mylib:0.1.0\": greet\n#greet\n", 0,
                                                 &length);
  ASSERT_NE(pdf, nullptr);
  std::string pdf_path = root.write("out.pdf", std::string(reinterpret_cast<const char*>(pdf), length));
  free_pdf_buffer(pdf);
  auto [text, ok] = run("pdftotext " + pdf_path + " -");
  EXPECT_TRUE(ok);
  // The disk copy says "On disk", so this text can only have come from the editor's buffer.
  EXPECT_NE(text.find("Being edited"), std::string::npos) << text;
}

}  // namespace

}  // namespace runel::bridge::packages_test
