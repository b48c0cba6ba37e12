// Completion on arbitrary sources: the first four bytes pick a cursor, moved back to a character
// boundary; the rest is the main file. Completion must end, never start replacing after the
// cursor, and give only kinds the bridge can number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/ide/complete/context.h"
#include "runel/ide/ide_world.h"
#include "runel/syntax/source.h"

namespace {

// Serves one in-memory main file to the completion code by forwarding each query to a MemoryWorld.
// The fuzz entry builds a new world per input, reads the source back out of it and completes on
// that same source, so world and source agree.
class FuzzWorld final : public runel::IdeWorld {
 public:
  explicit FuzzWorld(std::string text) : m_memory(shared_library(), "main.rnl", std::move(text)) {}

  const runel::Library& library() const override { return m_memory.library(); }
  const runel::FontBook& book() const override { return m_memory.book(); }
  runel::FileId main() const override { return m_memory.main(); }
  runel::FileResult<runel::Source> source(runel::FileId id) const override { return m_memory.source(id); }
  runel::FileResult<runel::Bytes> file(runel::FileId id) const override { return m_memory.file(id); }
  std::optional<runel::Font> font(size_t index) const override { return m_memory.font(index); }
  std::optional<runel::Datetime> today(std::optional<runel::TodayOffset> offset) const override {
    return m_memory.today(offset);
  }
  std::vector<runel::FileId> files() const override { return {m_memory.main()}; }

 private:
  // The library is built on the first call and reused by later inputs, so only the source text
  // changes between runs.
  static const runel::Library& shared_library() {
    static const runel::Library shared = runel::default_library();
    return shared;
  }

  runel::MemoryWorld m_memory;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t cursor = 0;
  std::memcpy(&cursor, data, 4);
  FuzzWorld world(std::string(reinterpret_cast<const char*>(data + 4), size - 4));
  runel::FileResult<runel::Source> source = world.source(world.main());
  if (!source.is_ok()) return 0;
  std::string_view text = source.value().text();
  // The extra one lets the cursor land at the very end: with 5 bytes of text, cursor 11 gives 11 %
  // 6 = 5. The loop below steps back over UTF-8 continuation bytes and leaves the end alone, where
  // there is no byte to read.
  size_t at = text.empty() ? 0 : cursor % (text.size() + 1);
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at--;

  std::optional<runel::Completions> result = runel::complete::complete(world, nullptr, source.value(), at, true);
  if (!result) return 0;
  // Equality passes: the completion then replaces nothing before the cursor.
  if (result->apply_from > at) std::abort();
  for (const runel::CompletionEntry& entry : result->entries) {
    // As unsigned, a negative kind would become a huge number, so one comparison covers both ends.
    if (static_cast<unsigned>(entry.kind) > static_cast<unsigned>(runel::CompletionEntryKind::Symbol)) std::abort();
  }
  return 0;
}
