// What the editor-service tests share: an IdeWorld over a one-file project in memory with the
// built-in fonts and the compiler's library, and completions at a cursor marked in the text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/eval/memory_world.h"
#include "runel/ide/complete/context.h"
#include "runel/ide/ide_world.h"
#include "runel/layout/paged_document.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/source.h"

namespace runel::ide_fixture {

class TestIdeWorld final : public IdeWorld {
 public:
  // `path` must be unique in the test binary: file ids are process-wide.
  TestIdeWorld(std::string_view path, std::string text);

  MemoryWorld& memory() { return *m_memory; }

  const Library& library() const override { return m_memory->library(); }
  const FontBook& book() const override { return m_memory->book(); }
  FileId main() const override { return m_memory->main(); }
  FileResult<Source> source(FileId id) const override { return m_memory->source(id); }
  FileResult<Bytes> file(FileId id) const override { return m_memory->file(id); }
  std::optional<Font> font(size_t index) const override { return m_memory->font(index); }
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override { return m_memory->today(offset); }
  std::vector<FileId> files() const override { return m_files; }
  std::vector<std::pair<PackageSpec, std::optional<SharedString>>> packages() const override { return m_packages; }

  // A further file of the project, listed after the ones before.
  FileId add_source(std::string_view path, std::string text);
  FileId add_bytes(std::string_view path, std::string_view bytes);
  void add_package(std::string_view spec, std::optional<std::string_view> description = std::nullopt);

  Source main_source() const { return m_memory->source(m_memory->main()).release_value(); }
  // The main file laid out; none when it fails.
  std::optional<PagedDocument> document() const;

 private:
  std::unique_ptr<MemoryWorld> m_memory;
  std::vector<FileId> m_files;
  std::vector<std::pair<PackageSpec, std::optional<SharedString>>> m_packages;
};

// A source whose cursor is marked with "|": the text without the mark and the mark's offset.
struct Marked {
  std::string text;
  size_t cursor;
};
Marked marked(std::string_view text);

// The completions at the marked cursor of a fresh project at `path`; with `with_document` the
// text before `document_end` is compiled first, as the last document the editor laid out.
struct Offered {
  std::optional<Completions> completions;
  std::vector<std::string> labels() const;
  const CompletionEntry* find(std::string_view label) const;
};
// The apply text of the entry labelled `label`: "<missing>" without one, "<label>" when the label
// itself is inserted.
std::string apply_of(const Offered& run, std::string_view label);
// Where the completions replace from; SIZE_MAX without completions.
size_t apply_from(const Offered& run);

Offered complete_marked(std::string_view path, std::string_view text, bool with_document = false,
                        size_t document_end = std::string_view::npos);

// The completions at `cursor` of the world's main source, with no document.
Offered complete_in(const TestIdeWorld& world, size_t cursor);

// The leaf before the cursor of a source.
LinkedNode leaf_before(const Source& source, size_t cursor);

}  // namespace runel::ide_fixture
