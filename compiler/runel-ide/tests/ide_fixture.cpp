#include "ide_fixture.h"

#include <cstdint>

#include "runel/compiler/compile.h"
#include "runel/compiler/library.h"

namespace runel::ide_fixture {

namespace {

const Library& shared_library() {
  static const Library library = default_library();
  return library;
}

}  // namespace

TestIdeWorld::TestIdeWorld(std::string_view path, std::string text)
    : m_memory(std::make_unique<MemoryWorld>(shared_library(), path, std::move(text))) {
  m_memory->add_builtin_fonts();
  m_files.push_back(m_memory->main());
}

FileId TestIdeWorld::add_source(std::string_view path, std::string text) {
  FileId id = m_memory->add_source(path, std::move(text));
  m_files.push_back(id);
  return id;
}

FileId TestIdeWorld::add_bytes(std::string_view path, std::string_view bytes) {
  FileId id = m_memory->add_bytes(path, Bytes::from_string(bytes));
  m_files.push_back(id);
  return id;
}

void TestIdeWorld::add_package(std::string_view spec, std::optional<std::string_view> description) {
  std::optional<SharedString> text;
  if (description) text = SharedString(*description);
  m_packages.emplace_back(PackageSpec::from_str(spec).release_value(), std::move(text));
}

std::optional<PagedDocument> TestIdeWorld::document() const {
  CompileResult result = compile(*this);
  if (!result.output.is_ok()) return std::nullopt;
  return result.output.release_value();
}

Marked marked(std::string_view text) {
  size_t cursor = text.find('|');
  std::string out(text.substr(0, cursor));
  out += text.substr(cursor + 1);
  return {std::move(out), cursor};
}

std::vector<std::string> Offered::labels() const {
  std::vector<std::string> out;
  if (!completions) return out;
  for (const CompletionEntry& entry : completions->entries) out.push_back(entry.label.str());
  return out;
}

const CompletionEntry* Offered::find(std::string_view label) const {
  if (!completions) return nullptr;
  for (const CompletionEntry& entry : completions->entries) {
    if (entry.label.view() == label) return &entry;
  }
  return nullptr;
}

Offered complete_marked(std::string_view path, std::string_view text, bool with_document, size_t document_end) {
  Marked m = marked(text);
  std::optional<PagedDocument> document;
  if (with_document) {
    TestIdeWorld earlier(std::string(path) + ".before.rnl", std::string(text.substr(0, document_end)));
    document = earlier.document();
  }
  TestIdeWorld world(path, m.text);
  Source source = world.main_source();
  return Offered{complete::complete(world, document ? &*document : nullptr, source, m.cursor, true)};
}

Offered complete_in(const TestIdeWorld& world, size_t cursor) {
  Source source = world.main_source();
  return Offered{complete::complete(world, nullptr, source, cursor, true)};
}

LinkedNode leaf_before(const Source& source, size_t cursor) {
  return *LinkedNode(source.root()).leaf_at(cursor, LinkedNode::Side::Before);
}

std::string apply_of(const Offered& run, std::string_view label) {
  const CompletionEntry* entry = run.find(label);
  if (entry == nullptr) return "<missing>";
  return entry->apply_text ? entry->apply_text->str() : "<label>";
}

size_t apply_from(const Offered& run) { return run.completions ? run.completions->apply_from : SIZE_MAX; }

}  // namespace runel::ide_fixture
