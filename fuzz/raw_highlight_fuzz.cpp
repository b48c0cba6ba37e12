// Fuzzes raw text highlighting: the first byte picks a language (Runel's three modes or a grammar
// of the collection), the rest is the text (invalid UTF-8 replaced first). Every line comes back
// once, in order, and its pieces, when the highlighter did not fail on it, are its text: each
// piece's span offset is where it starts in the line, inside the line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/linked_routines.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/utf8.h"

namespace {

constexpr const char* kLanguages[] = {"rnl",  "rnlc", "rnlm", "rust", "cpp", "python", "json", "md",
                                      "html", "yaml", "sh",   "txt",  "js",  "css",    "c",    "tex"};

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "raw highlight fuzz: %s\n", what);
  std::abort();
}

std::string lossy(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    auto valid = runel::validate_utf8(bytes);
    if (valid.is_ok()) {
      out += bytes;
      break;
    }
    const runel::Utf8Error error = valid.error();
    out += bytes.substr(0, error.valid_up_to);
    out += "\xEF\xBF\xBD";
    if (!error.error_len) break;
    bytes.remove_prefix(error.valid_up_to + *error.error_len);
  }
  return out;
}

// Walks the pieces of one body in order, checking each against the line.
void check_pieces(const runel::Content& c, std::string_view line, size_t& at, uint64_t offset) {
  using namespace runel;
  if (c.is<SequenceElem>()) {
    for (const Content& child : unpack<SequenceElem>(c).children) check_pieces(child, line, at, 0);
  } else if (c.is<StyledElem>()) {
    const StyledElem& styled = unpack<StyledElem>(c);
    check_pieces(styled.child, line, at, TextElem::get_span_offset(StyleChain(styled.styles)));
  } else if (c.is<StrongElem>()) {
    check_pieces(unpack<StrongElem>(c).body, line, at, offset);
  } else if (c.is<EmphElem>()) {
    check_pieces(unpack<EmphElem>(c).body, line, at, offset);
  } else if (c.is<UnderlineElem>()) {
    check_pieces(unpack<UnderlineElem>(c).body, line, at, offset);
  } else {
    check(c.is<TextElem>(), "a piece is not text");
    const std::string_view text = unpack<TextElem>(c).text.view();
    check(offset == at, "a piece's offset is not where it starts");
    check(at + text.size() <= line.size(), "a piece runs past its line");
    check(line.substr(at, text.size()) == text, "a piece is not its part of the line");
    at += text.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel;
  if (size == 0) return 0;
  static const Routines table = link_routines({});
  const char* lang = kLanguages[data[0] % (sizeof(kLanguages) / sizeof(kLanguages[0]))];
  const std::string text = lossy(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  RawElem elem;
  elem.text = RawContent::text(Str(text));
  elem.lang = std::optional<Str>(Str(lang));
  Content raw = pack(std::move(elem));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, table};
  check(RawElem::synthesize(raw, engine, StyleChain()).is_ok(), "synthesis failed");

  const auto prepared = prepare_raw_lines(RawContent::text(Str(text)), 2, Span::detached());
  const RawLines& lines = *unpack<RawElem>(raw).lines;
  check(lines.items.size() == prepared.size(), "not one raw line per line");
  for (size_t i = 0; i < prepared.size(); i++) {
    const RawLine& line = unpack<RawLine>(lines.items[i]);
    check(line.number == static_cast<int64_t>(i) + 1, "lines out of order");
    check(line.text == prepared[i].text, "a line's text changed");
    // A line the grammar engine failed on has no pieces.
    if (line.body.is<SequenceElem>() && unpack<SequenceElem>(line.body).children.empty()) continue;
    size_t at = 0;
    check_pieces(line.body, line.text.view(), at, 0);
    check(at == line.text.size(), "the pieces do not cover the line");
  }
  return 0;
}
