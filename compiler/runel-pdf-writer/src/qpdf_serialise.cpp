// Serialising through qpdf's object model and writer, as a walk through the file: resources,
// pages, annotations, the structure tree, the catalogue's trees, metadata. qpdf reports failures by
// throwing; every qpdf_* source is compiled with exceptions and as C++17, and `serialise` below is
// where whatever they throw stops and becomes an `Output` failure.
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <string>
#include <utility>
#include <vector>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

#include "qpdf_builder.h"
#include "qpdf_compress.h"
#include "qpdf_embed.h"
#include "qpdf_files.h"
#include "qpdf_limits.h"
#include "qpdf_objects.h"
#include "qpdf_profiles.h"
#include "qpdf_struct_appender.h"
#include "qpdf_structure.h"
#include "qpdf_versions.h"
#include "serialise.h"
#include "runel/memo/release.h"
#include "runel/utils/recent.h"

namespace runel::pdf_writer::serial {

namespace {

// The writer's bytes appended straight to the result: a memory output holds the file twice more
// (qpdf's buffer and the copy out of it), hundreds of MB with a large attachment.
class WriterOutput : public Pipeline {
 public:
  explicit WriterOutput(std::vector<uint8_t>& out) : Pipeline("output", nullptr), m_out(out) {}
  void write(unsigned char const* data, size_t len) override { m_out.insert(m_out.end(), data, data + len); }
  void finish() override {}

 private:
  std::vector<uint8_t>& m_out;
};

const char* version_text(uint8_t version) {
  static const char* texts[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  return texts[std::min<uint8_t>(version, 4)];
}

QOH label_dict(const std::optional<Label>& label) {
  QOH dict = QOH::newDictionary();
  if (!label) return dict;
  static const char* styles[] = {nullptr, "/D", "/r", "/R", "/a", "/A"};
  if (label->style != 0 && label->style < std::size(styles)) dict.replaceKey("/S", QOH::newName(styles[label->style]));
  if (!label->prefix.empty()) dict.replaceKey("/P", QOH::newUnicodeString(label->prefix));
  if (label->start) dict.replaceKey("/St", QOH::newInteger(*label->start));
  return dict;
}

// Whether the page `distance` pages after a range's first reads the label the range gives it:
// the same style and prefix, and its number that far on (no number shows without a style). One
// range for a run of numbered pages keeps the catalogue from holding a dictionary per page.
bool label_continues(const std::optional<Label>& first, const std::optional<Label>& page, size_t distance) {
  Label none;
  const Label& a = first ? *first : none;
  const Label& b = page ? *page : none;
  if (a.style != b.style || a.prefix != b.prefix) return false;
  return a.style == 0 || b.start.value_or(1) == a.start.value_or(1) + distance;
}

// [page /XYZ x y null] in the page's upward space; an uninitialised handle past the pages.
QOH xyz(const std::vector<QOH>& pages, const Input& input, const Point& at) {
  if (at.page >= pages.size()) return QOH();
  QOH target = QOH::newArray();
  target.appendItem(pages[at.page]);
  target.appendItem(QOH::newName("/XYZ"));
  target.appendItem(real(at.x));
  target.appendItem(real(input.pages[at.page].height - at.y));
  target.appendItem(QOH::newNull());
  return target;
}

Output failure(Output::Failure kind) {
  Output out;
  out.failure = kind;
  return out;
}

Output limit_error(Output::Limit limit) {
  Output out = failure(Output::Failure::Limit);
  out.limit = limit;
  return out;
}

QOH numbers(const float* values, size_t n) {
  QOH array = QOH::newArray();
  for (size_t i = 0; i < n; ++i) array.appendItem(real(values[i]));
  return array;
}

// The blend through the stops: one linear piece between each two stops of different offsets,
// stitched over 0 to 1, with the end colours held before the first stop and after the last.
QOH stop_function(const Shading& s) {
  size_t n = s.gray ? 1 : 3;
  auto piece = [&](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    QOH f = QOH::newDictionary();
    f.replaceKey("/FunctionType", QOH::newInteger(2));
    f.replaceKey("/Domain", numbers(std::array<float, 2>{0, 1}.data(), 2));
    f.replaceKey("/C0", numbers(a.data(), n));
    f.replaceKey("/C1", numbers(b.data(), n));
    f.replaceKey("/N", QOH::newInteger(1));
    return f;
  };
  std::vector<float> bounds;
  QOH functions = QOH::newArray();
  size_t count = 0;
  float at = 0;
  auto add = [&](float end, QOH f) {
    if (count > 0) bounds.push_back(at);
    functions.appendItem(f);
    count++;
    at = end;
  };
  const auto& stops = s.stops;
  if (stops.front().first > 0) add(stops.front().first, piece(stops.front().second, stops.front().second));
  for (size_t i = 0; i + 1 < stops.size(); ++i)
    if (stops[i + 1].first > stops[i].first) add(stops[i + 1].first, piece(stops[i].second, stops[i + 1].second));
  if (stops.back().first < 1 || count == 0) add(1, piece(stops.back().second, stops.back().second));
  if (count == 1) return functions.getArrayItem(0);
  QOH f = QOH::newDictionary();
  f.replaceKey("/FunctionType", QOH::newInteger(3));
  f.replaceKey("/Domain", numbers(std::array<float, 2>{0, 1}.data(), 2));
  f.replaceKey("/Functions", functions);
  f.replaceKey("/Bounds", numbers(bounds.data(), bounds.size()));
  QOH encode = QOH::newArray();
  for (size_t i = 0; i < count; ++i) {
    encode.appendItem(QOH::newInteger(0));
    encode.appendItem(QOH::newInteger(1));
  }
  f.replaceKey("/Encode", encode);
  return f;
}

// The number as a calculator function reads it: fixed notation, no exponent.
void put_number(std::string& out, float v) {
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(v));
  std::string text = buf;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  out += text;
  out += ' ';
}

// Leaves the colour of the piece between stops `i` and `i + 1` for the offset on the stack.
void put_piece(std::string& out, const Shading& s, size_t i, size_t channels) {
  const auto& [a, ca] = s.stops[i];
  const auto& [b, cb] = s.stops[i + 1];
  float width = b - a;
  put_number(out, a);
  out += "sub ";
  for (size_t c = 0; c < channels; ++c) {
    bool last = c + 1 == channels;
    if (!last) out += "dup ";
    put_number(out, width > 0 ? (cb[c] - ca[c]) / width : 0.0f);
    out += "mul ";
    put_number(out, ca[c]);
    out += "add ";
    if (!last) out += "exch ";
  }
}

// A binary search over the pieces `lo` to `hi` (indices into `pieces`), then the piece's blend.
void put_pieces(std::string& out, const Shading& s, const std::vector<size_t>& pieces, size_t lo, size_t hi,
                size_t channels) {
  if (lo == hi) return put_piece(out, s, pieces[lo], channels);
  size_t mid = (lo + hi + 1) / 2;
  out += "dup ";
  put_number(out, s.stops[pieces[mid]].first);
  out += "lt { ";
  put_pieces(out, s, pieces, lo, mid - 1, channels);
  out += "} { ";
  put_pieces(out, s, pieces, mid, hi, channels);
  out += "} ifelse ";
}

// The sweep's calculator function: the angle of (x, y) around the origin as a fraction of the
// turn, held within the stops, then the colour of the piece it falls in.
QOH sweep_function(Builder& builder, const Shading& s) {
  size_t channels = s.gray ? 1 : 3;
  std::vector<size_t> pieces;
  for (size_t i = 0; i + 1 < s.stops.size(); ++i)
    if (s.stops[i + 1].first > s.stops[i].first) pieces.push_back(i);
  // The tiny shift keeps the centre itself from asking for the angle of (0, 0).
  // Calculator functions have no min or max: the offset is held by two comparisons.
  std::string code = "{ exch 0.000001 add atan 360 div dup ";
  put_number(code, s.stops.front().first);
  code += "lt { pop ";
  put_number(code, s.stops.front().first);
  code += "} if dup ";
  put_number(code, s.stops.back().first);
  code += "gt { pop ";
  put_number(code, s.stops.back().first);
  code += "} if ";
  if (pieces.empty()) {
    code += "pop ";
    for (size_t c = 0; c < channels; ++c) put_number(code, s.stops.front().second[c]);
  } else {
    put_pieces(code, s, pieces, 0, pieces.size() - 1, channels);
  }
  code += "}";
  QOH f = builder.text_stream(std::move(code));
  QOH dict = f.getDict();
  dict.replaceKey("/FunctionType", QOH::newInteger(4));
  float r = s.coords[0];
  dict.replaceKey("/Domain", numbers(std::array<float, 4>{-r, r, -r, r}.data(), 4));
  std::vector<float> range;
  for (size_t c = 0; c < channels; ++c) range.insert(range.end(), {0.0f, 1.0f});
  dict.replaceKey("/Range", numbers(range.data(), range.size()));
  return f;
}

// qpdf's fixed identifier, which the writer stamps over.
constexpr std::string_view kPlaceholder = "<31415926535897932384626433832795>";

// The longest string of what is appended besides the structure (link annotations, destination
// names, outline titles), as written.
size_t longest_appended_string(const Input& input) {
  size_t longest = 0;
  for (const Page& page : input.pages)
    for (const Link& link : page.links) {
      longest = std::max({longest, link.uri.size(), link.named ? link.named->size() : 0});
      if (link.alt) longest = std::max(longest, text_string(*link.alt).getStringValue().size());
    }
  for (const Destination& d : input.dests) longest = std::max(longest, d.name.size());
  for (const OutlineItem& o : input.outline) longest = std::max(longest, text_string(o.title).getStringValue().size());
  return longest;
}

// Where the last trailer of `bytes` holds qpdf's placeholder: both strings of the pair, or the
// second alone after a first of the user's. Searched back from the end.
std::vector<size_t> placeholders_of(const std::vector<uint8_t>& bytes) {
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t second = all.rfind(kPlaceholder);
  if (second == std::string_view::npos) return {};
  size_t first = second == 0 ? std::string_view::npos : all.rfind(kPlaceholder, second - 1);
  // The pair is one array: at most a space or a line between the two strings.
  if (first == std::string_view::npos || second - first > kPlaceholder.size() + 4) return {second};
  return {first, second};
}

// The fold_hash of `bytes`, which an edit's export mostly finds as one of the last: what qpdf
// writes (the fonts and resources) comes out alike until a font's glyphs change, and comparing is
// cheaper than hashing. A few are kept: an edit that takes a new glyph away again finds the file
// before it.
std::array<uint64_t, 2> hash_like_last(std::string_view bytes) {
  // Images and embedded files make the part large: a copy of them is not kept.
  constexpr size_t kKept = size_t{4} << 20;
  if (bytes.size() > kKept) return fold_hash(bytes);
  using Part = std::pair<std::string, std::array<uint64_t, 2>>;
  static std::mutex mutex;
  static auto* kept = new Recent<Part, 3>;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (const Part* part = kept->find([&](const Part& part) { return part.first == bytes; })) return part->second;
  }
  std::array<uint64_t, 2> h = fold_hash(bytes);
  Part dropped;
  std::lock_guard<std::mutex> lock(mutex);
  dropped = kept->keep(Part(std::string(bytes), h));
  return h;
}

// Replaces the placeholders at `at` by the hash of the file as written. The parts of known hash (in
// file order), the content streams that are most of the file, stand in by their hashes: the hash
// of the hashes of the stretches between them and of themselves, so an edit hashes none of them.
// `elided`: `bytes` holds the file without its known parts.
void stamp_id(std::vector<uint8_t>& bytes, const std::vector<size_t>& at, const std::vector<KnownPart>& known,
              bool elided = false) {
  if (at.empty()) return;
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::array<uint64_t, 2> h;
  if (known.empty()) {
    h = fold_hash(all);
  } else {
    std::vector<uint64_t> words;
    words.reserve(4 * known.size() + 2);
    size_t from = 0;
    size_t skipped = 0;
    for (const KnownPart& part : known) {
      size_t offset = part.offset - skipped;
      std::string_view before = all.substr(from, offset - from);
      std::array<uint64_t, 2> gap = from == 0 ? hash_like_last(before) : fold_hash(before);
      words.insert(words.end(), {gap[0], gap[1], part.hash[0], part.hash[1]});
      from = elided ? offset : offset + part.size;
      if (elided) skipped += part.size;
    }
    std::array<uint64_t, 2> tail = fold_hash(all.substr(from));
    words.insert(words.end(), {tail[0], tail[1]});
    h = fold_hash(std::string_view(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint64_t)));
  }
  static const char digits[] = "0123456789abcdef";
  char hex[32];
  for (size_t i = 0; i < 32; ++i) hex[i] = digits[(h[i / 16] >> (60 - 4 * (i % 16))) & 15];
  for (size_t offset : at) std::memcpy(bytes.data() + offset + 1, hex, 32);
}

// The structure's plan, kept with shared records or made here. Untagged, the plan holds no
// element and only sizes what the appender reads per page.
struct Planned {
  StructPlan own;
  std::shared_ptr<const StructPlan> kept;
  const StructPlan& get() const { return kept ? *kept : own; }
};

std::optional<Output> plan_of(Input& input, bool appending, Planned& planned) {
  StructPlan& own = planned.own;
  std::shared_ptr<const StructPlan>& kept = planned.kept;
  std::vector<std::pair<uint32_t, uint32_t>> counts;
  // Only records that later files share keep their plan.
  bool shared = input.tagged && input.structure && input.structure->generation != 0;
  if (shared) {
    counts.reserve(input.pages.size());
    for (const Page& p : input.pages) counts.emplace_back(p.mcids, static_cast<uint32_t>(p.links.size()));
    std::lock_guard lock(input.structure->plan_mutex);
    if (input.structure->plan && input.structure->planned_pages == counts) kept = input.structure->plan;
  }
  if (!kept) {
    if (input.tagged || appending)
      if (auto error = plan_structure(input, own)) return *error;
    if (!input.tagged)
      for (std::vector<uint32_t>& owners : own.owners) owners.clear();
    if (shared) {
      own.generation = next_generation();
      kept = std::make_shared<const StructPlan>(std::move(own));
      std::lock_guard lock(input.structure->plan_mutex);
      input.structure->plan = kept;
      input.structure->planned_pages = std::move(counts);
    }
  }
  return std::nullopt;
}

// The destinations in name order; false when two share a name.
bool sort_dests(const Input& input, std::vector<const Destination*>& dests) {
  for (const auto& d : input.dests) dests.push_back(&d);
  std::stable_sort(dests.begin(), dests.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (size_t i = 1; i < dests.size(); ++i)
    if (dests[i]->name == dests[i - 1]->name) return false;
  return true;
}

// Appended: per page its content, its dictionary and its parent tree array, then the elements,
// the annotations and the outline's items.
size_t appended_objects(const Input& input, const StructPlan& plan) {
  size_t appended = 3 * input.pages.size() + plan.order.size() + input.outline.size();
  for (const Page& page : input.pages) appended += page.links.size();
  return appended;
}

// Room for the embedded files and the appended pages at once: they make most of a large file.
size_t expected_size(const Input& input, bool appending, const StructPlan& plan) {
  size_t expected = size_t{1} << 16;
  for (const File& file : input.files) expected += file.size;
  if (appending && input.file) {
    // What goes to the file as it is made is not held: the stretches between the streams are.
    expected += 256 * input.pages.size();
  } else if (appending) {
    for (const Page& page : input.pages)
      expected += (page.kept ? page.kept->size() : page.content.size()) + 256 + 64 * page.links.size();
    // The elements and the outline's items come last: without room for them the buffer would
    // double once the file is nearly whole, and keep twice its size.
    expected += 32 * plan.order.size() + 128 * input.outline.size();
  }
  return expected;
}

// The head of an appended file, what qpdf wrote, with what the update section and the checks read
// of it: an edit mostly writes it again as it was, until a font's glyphs change.
struct QpdfHead {
  std::array<uint64_t, 2> key{};
  std::vector<uint8_t> bytes;
  Written written;
  ArchivalScan scan;
  std::vector<size_t> placeholders;
};

// The last heads, latest first: an edit that takes a new glyph away again writes the head of two
// files ago.
using Head = std::shared_ptr<const QpdfHead>;
std::mutex head_mutex;
Recent<Head, 3>& last_heads() {
  static auto* heads = new Recent<Head, 3>;
  return *heads;
}

Head kept_head(const std::array<uint64_t, 2>& key) {
  std::lock_guard<std::mutex> lock(head_mutex);
  const Head* head = last_heads().find([&](const Head& head) { return head->key == key; });
  return head != nullptr ? *head : nullptr;
}

void keep_head(Head head) {
  // Like the identifier's copy: a large head is written again rather than held twice.
  if (head->bytes.size() > (size_t{4} << 20)) return;
  Head dropped;
  std::lock_guard<std::mutex> lock(head_mutex);
  dropped = last_heads().keep(std::move(head));
}

// The update section after the head in `out`, and the identifier over both; `placeholders` are
// those of the head.
void append_and_stamp(const Input& input, const StructPlan& plan, Appended&& appended, Output& out,
                      std::vector<size_t> placeholders) {
  std::vector<KnownPart> known;
  size_t appended_at = out.bytes.size();
  // The structure's streams are made on every thread at once; a file whose streams are not kept
  // is the process's only one, and what qpdf freed goes back before.
  if (!input.packed_stream) memo::return_freed_pages_now();
  FileOut file{out.bytes, input.file};
  if (std::optional<std::string> newer = append_structure(appended, input, plan, file, known)) {
    out = failure(Output::Failure::Internal);
    out.reason = std::move(*newer);
    return;
  }
  if (!placeholders.empty())
    for (size_t at : placeholders_of(out.bytes))
      if (at >= appended_at) placeholders.push_back(at);
  stamp_id(out.bytes, placeholders, known, file.sink != nullptr);
  if (!file.sink) return;
  file.finish(known, placeholders, kPlaceholder.size());
  out.bytes = std::vector<uint8_t>();
}

// An appended file whose head is the one kept.
Output write_from_head(Input& input, const QpdfHead& head) {
  Planned planned;
  if (auto error = plan_of(input, true, planned)) return *error;
  const StructPlan& plan = planned.get();
  std::vector<const Destination*> dests;
  if (!sort_dests(input, dests)) return failure(Output::Failure::DuplicateNamedDestination);
  Output out;
  if (input.pdfa != 11)
    out.archival = archival_limits(head.scan, longest_appended_string(input), appended_objects(input, plan));
  out.bytes.reserve(expected_size(input, true, plan) + head.bytes.size());
  out.bytes = head.bytes;
  append_and_stamp(input, plan, Appended{head.written, std::move(dests)}, out, head.placeholders);
  return out;
}

Output write(Input& input) {
  // Appending needs object streams (PDF 1.5) and a file that may hold binary streams. Appended,
  // the pages come after qpdf's part with their links, the structure, the destinations and the
  // outline, and qpdf holds no page.
  bool appending = input.compress && !input.pretty && !input.ascii_compatible && input.version >= 1;
  std::optional<std::array<uint64_t, 2>> head_key;
  if (appending) head_key = qpdf_head_key(input);
  if (head_key)
    if (std::shared_ptr<const QpdfHead> head = kept_head(*head_key)) return write_from_head(input, *head);

  QPDF pdf;
  pdf.emptyPDF();
  Builder builder(pdf, input);

  QOH resources = QOH::newDictionary();
  QOH fonts = QOH::newDictionary();
  for (size_t k = 0; k < input.fonts.size(); ++k) fonts.replaceKey("/F" + std::to_string(k), builder.font(input.fonts[k]));
  if (!input.fonts.empty()) resources.replaceKey("/Font", fonts);
  QOH spaces = QOH::newDictionary();
  if (input.gray) spaces.replaceKey("/Cg", builder.gray());
  if (input.srgb) spaces.replaceKey("/Crgb", builder.srgb());
  if (input.cmyk) spaces.replaceKey("/Ccmyk", builder.cmyk());
  for (size_t k = 0; k < input.separations.size(); ++k)
    spaces.replaceKey("/Cs" + std::to_string(k), builder.separation(input.separations[k]));
  if (!spaces.getKeys().empty()) resources.replaceKey("/ColorSpace", spaces);
  QOH states = QOH::newDictionary();
  {
    for (size_t k = 0; k < input.opacities.size(); ++k) {
      QOH gs = QOH::newDictionary();
      gs.replaceKey("/Type", QOH::newName("/ExtGState"));
      gs.replaceKey("/ca", real(input.opacities[k].first));
      gs.replaceKey("/CA", real(input.opacities[k].second));
      states.replaceKey("/Gs" + std::to_string(k), gs);
    }
  }
  std::vector<QOH> shadings;
  for (const Shading& s : input.shadings) {
    QOH sh = QOH::newDictionary();
    sh.replaceKey("/ShadingType", QOH::newInteger(s.type));
    sh.replaceKey("/ColorSpace", s.gray ? builder.gray() : builder.srgb());
    if (s.type == 1) {
      float r = s.coords[0];
      sh.replaceKey("/Domain", numbers(std::array<float, 4>{-r, r, -r, r}.data(), 4));
      sh.replaceKey("/Function", sweep_function(builder, s));
      shadings.push_back(pdf.makeIndirectObject(sh));
      continue;
    }
    sh.replaceKey("/Coords", numbers(s.coords.data(), s.type == 2 ? 4 : 6));
    sh.replaceKey("/Function", stop_function(s));
    QOH extend = QOH::newArray();
    extend.appendItem(QOH::newBool(s.extend));
    extend.appendItem(QOH::newBool(s.extend));
    sh.replaceKey("/Extend", extend);
    shadings.push_back(pdf.makeIndirectObject(sh));
  }
  if (!shadings.empty()) {
    QOH named = QOH::newDictionary();
    for (size_t k = 0; k < shadings.size(); ++k) named.replaceKey("/Sh" + std::to_string(k), shadings[k]);
    resources.replaceKey("/Shading", named);
  }
  QOH xobjects = QOH::newDictionary();
  for (size_t k = 0; k < input.images.size(); ++k)
    xobjects.replaceKey("/Im" + std::to_string(k), builder.image(input.images[k]));
  resources = pdf.makeIndirectObject(resources);
  // Forms share the pages' resources, their own entries included: a form may place another.
  for (size_t k = 0; k < input.forms.size(); ++k) {
    Form& f = input.forms[k];
    if (input.version == 0)
      if (auto limit = content_limit(f.content)) return limit_error(*limit);
    QOH form = builder.text_stream(std::move(f.content), f.deflated);
    QOH dict = form.getDict();
    dict.replaceKey("/Type", QOH::newName("/XObject"));
    dict.replaceKey("/Subtype", QOH::newName("/Form"));
    dict.replaceKey("/BBox", rect(f.bbox[0], f.bbox[1], f.bbox[2], f.bbox[3]));
    dict.replaceKey("/Resources", resources);
    if (f.group) {
      QOH group = QOH::newDictionary();
      group.replaceKey("/Type", QOH::newName("/Group"));
      group.replaceKey("/S", QOH::newName("/Transparency"));
      dict.replaceKey("/Group", group);
    }
    xobjects.replaceKey("/Fm" + std::to_string(k), form);
  }
  // Pages of embedded PDFs; their documents stay open until the file is written.
  EmbeddedForms embedded = embed_pages(pdf, input);
  if (embedded.failure) return *embedded.failure;
  for (size_t k = 0; k < embedded.forms.size(); ++k) xobjects.replaceKey("/Pd" + std::to_string(k), embedded.forms[k]);
  if (!xobjects.getKeys().empty()) resources.replaceKey("/XObject", xobjects);
  QOH patterns = QOH::newDictionary();
  for (size_t k = 0; k < input.patterns.size(); ++k) {
    Pattern& p = input.patterns[k];
    QOH pattern;
    QOH dict;
    if (p.tiling) {
      if (input.version == 0)
        if (auto limit = content_limit(p.content)) return limit_error(*limit);
      pattern = builder.text_stream(std::move(p.content), p.deflated);
      dict = pattern.getDict();
      dict.replaceKey("/PatternType", QOH::newInteger(1));
      dict.replaceKey("/PaintType", QOH::newInteger(1));
      dict.replaceKey("/TilingType", QOH::newInteger(1));
      dict.replaceKey("/BBox", rect(p.bbox[0], p.bbox[1], p.bbox[2], p.bbox[3]));
      dict.replaceKey("/XStep", real(p.xstep));
      dict.replaceKey("/YStep", real(p.ystep));
      dict.replaceKey("/Resources", resources);
    } else {
      if (p.shading >= shadings.size()) return failure(Output::Failure::Internal);
      dict = QOH::newDictionary();
      dict.replaceKey("/PatternType", QOH::newInteger(2));
      dict.replaceKey("/Shading", shadings[p.shading]);
      pattern = pdf.makeIndirectObject(dict);
      dict = pattern;
    }
    dict.replaceKey("/Type", QOH::newName("/Pattern"));
    dict.replaceKey("/Matrix", numbers(p.matrix.data(), 6));
    patterns.replaceKey("/Pt" + std::to_string(k), pattern);
  }
  if (!patterns.getKeys().empty()) resources.replaceKey("/Pattern", patterns);
  for (size_t k = 0; k < input.soft_masks.size(); ++k) {
    const SoftMask& m = input.soft_masks[k];
    QOH form = xobjects.getKey("/Fm" + std::to_string(m.form));
    if (form.isNull()) return failure(Output::Failure::Internal);
    QOH mask = QOH::newDictionary();
    mask.replaceKey("/Type", QOH::newName("/Mask"));
    mask.replaceKey("/S", QOH::newName(m.luminosity ? "/Luminosity" : "/Alpha"));
    mask.replaceKey("/G", form);
    QOH gs = QOH::newDictionary();
    gs.replaceKey("/Type", QOH::newName("/ExtGState"));
    gs.replaceKey("/SMask", mask);
    states.replaceKey("/Sm" + std::to_string(k), gs);
  }
  if (!states.getKeys().empty()) resources.replaceKey("/ExtGState", states);

  // The structure is planned first: the tagged annotations name their keys in the parent tree.
  Planned planned;
  if (auto error = plan_of(input, appending, planned)) return *error;
  const StructPlan& plan = planned.get();

  std::vector<QOH> pages;
  bool labels = false;
  for (Page& s : input.pages) {
    labels = labels || s.label.has_value();
    if (appending) continue;
    QOH page = QOH::newDictionary();
    page.replaceKey("/Type", QOH::newName("/Page"));
    page.replaceKey("/MediaBox", rect(0, 0, s.width, s.height));
    if (s.trim_box) {
      const auto& t = *s.trim_box;
      page.replaceKey("/TrimBox", rect(t[0], s.height - t[3], t[2], s.height - t[1]));
    }
    page.replaceKey("/Resources", resources);
    if (input.version == 0)
      if (auto limit = content_limit(s.content)) return limit_error(*limit);
    page.replaceKey("/Contents", builder.text_stream(s.kept ? std::string(*s.kept) : std::move(s.content), s.deflated));
    page = pdf.makeIndirectObject(page);
    pdf.addPage(page, false);
    pages.push_back(page);
  }

  // Link annotations, once every page exists to point at. Appended, they come with the pages.
  QOH border = QOH::newArray();
  for (int i = 0; i < 3; ++i) border.appendItem(QOH::newInteger(0));
  std::vector<std::vector<QOH>> annot_handles(input.pages.size());
  for (size_t i = 0; i < input.pages.size() && !appending; ++i) {
    const Page& record = input.pages[i];
    annot_handles[i].resize(record.links.size());
    if (record.links.empty()) continue;
    float height = record.height;
    QOH annots = QOH::newArray();
    for (size_t k = 0; k < record.links.size(); ++k) {
      const Link& link = record.links[k];
      QOH annot = QOH::newDictionary();
      annot.replaceKey("/Type", QOH::newName("/Annot"));
      annot.replaceKey("/Subtype", QOH::newName("/Link"));
      std::array<float, 4> r = link.rect;
      if (!link.quads.empty()) {
        // The rectangle covers every quadrilateral; each is written upwards, in the page's space.
        r = {link.quads[0][0], link.quads[0][1], link.quads[0][0], link.quads[0][1]};
        QOH points = QOH::newArray();
        for (const auto& quad : link.quads)
          for (size_t c = 0; c < 8; c += 2) {
            r = {std::min(r[0], quad[c]), std::min(r[1], quad[c + 1]), std::max(r[2], quad[c]),
                 std::max(r[3], quad[c + 1])};
            points.appendItem(real(quad[c]));
            points.appendItem(real(height - quad[c + 1]));
          }
        if (allows(input.version, input.pdfa, "QuadPoints")) annot.replaceKey("/QuadPoints", points);
      }
      annot.replaceKey("/Rect", rect(r[0], height - r[3], r[2], height - r[1]));
      annot.replaceKey("/Border", border);
      annot.replaceKey("/F", QOH::newInteger(4));
      if (link.alt) annot.replaceKey("/Contents", text_string(*link.alt));
      if (input.tagged && plan.annot_keys[i][k] != kUnreached)
        annot.replaceKey("/StructParent", QOH::newInteger(plan.annot_keys[i][k]));
      switch (link.kind) {
        case Link::Kind::Uri: {
          QOH action = QOH::newDictionary();
          action.replaceKey("/Type", QOH::newName("/Action"));
          action.replaceKey("/S", QOH::newName("/URI"));
          action.replaceKey("/URI", QOH::newString(link.uri));
          annot.replaceKey("/A", action);
          break;
        }
        case Link::Kind::Xyz: {
          QOH dest = xyz(pages, input, link.at);
          if (!dest.isInitialized()) continue;
          annot.replaceKey("/Dest", dest);
          break;
        }
        case Link::Kind::Named:
          if (!link.named) continue;
          annot.replaceKey("/Dest", QOH::newString(*link.named));
          break;
      }
      annot_handles[i][k] = pdf.makeIndirectObject(annot);
      annots.appendItem(annot_handles[i][k]);
    }
    pages[i].replaceKey("/Annots", annots);
    // Tagged readers move through annotations in structure order.
    if (input.tagged && allows(input.version, input.pdfa, "Tabs")) pages[i].replaceKey("/Tabs", QOH::newName("/S"));
  }

  QOH stand_in;
  if (appending) {
    stand_in = prepare_appended_structure(pdf, resources, input.tagged);
  } else if (input.tagged) {
    write_structure(pdf, pages, annot_handles, input, plan);
  }

  QOH root = pdf.getRoot();
  if (labels) {
    QOH nums = QOH::newArray();
    size_t first = 0;
    for (size_t i = 0; i < input.pages.size(); ++i) {
      if (i > 0 && label_continues(input.pages[first].label, input.pages[i].label, i - first)) continue;
      first = i;
      nums.appendItem(QOH::newInteger(static_cast<long long>(i)));
      nums.appendItem(label_dict(input.pages[i].label));
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Nums", nums);
    root.replaceKey("/PageLabels", tree);
  }

  std::vector<const Destination*> dests;
  QOH dests_stand_in;
  if (!sort_dests(input, dests)) return failure(Output::Failure::DuplicateNamedDestination);
  // Appended, the tree of named destinations comes with the structure: a stand-in here.
  if (!dests.empty() && appending) {
    dests_stand_in = pdf.makeIndirectObject(QOH::newDictionary());
    QOH name_dict = QOH::newDictionary();
    name_dict.replaceKey("/Dests", dests_stand_in);
    root.replaceKey("/Names", name_dict);
  } else if (!dests.empty()) {
    QOH names = QOH::newArray();
    for (size_t i = 0; i < dests.size(); ++i) {
      QOH target = xyz(pages, input, dests[i]->at);
      if (!target.isInitialized()) continue;
      names.appendItem(QOH::newString(dests[i]->name));
      names.appendItem(target);
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Names", names);
    QOH name_dict = QOH::newDictionary();
    name_dict.replaceKey("/Dests", pdf.makeIndirectObject(tree));
    root.replaceKey("/Names", name_dict);
  }

  // The outline: items come parents first, so one pass links siblings and a backward pass counts
  // descendants, without recursion however deep the headings nest.
  const std::vector<OutlineItem>& outline = input.outline;
  // Appended, the items come with the structure and their root here is a stand-in.
  QOH outline_stand_in;
  if (!outline.empty() && appending) {
    outline_stand_in = pdf.makeIndirectObject(QOH::parse("<< /Type /Outlines >>"));
    root.replaceKey("/Outlines", outline_stand_in);
  } else if (!outline.empty()) {
    QOH root_item = pdf.makeIndirectObject(QOH::parse("<< /Type /Outlines >>"));
    std::vector<QOH> items;
    items.reserve(outline.size());
    std::vector<QOH> last_child(outline.size() + 1);  // the root's at the end
    std::vector<QOH> first_child(outline.size() + 1);
    for (size_t i = 0; i < outline.size(); ++i) {
      const OutlineItem& o = outline[i];
      size_t parent = o.parent && *o.parent < i ? *o.parent : outline.size();
      QOH item = QOH::newDictionary();
      item.replaceKey("/Title", text_string(o.title));
      item.replaceKey("/Parent", parent == outline.size() ? root_item : items[parent]);
      if (QOH dest = xyz(pages, input, o.at); dest.isInitialized()) item.replaceKey("/Dest", dest);
      item = pdf.makeIndirectObject(item);
      if (last_child[parent].isInitialized()) {
        last_child[parent].replaceKey("/Next", item);
        item.replaceKey("/Prev", last_child[parent]);
      } else {
        first_child[parent] = item;
      }
      last_child[parent] = item;
      items.push_back(item);
    }
    std::vector<long long> descendants(outline.size() + 1, 0);
    for (size_t i = outline.size(); i-- > 0;) {
      const OutlineItem& o = outline[i];
      size_t parent = o.parent && *o.parent < i ? *o.parent : outline.size();
      descendants[parent] += 1 + descendants[i];
    }
    for (size_t i = 0; i <= outline.size(); ++i) {
      QOH item = i == outline.size() ? root_item : items[i];
      if (!first_child[i].isInitialized()) continue;
      item.replaceKey("/First", first_child[i]);
      item.replaceKey("/Last", last_child[i]);
      item.replaceKey("/Count", QOH::newInteger(descendants[i]));
    }
    root.replaceKey("/Outlines", root_item);
  }

  const Input& meta = input;
  QOH info = QOH::newDictionary();
  if (meta.title) info.replaceKey("/Title", text_string(*meta.title));
  if (!meta.authors.empty()) info.replaceKey("/Author", text_string(join_items(meta.authors)));
  if (meta.description) info.replaceKey("/Subject", text_string(*meta.description));
  if (!meta.keywords.empty()) info.replaceKey("/Keywords", text_string(join_items(meta.keywords)));
  if (meta.creator) info.replaceKey("/Creator", text_string(*meta.creator));
  if (meta.creation_date) info.replaceKey("/CreationDate", QOH::newString(*meta.creation_date));
  if (!info.getKeys().empty()) pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
  if (meta.language) root.replaceKey("/Lang", text_string(*meta.language));
  if (meta.right_to_left) root.replaceKey("/ViewerPreferences", QOH::parse("<< /Direction /R2L >>"));
  QOH xmp = builder.text_stream(std::move(input.xmp));
  xmp.getDict().replaceKey("/Type", QOH::newName("/Metadata"));
  xmp.getDict().replaceKey("/Subtype", QOH::newName("/XML"));
  root.replaceKey("/Metadata", xmp);
  declare_profiles(pdf, builder, input, root);
  embed_files(pdf, builder, input, root);

  // The writer leaves out what the version lacks; this is the check that nothing slipped past.
  if (std::optional<NewerName> newer = newer_object_name(pdf, input.version, input.pdfa, embedded.forms)) {
    Output out = failure(Output::Failure::Internal);
    out.reason = describe(*newer);
    return out;
  }

  std::vector<uint8_t> archival;
  ArchivalScan scan;
  if (input.pdfa != 11) {
    scan = scan_archival(pdf);
    archival = archival_limits(scan, appending ? longest_appended_string(input) : 0,
                               appending ? appended_objects(input, plan) : 0);
  }
  if (input.version == 0) {
    for (QOH& object : pdf.getAllObjects())
      if (auto limit = object_limit(object)) {
        Output out = limit_error(*limit);
        out.archival = std::move(archival);
        return out;
      }
  }

  if (input.document_id) {
    QOH id = QOH::newArray();
    id.appendItem(QOH::newString(*input.document_id));
    id.appendItem(QOH::newString(*input.document_id));
    pdf.getTrailer().replaceKey("/ID", id);
  }

  use_fast_flate();
  Output out;
  out.archival = std::move(archival);
  out.bytes.reserve(expected_size(input, appending, plan));
  WriterOutput sink(out.bytes);
  QPDFWriter writer(pdf);
  writer.setOutputPipeline(&sink);
  // qpdf's deterministic identifier is an MD5 of what qpdf wrote. Appended, and without an
  // identifier of the user's, the second string (both without one) is the writer's fast hash of the
  // whole file written with qpdf's fixed placeholder: most of the file is not qpdf's.
  bool stamped = appending || !input.document_id;
  if (stamped)
    writer.setStaticID(true);
  else
    writer.setDeterministicID(true);
  writer.forcePDFVersion(version_text(input.version));
  if (input.pretty) {
    writer.setQDFMode(true);
    writer.setDecodeLevel(qpdf_dl_none);
  } else if (input.compress) {
    writer.setCompressStreams(true);
    writer.setObjectStreamMode(qpdf_o_generate);
  } else {
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
  }
  writer.write();
  // The identifier covers the appended part too, whose trailer copies qpdf's placeholder: the
  // pages' drawing is there.
  std::vector<size_t> placeholders;
  if (stamped) placeholders = placeholders_of(out.bytes);
  if (!appending) {
    stamp_id(out.bytes, placeholders, {});
    return out;
  }
  Written written = written_numbers(pdf, writer, stand_in, resources, dests_stand_in, outline_stand_in);
  if (head_key) {
    auto head = std::make_shared<QpdfHead>();
    head->key = *head_key;
    head->bytes = out.bytes;
    head->written = written;
    head->scan = scan;
    head->placeholders = placeholders;
    keep_head(std::move(head));
  }
  append_and_stamp(input, plan, Appended{written, std::move(dests)}, out, std::move(placeholders));
  return out;
}

}  // namespace

const StructureRecords& Input::tags() const {
  static const StructureRecords* none = new StructureRecords;
  return structure ? *structure : *none;
}

Output serialise(Input& input) {
  try {
    Output out = write(input);
    // What qpdf wrote whole goes to the sink at once.
    if (input.file && out.failure == Output::Failure::None && !out.bytes.empty()) {
      input.file->write_at(0, out.bytes.data(), out.bytes.size());
      out.bytes = std::vector<uint8_t>();
    }
    return out;
  } catch (const std::exception& e) {
    Output out = failure(Output::Failure::Internal);
    out.reason = e.what();
    return out;
  } catch (...) {
    Output out = failure(Output::Failure::Internal);
    out.reason = "unknown failure";
    return out;
  }
}

}  // namespace runel::pdf_writer::serial
