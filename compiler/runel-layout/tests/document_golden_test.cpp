// Document goldens: every tests/data/*.rnl is evaluated as a main file of its own and laid out
// through `create`, and the text of that is kept next to it in the *.frames file: the warnings in
// their text form, then every page's frame dump. A file whose name starts with "fail_" must fail,
// in evaluation or in layout; its expected text is the diagnostics alone. Run with
// RUNEL_UPDATE_GOLDEN=1 to rewrite the *.frames files from what the documents give now, then
// review the diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "runel/eval/diagnostic_text.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"
#include "runel/test_support/golden.h"

namespace runel::document_golden_test {

// Layouts beyond the first, each reading the introspector of the one before, until the pages stop
// changing: what counters and page numbers need to settle.
constexpr int kMaxRelayouts = 4;

std::vector<std::filesystem::path> documents() { return test_support::golden_inputs(RUNEL_LAYOUT_TEST_DATA); }

// Diagnostics name their file without the folder the runs put it in.
std::string file_name(FileId id) { return std::filesystem::path(project_file_name(id)).filename().string(); }

std::string text_of(const World& world, const Diagnostics& diagnostics) {
  std::string out;
  for (const CompilerDiagnostic& diagnostic : diagnostics) out += diagnostic_text(world, diagnostic, file_name);
  return out;
}

// The folder's other files (images the documents show), beside the documents in the project.
const test_support::ExtraFiles& data_files() {
  static const test_support::ExtraFiles files = [] {
    test_support::ExtraFiles out;
    for (const auto& entry : std::filesystem::directory_iterator(RUNEL_LAYOUT_TEST_DATA)) {
      std::string ext = entry.path().extension().string();
      if (ext == ".rnl" || ext == ".frames") continue;
      std::string bytes = test_support::read_file(entry.path().string());
      out.emplace_back("/frames/" + entry.path().filename().string(), Bytes::from_string(bytes));
    }
    return out;
  }();
  return files;
}

// The expected text of the document, and whether it failed.
std::pair<std::string, bool> lay_out(const std::filesystem::path& path) {
  test_support::DocumentRun run("/frames/" + path.filename().string(), test_support::read_file(path.string()),
                                test_support::full_routines(), test_support::EvalFailure::Keep, data_files());
  // As in a compilation, only the last layout's reports count: a link to a label fails until the
  // labelled element has been laid out once.
  const Sink evaluated = run.sink();
  SourceResult<PagedDocument> document = run.create();
  std::string dump;
  for (int i = 0; i < kMaxRelayouts && document.is_ok(); i++) {
    dump = test_support::dump_pages(document.value());
    run.engine().introspector = document.value().introspector.get();
    run.engine().sink = evaluated;
    SourceResult<PagedDocument> next = run.create();
    if (next.is_ok() && test_support::dump_pages(next.value()) == dump) break;
    document = std::move(next);
  }
  std::string diagnostics = document.is_err() ? text_of(run.world(), document.error()) : "";
  diagnostics += text_of(run.world(), run.sink().delayed()) + text_of(run.world(), run.sink().warnings());
  bool failed = document.is_err() || !run.sink().delayed().empty();
  if (failed) return {diagnostics, true};
  return {diagnostics + test_support::dump_pages(document.value()), false};
}

class DocumentGolden : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(DocumentGolden, LaysOutToItsFrames) {
  const std::filesystem::path& path = GetParam();
  auto [actual, failed] = lay_out(path);
  std::filesystem::path expected = path;
  expected.replace_extension(".frames");
  test_support::expect_golden(expected.string(), actual);
  EXPECT_EQ(failed, path.filename().string().starts_with("fail_")) << actual;
}

std::string test_name(const testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.stem().string();
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Data, DocumentGolden, testing::ValuesIn(documents()), test_name);

// An empty or misplaced data folder would otherwise pass with nothing checked.
TEST(DocumentGoldenData, HoldsDocuments) { EXPECT_FALSE(documents().empty()) << RUNEL_LAYOUT_TEST_DATA; }

}  // namespace runel::document_golden_test
