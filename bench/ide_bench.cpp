// Completion on bench/gen_doc.py's document of 110 sections (below $RUNEL_BENCH_DOCS, or the
// build's bench-docs folder), the request's text edited at its middle paragraph:
//   ide/hash:  a completion right after a typed "#";
//   ide/dot:   a completion after "#emoji.", which traces the module through a compile of the
//              document (memoised after the first);
//   ide/font:  the families after "#text(font: ", over the program's and the machine's fonts;
//   ide/packages: the specifiers after "#import \"@", over 10,000 known packages.
// Goals: 2 ms a request; one memoised compile for the dot; 3 ms for fonts, 5 ms for packages.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_docs.h"
#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/ide/complete/context.h"
#include "runel/ide/ide_world.h"
#include "runel/kit/project_world.h"
#include "runel/syntax/source.h"

namespace runel::ide_bench {
namespace {

class BenchWorld final : public IdeWorld {
 public:
  BenchWorld(const Library& library, std::string path, std::string text) : m_memory(library, path, std::move(text)) {
    m_memory.add_builtin_fonts();
  }

  const Library& library() const override { return m_memory.library(); }
  const FontBook& book() const override { return m_memory.book(); }
  FileId main() const override { return m_memory.main(); }
  FileResult<Source> source(FileId id) const override { return m_memory.source(id); }
  FileResult<Bytes> file(FileId id) const override { return m_memory.file(id); }
  std::optional<Font> font(size_t index) const override { return m_memory.font(index); }
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override { return m_memory.today(offset); }
  std::vector<FileId> files() const override { return {m_memory.main()}; }
  std::vector<std::pair<PackageSpec, std::optional<SharedString>>> packages() const override { return m_packages; }

  std::vector<std::pair<PackageSpec, std::optional<SharedString>>> m_packages;

 private:
  MemoryWorld m_memory;
};

// The book of the program's faces and the machine's, instead of the built-in faces alone.
class InstalledFontsWorld final : public IdeWorld {
 public:
  explicit InstalledFontsWorld(BenchWorld& inner) : m_inner(inner) {}
  const Library& library() const override { return m_inner.library(); }
  const FontBook& book() const override { return kit::project_fonts(true).book; }
  FileId main() const override { return m_inner.main(); }
  FileResult<Source> source(FileId id) const override { return m_inner.source(id); }
  FileResult<Bytes> file(FileId id) const override { return m_inner.file(id); }
  std::optional<Font> font(size_t index) const override { return kit::project_fonts(true).store.font(index); }
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override { return m_inner.today(offset); }
  std::vector<FileId> files() const override { return m_inner.files(); }

 private:
  BenchWorld& m_inner;
};

const Library& library() {
  static const Library shared = default_library();
  return shared;
}

// The document with `insert` typed on a line of its own before its middle paragraph, and the
// cursor after it.
struct Edited {
  std::unique_ptr<BenchWorld> world;
  size_t cursor = 0;
};

Edited edited(const std::string& path, std::string_view insert) {
  std::string text = bench::read_text(bench::docs_folder() / "110" / "main.rnl");
  size_t start = text.rfind("\n\n", text.size() / 2);
  size_t at = start == std::string::npos ? text.size() / 2 : start + 2;
  text.insert(at, std::string(insert) + "\n");
  return Edited{std::make_unique<BenchWorld>(library(), path, std::move(text)), at + insert.size()};
}

void run(benchmark::State& state, const Edited& doc, const IdeWorld* world = nullptr) {
  if (world == nullptr) world = doc.world.get();
  FileResult<Source> source = doc.world->source(doc.world->main());
  if (!source.is_ok() || source.value().text().size() < 1000) {
    state.SkipWithError("the generated document was not found");
    return;
  }
  size_t entries = 0;
  for (auto _ : state) {
    std::optional<Completions> result = complete::complete(*world, nullptr, source.value(), doc.cursor, true);
    entries = result ? result->entries.size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["entries"] = static_cast<double>(entries);
}

void hash(benchmark::State& state) {
  static const Edited doc = edited("hash/main.rnl", "#");
  run(state, doc);
}

void dot(benchmark::State& state) {
  static const Edited doc = edited("dot/main.rnl", "#emoji.");
  run(state, doc);
}

void font(benchmark::State& state) {
  static const Edited doc = edited("font/main.rnl", "#text(font: ");
  static InstalledFontsWorld world(*doc.world);
  state.counters["families"] = static_cast<double>(world.book().families().size());
  run(state, doc, &world);
}

void packages(benchmark::State& state) {
  static const Edited doc = [] {
    Edited made = edited("packages/main.rnl", "#import \"@");
    for (uint32_t i = 0; i < 10000; i++) {
      std::string spec = "@preview/package-" + std::to_string(i % 2500) + ":0." + std::to_string(i / 2500) + ".0";
      made.world->m_packages.emplace_back(PackageSpec::from_str(spec).release_value(), SharedString("A package."));
    }
    return made;
  }();
  run(state, doc);
}

BENCHMARK(hash)->Name("ide/hash")->Unit(benchmark::kMicrosecond);
BENCHMARK(dot)->Name("ide/dot")->Unit(benchmark::kMicrosecond);
BENCHMARK(font)->Name("ide/font")->Unit(benchmark::kMicrosecond);
BENCHMARK(packages)->Name("ide/packages")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace runel::ide_bench
