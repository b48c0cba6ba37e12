// The jump entries: a click on a page of the preview to a place in a project file, and the caret in
// the main file to a place on the pages. Both read what the last compile left under the state's
// lock, so a jump never sees a compile half done.
#include "jumps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "arena.h"
#include "compat_loader.h"
#include "runel/library/file_error.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"
#include "utf16.h"
#include "words.h"

namespace runel::bridge {

namespace {

// Raw units per point.
constexpr double kRawPerPt = 127.0;

// The character at `at` of valid UTF-8, and where the next one starts.
char32_t decode_at(std::string_view text, size_t at, size_t& next) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  char32_t c = width == 1 ? lead : width == 2 ? lead & 0x1F : width == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t i = 1; i < width; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
  next = at + width;
  return c;
}

// A point on the page as the preview measures it; NaN counts as 0 (Abs keeps no NaN).
Abs from_points(float value) { return Abs::raw(static_cast<double>(value) * kRawPerPt); }
float to_points(Abs value) { return static_cast<float>(value.to_raw() / kRawPerPt); }

// The UTF-16 index of the last file clicked in, kept while its text stays the same: clicks come in
// runs on one document, and indexing a long file costs far more than the search. Only the entries
// touch it, with `state_lock` held.
uint64_t utf16_offset_of(const Source& source, size_t byte) {
  struct Kept {
    std::optional<Source> source;  // keeps the indexed text alive, so its address names it
    std::optional<Utf16Index> index;
  };
  static Kept* kept = new Kept();  // never destroyed: entries may run while the process exits
  std::string_view text = source.text();
  if (!kept->source || kept->source->id() != source.id() || kept->source->text().data() != text.data() ||
      kept->source->text().size() != text.size()) {
    kept->index.reset();
    kept->source = source;
    kept->index.emplace(kept->source->text());
  }
  return kept->index->at(byte);
}

struct ClickAnswer {
  uint32_t offset;
  std::filesystem::path path;
};

std::optional<ClickAnswer> click_answer(const BridgeState& state, const PagedDocument& document, uint64_t page_index,
                                        Point click) {
  if (page_index >= document.pages.size()) return std::nullopt;
  ArenaWorld world(state);
  std::optional<Jump> jump = find_jump_at_click(world, document, document.pages[page_index].frame, click);
  if (!jump || !jump->as_source()) return std::nullopt;
  const Jump::Source& target = *jump->as_source();
  // The editor opens project files only.
  if (target.file.get().root.package_spec()) return std::nullopt;
  auto source = world.source(target.file);
  if (source.is_err()) return std::nullopt;
  uint64_t units = utf16_offset_of(source.value(), target.offset);
  auto path = resolve_file_path(state, target.file);
  if (path.is_err()) return std::nullopt;
  return ClickAnswer{narrow_offset(units), path.release_value()};
}

std::optional<PagedPosition> cursor_answer(const BridgeState& state, const PagedDocument& document, uint32_t offset) {
  if (!state.main_source) return std::nullopt;
  const Source& main = *state.main_source;
  size_t caret = caret_byte_offset(main.text(), offset);
  // Only the first page's position is used, so the search stops there.
  for (size_t candidate : caret_candidates(main.text(), caret)) {
    if (std::optional<PagedPosition> position = first_cursor_position(document, main, candidate)) return position;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Jump> find_jump_at_click(const World& world, const PagedDocument& document, const Frame& frame,
                                       Point click) {
  return jump_at_point(world, document, frame, click);
}

std::vector<PagedPosition> find_positions_at_cursor(const PagedDocument& document, const Source& source,
                                                    size_t cursor) {
  return cursor_positions(document, source, cursor);
}

size_t caret_byte_offset(std::string_view text, uint64_t offset) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t at = 0;
  uint64_t units = 0;
  while (at < text.size() && units < offset) {
    if (offset - units >= 8 && text.size() - at >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + at, sizeof word);
      if ((word & kHighBits) == 0) {
        at += 8;
        units += 8;
        continue;
      }
    }
    // As the plain walk steps: a broken byte counts as one character, and characters of four
    // bytes lie outside the BMP and take two units.
    size_t width = utf8_char_width(static_cast<unsigned char>(text[at]));
    if (width == 0 || at + width > text.size()) width = 1;
    units += width == 4 ? 2 : 1;
    at += width;
  }
  return at;
}

std::vector<size_t> caret_candidates(std::string_view text, size_t caret) {
  std::vector<size_t> out{caret};
  size_t end = std::min(caret, text.size());
  // Backwards: the start of the character before `at` is the last byte that does not continue one.
  for (size_t at = end; at > 0;) {
    size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t next = 0;
    if (!is_white_space(decode_at(text, start, next))) {
      out.push_back(at);
      break;
    }
    at = start;
  }
  for (size_t at = caret; at < text.size();) {
    size_t next = 0;
    if (!is_white_space(decode_at(text, at, next))) {
      out.push_back(next);
      break;
    }
    at = next;
  }
  return out;
}

char* path_c_text(const std::filesystem::path& path) {
  std::string text = display_path(path);
  if (text.find('\0') != std::string::npos) text.clear();
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) fatal("out of memory");
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace runel::bridge

namespace bridge = runel::bridge;

extern "C" bool runel_jump_from_click(uint64_t page_index, uint32_t compiler_version, float x, float y,
                                      uint32_t* out_offset, char** out_path) noexcept {
  if (out_offset == nullptr || out_path == nullptr) return false;
  *out_path = nullptr;
  if (compiler_version != 0) {
    return bridge::compat_jump_from_click_call(compiler_version, page_index, out_offset, out_path, x, y);
  }
  bridge::StateAccess access = bridge::lock_state();
  std::shared_ptr<const runel::PagedDocument> document = access.state.document;
  if (!document) return false;
  runel::Point click(bridge::from_points(x), bridge::from_points(y));
  std::optional<bridge::ClickAnswer> answer = bridge::click_answer(access.state, *document, page_index, click);
  if (!answer) return false;
  *out_offset = answer->offset;
  *out_path = bridge::path_c_text(answer->path);
  return true;
}

extern "C" bool runel_jump_from_cursor(uint32_t offset, uint32_t compiler_version, uint64_t* out_page_index,
                                       float* out_x, float* out_y) noexcept {
  if (out_page_index == nullptr || out_x == nullptr || out_y == nullptr) return false;
  if (compiler_version != 0) return bridge::compat_jump_from_cursor_call(compiler_version, offset, out_page_index, out_x, out_y);
  bridge::StateAccess access = bridge::lock_state();
  std::shared_ptr<const runel::PagedDocument> document = access.state.document;
  if (!document) return false;
  std::optional<runel::PagedPosition> position = bridge::cursor_answer(access.state, *document, offset);
  if (!position) return false;
  *out_page_index = position->page.get() - 1;
  *out_x = bridge::to_points(position->point.x);
  *out_y = bridge::to_points(position->point.y);
  return true;
}
