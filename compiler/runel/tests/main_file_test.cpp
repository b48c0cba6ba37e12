// A main file that cannot be compiled as a Runel source, in a project folder on disk: the one error
// with the hints for a file that is probably not the one meant, and nothing evaluated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/compiler/library.h"
#include "runel/kit/project_world.h"
#include "runel/syntax/path.h"

namespace runel::compile_test {

namespace {

namespace fs = std::filesystem;

// A fresh folder below the temporary one, removed with its contents. The process id keeps two
// runs of the suite at once (two checkouts, a shuffled run beside a plain one) out of each other's.
class Folder {
 public:
  explicit Folder(const std::string& name)
      : m_root(fs::temp_directory_path() / ("runel-main-file-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  ~Folder() { fs::remove_all(m_root); }
  const fs::path& root() const { return m_root; }

  void write(const std::string& path, const std::string& bytes) const {
    std::ofstream(m_root / path, std::ios::binary) << bytes;
  }

 private:
  fs::path m_root;
};

const std::string kNotUtf8 = "caf\xe9\n";

kit::ProjectWorldOptions no_installed_fonts() {
  kit::ProjectWorldOptions options;
  options.installed_fonts = false;
  return options;
}

FileId project_file(const std::string& path) {
  return FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(path).release_value()});
}

TEST(MainFile, AFileThatIsNoSourceGetsOneErrorWithItsHints) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // empty text: a folder
    std::string main;
    std::string message;  // "{root}" stands for the project folder
    std::vector<std::string> hints;
  };
  const Case cases[] = {
      {"missing", {}, "missing.rnl", "file not found (searched at {root}/missing.rnl)", {}},
      {"txt",
       {{"notes.txt", kNotUtf8}, {"notes.rnl", "Notes\n"}},
       "notes.txt",
       "file is not valid UTF-8",
       {"a file with the `.txt` extension is not usually a Runel file",
        "check if you meant to use the `.rnl` extension instead"}},
      {"txt-alone", {{"draft.txt", kNotUtf8}}, "draft.txt", "file is not valid UTF-8",
       {"a file with the `.txt` extension is not usually a Runel file"}},
      {"readme", {{"README", kNotUtf8}}, "README", "file is not valid UTF-8",
       {"a file without an extension is not usually a Runel file"}},
      // Only the lower-case extension is a source's.
      {"upper", {{"main.RNL", kNotUtf8}}, "main.RNL", "file is not valid UTF-8",
       {"a file with the `.RNL` extension is not usually a Runel file"}},
      {"broken", {{"main.rnl", kNotUtf8}}, "main.rnl", "file is not valid UTF-8", {}},
      {"folder", {{"chapter", ""}}, "chapter", "failed to load file (is a directory)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder(c.name);
    for (const auto& [path, bytes] : c.files) {
      if (bytes.empty()) {
        fs::create_directories(folder.root() / path);
      } else {
        folder.write(path, bytes);
      }
    }
    kit::ProjectWorld world(default_library(), folder.root(), project_file(c.main), no_installed_fonts());
    CompileResult result = compile(world);
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_TRUE(result.output.is_err());
    ASSERT_EQ(result.output.error().size(), 1u);
    const CompilerDiagnostic& error = result.output.error()[0];
    std::string message = c.message;
    if (size_t at = message.find("{root}"); at != std::string::npos) message.replace(at, 6, folder.root().string());
    EXPECT_EQ(error.message, message);
    EXPECT_TRUE(error.span.is_detached());
    std::vector<std::string> hints;
    for (const Hint& hint : error.hints) hints.push_back(hint.text.str());
    EXPECT_EQ(hints, c.hints);
  }
}

TEST(MainFile, TracingAMainFileThatIsNoSourceFindsNothing) {
  Folder folder("trace");
  folder.write("notes.txt", kNotUtf8);
  folder.write("notes.rnl", "#(1 + 2)\n");
  kit::ProjectWorld world(default_library(), folder.root(), project_file("notes.txt"), no_installed_fonts());
  // The span of the sibling that the hint looks up, which a compile of the sibling would reach.
  Source sibling = world.source(project_file("notes.rnl")).release_value();
  std::optional<Span> span = span_of(sibling.root(), "1 + 2");
  ASSERT_TRUE(span);
  EXPECT_TRUE(trace(world, *span).empty());
}

}  // namespace

}  // namespace runel::compile_test
