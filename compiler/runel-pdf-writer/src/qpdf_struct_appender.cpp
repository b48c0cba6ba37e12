#include "qpdf_struct_appender.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qpdf_compress.h"
#include "versions.h"
#include "runel/utils/recent.h"

namespace runel::pdf_writer::serial {

namespace {

// The last files' cross-reference stream data by the key of their rows, latest first. An edit
// that adds a glyph and the next that takes it away again write the same offsets as two files ago.
using Xref = std::pair<std::array<uint64_t, 2>, std::string>;
std::mutex xref_mutex;
auto* kept_xrefs = new Recent<Xref, 3>;

bool kept_xref(const std::array<uint64_t, 2>& key, std::string& data) {
  std::lock_guard<std::mutex> lock(xref_mutex);
  const Xref* xref = kept_xrefs->find([&](const Xref& xref) { return xref.first == key; });
  if (xref == nullptr) return false;
  data = xref->second;
  return true;
}

void keep_xref(const std::array<uint64_t, 2>& key, const std::string& data) {
  Xref dropped;
  std::lock_guard<std::mutex> lock(xref_mutex);
  dropped = kept_xrefs->keep(Xref(key, data));
}

// One update section: the new objects numbered after qpdf's, packed into object streams.
class StructAppender {
 public:
  StructAppender(const Input& input, const StructPlan& plan, const Appended& appended)
      : m_input(input), m_tags(input.tags()), m_plan(plan), m_appended(appended) {}

  // The refusal when a name the file's version lacks got into the objects.
  std::optional<std::string> append(FileOut& file, std::vector<KnownPart>& known) {
    std::vector<uint8_t>& out = file.bytes;
    const Written& written = m_appended.written;
    uint32_t next = written.next;
    m_root_number = written.root;
    m_pages_root = written.pages;
    m_resources = written.resources;
    size_t page_count = m_input.pages.size();
    auto bytes = [](const Page& page) -> std::string_view { return page.kept ? *page.kept : page.content; };
    static constexpr std::string_view kStreamEnd = "\nendstream\nendobj\n";

    size_t previous = previous_xref(out);
    std::string id = trailer_id(out, previous);
    if (out.empty() || out.back() != '\n') out.push_back('\n');
    const size_t contents_start = file.offset();
    // Room for the content streams, made on the pool while this thread numbers the objects:
    // growing the file fills a megabyte with zeros, which the copy below overwrites. Until
    // `sizing` is waited for, nothing here touches `out`.
    tbb::task_group sizing;
    if (!file.sink) {
      // A stream's head is at most two numbers and its words.
      constexpr size_t kHeadRoom = 96;
      size_t room = 0;
      for (const Page& page : m_input.pages) room += bytes(page).size() + kHeadRoom + kStreamEnd.size() + kContentAlign;
      sizing.run([&out, size = out.size() + room] { out.resize(size); });
    }
    // The content streams come first: their numbers stay while qpdf's part keeps its size, so an
    // edit that adds an element leaves the pages' objects as they were.
    uint32_t first = next;
    for (size_t p = 0; p < page_count; ++p) m_contents.push_back(next++);
    for (size_t p = 0; p < page_count; ++p) m_pages.push_back(next++);
    m_numbers.assign(m_tags.nodes.size(), 0);
    for (uint32_t i : m_plan.order) m_numbers[i] = next++;
    m_arrays.assign(page_count, 0);
    for (size_t p = 0; p < page_count; ++p)
      if (!m_plan.owners[p].empty()) m_arrays[p] = next++;
    // The annotations after them; 0 for one that was left out.
    m_annots.resize(page_count);
    for (size_t p = 0; p < page_count; ++p)
      for (const Link& link : m_input.pages[p].links) m_annots[p].push_back(written_link(link) ? next++ : 0);

    // The outline's items after them, and its root, parent and siblings of each.
    const std::vector<OutlineItem>& outline = m_input.outline;
    if (written.outline) {
      size_t n = outline.size();
      m_outline.assign(n + 1, 0);
      m_outline[n] = written.outline;
      m_outline_parent.assign(n, n);
      m_prev.assign(n, 0);
      m_next.assign(n, 0);
      m_first.assign(n + 1, 0);
      m_last.assign(n + 1, 0);
      m_descendants.assign(n + 1, 0);
      for (size_t i = 0; i < n; ++i) {
        m_outline[i] = next++;
        size_t parent = outline[i].parent && *outline[i].parent < i ? *outline[i].parent : n;
        m_outline_parent[i] = parent;
        if (m_last[parent]) {
          m_next[m_last[parent] - 1] = m_outline[i];
          m_prev[i] = m_outline[m_last[parent] - 1];
        } else {
          m_first[parent] = static_cast<uint32_t>(i + 1);
        }
        m_last[parent] = static_cast<uint32_t>(i + 1);
      }
      for (size_t i = n; i-- > 0;) m_descendants[m_outline_parent[i]] += 1 + m_descendants[i];
    }

    // The objects replaced, in number order: the page tree, the structure tree's root, the tree of
    // named destinations and the outline's root.
    std::vector<std::pair<uint32_t, Job::Kind>> replaced{{m_pages_root, Job::Kind::PagesRoot}};
    if (written.root) replaced.emplace_back(m_root_number, Job::Kind::Root);
    if (written.dests) replaced.emplace_back(written.dests, Job::Kind::Dests);
    if (written.outline) replaced.emplace_back(m_outline.back(), Job::Kind::OutlineRoot);
    std::sort(replaced.begin(), replaced.end());

    // The objects in number order: the replaced ones, the pages, the elements, the parent tree's
    // arrays, the annotations and the outline's items. Each is made from its index as it is read:
    // a list of them all was megabytes, held while the pool wrote the streams.
    std::vector<uint32_t> array_pages;
    std::vector<std::pair<uint32_t, uint32_t>> annotated;
    for (size_t p = 0; p < page_count; ++p)
      if (m_arrays[p]) array_pages.push_back(static_cast<uint32_t>(p));
    for (size_t p = 0; p < page_count; ++p)
      for (size_t k = 0; k < m_annots[p].size(); ++k)
        if (m_annots[p][k]) annotated.emplace_back(static_cast<uint32_t>(p), static_cast<uint32_t>(k));
    const size_t element_count = m_plan.order.size();
    const size_t outline_items = written.outline ? outline.size() : 0;
    const size_t job_count =
        replaced.size() + page_count + element_count + array_pages.size() + annotated.size() + outline_items;
    auto job = [&](size_t j) -> Job {
      if (j < replaced.size()) return Job{replaced[j].first, replaced[j].second, 0, 0};
      j -= replaced.size();
      if (j < page_count) return Job{m_pages[j], Job::Kind::Page, static_cast<uint32_t>(j), 0};
      j -= page_count;
      if (j < element_count) {
        uint32_t i = m_plan.order[j];
        return Job{m_numbers[i], Job::Kind::Element, i, 0};
      }
      j -= element_count;
      if (j < array_pages.size()) return Job{m_arrays[array_pages[j]], Job::Kind::ParentArray, array_pages[j], 0};
      j -= array_pages.size();
      if (j < annotated.size()) {
        auto [p, k] = annotated[j];
        return Job{m_annots[p][k], Job::Kind::Annotation, p, k};
      }
      j -= annotated.size();
      return Job{m_outline[j], Job::Kind::OutlineItem, static_cast<uint32_t>(j), 0};
    };

    // Objects go into streams of a thousand: each stream costs a compressor of its own. A stream
    // is kept by what its objects are made of, so an edit formats and compresses again only the
    // streams whose objects changed; those are made on the pool, each from its own objects alone.
    size_t streams = (job_count + kStreamObjects - 1) / kStreamObjects;
    auto make = [&](size_t k) {
      size_t first_job = k * kStreamObjects, last_job = std::min(job_count, first_job + kStreamObjects);
      std::string offsets, body, text;
      for (size_t j = first_job; j < last_job; ++j) {
        Job made = job(j);
        integer(offsets, made.number);
        offsets.push_back(' ');
        integer(offsets, body.size());
        offsets.push_back(' ');
        format(made, text);
        body += text;
        body.push_back('\n');
        text.clear();
      }
      PackedStream out{offsets.size(), deflate_kept(offsets + body), {}, {}};
      out.hash = fold_hash(out.data);
      if (auto newer = newer_name_in(body, m_input.version, m_input.pdfa)) out.newer = pdf_writer::describe(*newer);
      return out;
    };
    // Each stream is described, and made when it misses, on the pool: an unchanged document still
    // reads every element to find that it is unchanged. That goes on while this thread lays out and
    // copies the content streams, which need nothing of it.
    std::vector<std::shared_ptr<const PackedStream>> packed(streams);
    std::vector<uint32_t> shared = shared_words();
    auto describe_stream = [&](size_t k) {
      if (!m_input.packed_stream) {
        packed[k] = std::make_shared<const PackedStream>(make(k));
        return;
      }
      size_t first_job = k * kStreamObjects, last_job = std::min(job_count, first_job + kStreamObjects);
      auto described = [&] {
        std::vector<uint32_t> description;
        // Room for what most elements take, so the words are not moved as they grow.
        description.reserve(24 * (last_job - first_job));
        std::string scratch;
        for (size_t j = first_job; j < last_job; ++j) describe(job(j), description, scratch);
        std::array<uint64_t, 2> key =
            fold_hash(std::string_view(reinterpret_cast<const char*>(description.data()), description.size() * 4));
        return m_input.packed_stream(versioned(key), [&] { return make(k); });
      };
      if (shared.empty()) {
        packed[k] = described();
        return;
      }
      // Records and a plan kept from an earlier file describe their elements, parent arrays and
      // root by what they are (most of the words): the stream is found by that, else by its whole
      // description.
      std::vector<uint32_t> summary = shared;
      summary.reserve(shared.size() + 3 * (last_job - first_job));
      std::string scratch;
      // A parent array holds the numbers of its page's owners, which the plan decides; the root
      // those of the arrays, top elements, annotations' owners and element IDs.
      auto summarised = [&](size_t j) {
        Job::Kind kind = job(j).kind;
        return kind == Job::Kind::Element || kind == Job::Kind::ParentArray || kind == Job::Kind::Root;
      };
      for (size_t j = first_job; j < last_job;) {
        if (!summarised(j)) {
          describe(job(j), summary, scratch);
          ++j;
          continue;
        }
        // Runs of them, thousands of elements, written through a pointer into room made once.
        size_t end = j + 1;
        while (end < last_job && summarised(end)) ++end;
        size_t at = summary.size();
        summary.resize(at + 3 * (end - j));
        uint32_t* w = summary.data() + at;
        for (; j < end; ++j) {
          Job made = job(j);
          *w++ = made.number;
          *w++ = static_cast<uint32_t>(made.kind);
          *w++ = made.a;
        }
      }
      std::array<uint64_t, 2> key =
          fold_hash(std::string_view(reinterpret_cast<const char*>(summary.data()), summary.size() * 4));
      packed[k] = m_input.packed_stream(versioned(key), [&] { return *described(); });
    };
    tbb::task_group describing;
    describing.run([&] { tbb::parallel_for(size_t{0}, streams, describe_stream); });

    // The content streams as they were compressed, copied once more only into the file. Where each
    // goes follows from the sizes alone, so the pages are copied side by side: an edit's streams
    // were last read an export ago, and one thread copying them waits on memory for most of it.
    // The streams' heads in one text, page `p`'s from head_at[p] on: a string each was most of
    // this loop.
    std::string head_text;
    head_text.reserve(64 * page_count);
    std::vector<size_t> head_at(page_count + 1);
    std::vector<size_t> content_offsets(page_count);
    size_t end = contents_start;
    for (size_t p = 0; p < page_count; ++p) {
      const Page& page = m_input.pages[p];
      std::string_view content = bytes(page);
      head_at[p] = head_text.size();
      integer(head_text, m_contents[p]);
      head_text.append(" 0 obj\n<< /Length ");
      integer(head_text, content.size());
      if (page.deflated) head_text.append(" /Filter /FlateDecode");
      head_text.append(" >>\nstream\n");
      content_offsets[p] = end;
      end += head_text.size() - head_at[p];
      if (!file.sink) known.push_back(KnownPart{end, content.size(), page.kept ? page.kept_hash : fold_hash(content)});
      end += content.size() + kStreamEnd.size();
      // Each stream ends on a multiple of kContentAlign: an edit that changes a page's stream by a few
      // bytes mostly leaves every offset after it, and the cross-reference stream found as it was.
      end += (kContentAlign - (end - contents_start) % kContentAlign) % kContentAlign;
    }
    head_at[page_count] = head_text.size();
    auto head = [&](size_t p) { return std::string_view(head_text).substr(head_at[p], head_at[p + 1] - head_at[p]); };
    // The padding after a stream: spaces, then a line feed.
    auto pad = [](uint8_t* from, uint8_t* stop) {
      if (from >= stop) return;
      std::fill(from, stop - 1, uint8_t{' '});
      stop[-1] = '\n';
    };
    if (file.sink) {
      // Written in file order on this thread, while the pool describes the objects: the sink takes
      // each stream as it is, and nothing holds the file whole.
      for (size_t p = 0; p < page_count; ++p) {
        const Page& page = m_input.pages[p];
        std::string_view content = bytes(page);
        put(out, head(p));
        file.add_known(content, page.kept ? page.kept_hash : fold_hash(content), known);
        put(out, kStreamEnd);
        size_t stop = p + 1 < page_count ? content_offsets[p + 1] : end;
        size_t at = out.size();
        out.resize(at + (stop - file.offset()));
        pad(out.data() + at, out.data() + out.size());
      }
    } else {
      sizing.wait();
      tbb::parallel_for(size_t{0}, page_count, [&](size_t p) {
        std::string_view content = bytes(m_input.pages[p]);
        uint8_t* w = out.data() + content_offsets[p];
        uint8_t* const stop = p + 1 < page_count ? out.data() + content_offsets[p + 1] : out.data() + end;
        std::string_view h = head(p);
        w = std::copy(h.begin(), h.end(), w);
        w = std::copy(content.begin(), content.end(), w);
        w = std::copy(kStreamEnd.begin(), kStreamEnd.end(), w);
        pad(w, stop);
      });
      out.resize(end);
    }
    describing.wait();
    for (const auto& s : packed)
      if (!s->newer.empty()) return s->newer;
    // The object streams take the numbers after the objects they hold; the cross-reference
    // stream the last one.
    uint32_t stream_number = next;
    std::vector<size_t> stream_offsets;
    for (size_t k = 0; k < packed.size(); ++k) {
      const PackedStream& s = *packed[k];
      size_t count = std::min(job_count - k * kStreamObjects, kStreamObjects);
      stream_offsets.push_back(file.offset());
      put(out, std::to_string(stream_number++) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(count) +
                   " /First " + std::to_string(s.first) + " /Filter /FlateDecode /Length " +
                   std::to_string(s.data.size()) + " >>\nstream\n");
      file.add_known(s.data, s.hash, known);
      put(out, "\nendstream\nendobj\n");
    }
    uint32_t xref_number = stream_number;
    size_t xref_offset = file.offset();

    // The rows are a function of these: an edit mostly moves no offset (the content streams are
    // padded), and building and hashing thousands of rows again cost more than the rest of it.
    std::vector<uint64_t> words{next, replaced.size(), job_count, xref_offset, m_input.deflate ? 1u : 0u,
                                content_offsets.size()};
    words.insert(words.end(), content_offsets.begin(), content_offsets.end());
    words.insert(words.end(), stream_offsets.begin(), stream_offsets.end());
    std::array<uint64_t, 2> key =
        fold_hash(std::string_view(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint64_t)));
    std::string data;
    if (!kept_xref(key, data)) {
      // Entries of the replaced objects, then of every number from the first new one on, each row
      // as its difference from the one above (the PNG Up predictor): most entries name the next
      // index of an object stream, so the rows are nearly all alike and compress to a fraction.
      constexpr size_t kRow = 7;
      size_t rows = job_count + content_offsets.size() + stream_offsets.size() + 1;
      std::string predicted(rows * (kRow + 1), '\0');
      std::array<uint8_t, kRow> above{};
      char* row = predicted.data();
      auto entry = [&](uint8_t type, uint64_t field, uint32_t index) {
        std::array<uint8_t, kRow> e{type,
                                    static_cast<uint8_t>(field >> 24),
                                    static_cast<uint8_t>(field >> 16),
                                    static_cast<uint8_t>(field >> 8),
                                    static_cast<uint8_t>(field),
                                    static_cast<uint8_t>(index >> 8),
                                    static_cast<uint8_t>(index)};
        *row++ = 2;
        for (size_t i = 0; i < kRow; ++i) *row++ = static_cast<char>(static_cast<uint8_t>(e[i] - above[i]));
        above = e;
      };
      // An object's place: the replaced ones first, then the new ones in number order, a thousand
      // to a stream.
      auto placed = [&](size_t k) { entry(2, next + k / kStreamObjects, static_cast<uint32_t>(k % kStreamObjects)); };
      for (size_t k = 0; k < replaced.size(); ++k) placed(k);
      for (size_t offset : content_offsets) entry(1, offset, 0);
      for (size_t k = replaced.size(); k < job_count; ++k) placed(k);
      for (size_t offset : stream_offsets) entry(1, offset, 0);
      entry(1, xref_offset, 0);
      data = deflate_kept(predicted);
      keep_xref(key, data);
    }
    // One subsection per run of consecutive replaced numbers.
    std::string index;
    for (size_t k = 0; k < replaced.size();) {
      size_t run = 1;
      while (k + run < replaced.size() && replaced[k + run].first == replaced[k].first + run) ++run;
      integer(index, replaced[k].first);
      index.push_back(' ');
      integer(index, run);
      index.push_back(' ');
      k += run;
    }
    integer(index, first);
    index.push_back(' ');
    integer(index, xref_number + 1 - first);
    std::string dict = std::to_string(xref_number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref_number + 1) +
                       " /W [1 4 2] /Index [" + index + "] /Root " + std::to_string(written.catalog) + " 0 R";
    if (written.info) dict += " /Info " + std::to_string(written.info) + " 0 R";
    if (!id.empty()) dict += " /ID " + id;
    dict += " /Prev " + std::to_string(previous) + " /Filter /FlateDecode /DecodeParms << /Columns 7 /Predictor 12 >>" +
            " /Length " + std::to_string(data.size()) + " >>\nstream\n";
    put(out, dict);
    put(out, data);
    put(out, "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n");
    return std::nullopt;
  }

 private:
  // One object of the update section: its number, what it is and its indices.
  struct Job {
    enum class Kind : uint8_t {
      Root,
      PagesRoot,
      Dests,
      OutlineRoot,
      Page,
      Element,
      ParentArray,
      Annotation,
      OutlineItem
    };
    uint32_t number = 0;
    Kind kind = Kind::Element;
    uint32_t a = 0;
    uint32_t b = 0;
  };
  static constexpr size_t kStreamObjects = 1000;
  // About 0.8 % of a text-heavy file's bytes.
  static constexpr size_t kContentAlign = 128;

  // A stream's key with the version and profile, which decide names it leaves out and refuses.
  std::array<uint64_t, 2> versioned(std::array<uint64_t, 2> key) const {
    key[1] ^= (uint64_t{m_input.version} << 8 | m_input.pdfa) * 0x9E3779B97F4A7C15ull;
    return key;
  }

  static void put(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

  // The object streams mostly hold what the previous document held: the caller may keep them.
  std::string deflate_kept(const std::string& data) const {
    if (m_input.deflate)
      if (std::optional<std::string> kept = m_input.deflate(data)) return std::move(*kept);
    return deflate(data);
  }

  // The offset the last startxref names.
  static size_t previous_xref(const std::vector<uint8_t>& out) {
    std::string_view all(reinterpret_cast<const char*>(out.data()), out.size());
    size_t at = all.rfind("startxref");
    if (at == std::string_view::npos) return 0;
    return std::strtoull(std::string(all.substr(at + 9, 24)).c_str(), nullptr, 10);
  }

  // The /ID array of the cross-reference stream at `xref`, or nothing.
  static std::string trailer_id(const std::vector<uint8_t>& out, size_t xref) {
    std::string_view all(reinterpret_cast<const char*>(out.data()), out.size());
    if (xref >= all.size()) return "";
    std::string_view tail = all.substr(xref);
    size_t dict_end = tail.find("stream");
    size_t at = tail.find("/ID");
    if (at == std::string_view::npos || at > dict_end) return "";
    size_t open = tail.find('[', at), close = tail.find(']', at);
    if (open == std::string_view::npos || close == std::string_view::npos || close > dict_end) return "";
    return std::string(tail.substr(open, close - open + 1));
  }

  // What the descriptions of elements, parent arrays and the root read besides their own node or
  // page, for records and a plan that carry generations (unique in the process): none otherwise.
  std::vector<uint32_t> shared_words() const {
    if (m_tags.generation == 0 || m_plan.generation == 0) return {};
    std::vector<uint32_t> out{UINT32_MAX};
    for (uint64_t g : {m_tags.generation, m_plan.generation}) {
      out.push_back(static_cast<uint32_t>(g));
      out.push_back(static_cast<uint32_t>(g >> 32));
    }
    out.push_back(m_root_number);
    out.push_back(static_cast<uint32_t>(m_pages.size()));
    out.push_back(m_pages.empty() ? 0 : m_pages[0]);
    out.push_back(m_plan.order.empty() ? 0 : m_numbers[m_plan.order[0]]);
    std::vector<uint32_t> rest;
    for (const std::vector<uint32_t>& page : m_annots) {
      rest.push_back(static_cast<uint32_t>(page.size()));
      rest.insert(rest.end(), page.begin(), page.end());
    }
    for (const Page& page : m_input.pages) rest.push_back(bits(page.height));
    std::array<uint64_t, 2> h = fold_hash(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size() * 4));
    for (uint64_t v : h) {
      out.push_back(static_cast<uint32_t>(v));
      out.push_back(static_cast<uint32_t>(v >> 32));
    }
    return out;
  }

  // The object's text.
  void format(const Job& job, std::string& text) const {
    switch (job.kind) {
      case Job::Kind::Root: root(text); break;
      case Job::Kind::Dests: named_destinations(text); break;
      case Job::Kind::OutlineRoot: outline_item(text, m_input.outline.size()); break;
      case Job::Kind::PagesRoot:
        text += "<< /Type /Pages /Kids [";
        for (uint32_t page : m_pages) ref_number(text, page);
        if (text.back() == ' ') text.pop_back();
        text += "] /Count ";
        integer(text, m_pages.size());
        text += " >>";
        break;
      case Job::Kind::Page:
        page(text, job.a);
        break;
      case Job::Kind::Element: element(text, job.a); break;
      case Job::Kind::ParentArray:
        text.push_back('[');
        // A sequence no element claims has no parent.
        for (uint32_t owner : m_plan.owners[job.a]) {
          if (owner == kUnreached)
            text.append("null ");
          else
            ref(text, owner);
        }
        text.back() = ']';
        break;
      case Job::Kind::Annotation: annotation(text, job.a, job.b); break;
      case Job::Kind::OutlineItem: outline_item(text, job.a); break;
    }
  }

  // A text as words of a description: its length and its bytes, hashed once with the rest (a hash
  // per text cost more than the bytes of the short ones most elements hold).
  static void text_words(std::vector<uint32_t>& out, std::string_view text) {
    out.push_back(static_cast<uint32_t>(text.size()));
    size_t at = out.size();
    out.resize(at + (text.size() + 3) / 4);
    if (!text.empty()) std::memcpy(out.data() + at, text.data(), text.size());
  }

  // A text's length and bytes at `w`, in room made for them, and `w` past them.
  static void put_text(uint32_t*& w, std::string_view t) {
    *w++ = static_cast<uint32_t>(t.size());
    if (!t.empty()) std::memcpy(w, t.data(), t.size());
    w += (t.size() + 3) / 4;
  }
  static uint32_t bits(float v) {
    uint32_t out;
    std::memcpy(&out, &v, 4);
    return out;
  }
  static uint32_t rgb_word(const std::array<uint8_t, 3>& c) { return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16; }

  // Every attribute an element's text reads, each behind a word that says whether it is set.
  void describe_extras(const StructExtra& x, std::vector<uint32_t>& out) const {
    auto flag = [&](bool set) {
      out.push_back(set ? 1 : 0);
      return set;
    };
    if (flag(x.alt.has_value())) text_words(out, *x.alt);
    if (flag(x.title.has_value())) text_words(out, *x.title);
    if (flag(x.bbox.has_value())) {
      uint32_t page = x.bbox->first;
      out.push_back(page);
      out.push_back(page < m_pages.size() ? bits(m_input.pages[page].height) : 0);
      for (float v : x.bbox->second) out.push_back(bits(v));
    }
    if (flag(x.list_numbering.has_value())) text_words(out, *x.list_numbering);
    if (flag(x.line_height.has_value())) out.push_back(bits(*x.line_height));
    if (flag(x.baseline_shift.has_value())) out.push_back(bits(*x.baseline_shift));
    if (flag(x.background_color.has_value())) out.push_back(rgb_word(*x.background_color));
    if (flag(x.decoration_type.has_value())) text_words(out, *x.decoration_type);
    if (flag(x.decoration_color.has_value())) out.push_back(rgb_word(*x.decoration_color));
    if (flag(x.decoration_thickness.has_value())) out.push_back(bits(*x.decoration_thickness));
    if (flag(x.table_scope.has_value())) out.push_back(*x.table_scope);
    if (flag(x.table_headers.has_value())) {
      out.push_back(static_cast<uint32_t>(x.table_headers->size()));
      for (const std::string& h : *x.table_headers) text_words(out, h);
    }
    if (flag(x.row_span.has_value())) out.push_back(*x.row_span);
    if (flag(x.col_span.has_value())) out.push_back(*x.col_span);
    if (flag(x.summary.has_value())) text_words(out, *x.summary);
    if (flag(x.border_style.has_value())) {
      const auto& b = *x.border_style;
      out.push_back(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
    }
    if (flag(x.border_thickness.has_value()))
      for (float v : *x.border_thickness) out.push_back(bits(v));
    if (flag(x.border_color.has_value()))
      for (const auto& c : *x.border_color) out.push_back(rgb_word(c));
    if (flag(x.id.has_value())) text_words(out, *x.id);
  }

  // What the object's text is made of, appended to `out`: for an element, a parent tree array, an
  // annotation or an outline item (most of a tagged file), what it holds and the numbers it names,
  // else its text (`scratch` is left empty).
  void describe(const Job& job, std::vector<uint32_t>& out, std::string& scratch) const {
    out.push_back(job.number);
    out.push_back(static_cast<uint32_t>(job.kind));
    if (job.kind == Job::Kind::ParentArray) {
      out.push_back(static_cast<uint32_t>(m_plan.owners[job.a].size()));
      for (uint32_t owner : m_plan.owners[job.a])
        out.push_back(owner == kUnreached ? 0 : owner == kTreeRoot ? m_root_number : m_numbers[owner]);
      return;
    }
    if (job.kind == Job::Kind::Annotation) return describe_annotation(job.a, job.b, out);
    if (job.kind == Job::Kind::OutlineItem) return describe_outline_item(job.a, out);
    if (job.kind == Job::Kind::Page) return describe_page(job.a, out);
    if (job.kind == Job::Kind::Dests) return describe_dests(out);
    if (job.kind != Job::Kind::Element) {
      format(job, scratch);
      text_words(out, scratch);
      scratch.clear();
      return;
    }
    // Written through a pointer into room made once: the words of an element are most of the
    // description.
    uint32_t i = job.a;
    const StructNode& n = m_tags.nodes[i];
    size_t bound = 8 + (n.type.size() + 7) / 4 + (n.lang ? (n.lang->size() + 7) / 4 : 0) + 3 * n.children.size();
    size_t at = out.size();
    out.resize(at + bound);
    uint32_t* w = out.data() + at;
    auto text = [&](std::string_view t) { put_text(w, t); };
    *w++ = n.placement_block ? 1 : 0;
    text(n.type);
    *w++ = n.lang ? 1 : 0;
    if (n.lang) text(*n.lang);
    uint32_t parent = m_plan.parent[i];
    *w++ = parent == kTreeRoot ? m_root_number : m_numbers[parent];
    *w++ = m_plan.page[i] != kUnreached ? m_pages[m_plan.page[i]] : 0;
    *w++ = static_cast<uint32_t>(n.children.size());
    for (uint32_t c : n.children) {
      const StructNode& child = m_tags.nodes[c];
      if (!child.leaf) {
        *w++ = 0;
        *w++ = m_numbers[c];
      } else if (child.annot != UINT32_MAX) {
        *w++ = 1;
        *w++ = m_annots[child.page][child.annot];
        *w++ = m_pages[child.page];
      } else {
        *w++ = 2;
        *w++ = m_pages[child.page];
        *w++ = child.mcid;
      }
    }
    // Most elements carry no attributes: one word says so.
    bool extras = n.extra < m_tags.extras.size();
    *w++ = extras ? 1 : 0;
    out.resize(static_cast<size_t>(w - out.data()));
    if (extras) describe_extras(m_tags.extras[n.extra], out);
  }

  // A point's target page by number and height, and the point.
  void describe_point(const Point& at, std::vector<uint32_t>& out) const {
    bool on_page = at.page < m_pages.size();
    out.insert(out.end(), {on_page ? m_pages[at.page] : 0, on_page ? bits(m_input.pages[at.page].height) : 0,
                           bits(at.x), bits(at.y)});
  }

  // What `page` reads: formatting every page's dictionary to describe it cost more than the rest of
  // an unchanged document's description.
  void describe_page(size_t p, std::vector<uint32_t>& out) const {
    const Page& s = m_input.pages[p];
    out.insert(out.end(), {m_pages_root, bits(s.width), bits(s.height), s.trim_box ? 1u : 0u});
    if (s.trim_box)
      for (float v : *s.trim_box) out.push_back(bits(v));
    out.insert(out.end(), {m_resources, m_contents[p], static_cast<uint32_t>(s.links.size()), m_input.tagged ? 1u : 0u,
                           m_plan.owners[p].empty() ? 0u : 1u, static_cast<uint32_t>(p)});
    out.insert(out.end(), m_annots[p].begin(), m_annots[p].end());
  }

  // What `named_destinations` reads: formatting the tree, a destination for each label, cost
  // more than describing the rest of an unchanged document.
  void describe_dests(std::vector<uint32_t>& out) const {
    for (const Destination* d : m_appended.sorted_dests) {
      if (d->at.page >= m_pages.size()) continue;
      text_words(out, d->name);
      describe_point(d->at, out);
    }
  }

  // What `annotation` reads, written through a pointer into room made once: a document of many
  // links describes them all each time.
  void describe_annotation(size_t p, size_t k, std::vector<uint32_t>& out) const {
    const Page& page = m_input.pages[p];
    const Link& link = page.links[k];
    std::string_view target;
    if (link.kind == Link::Kind::Uri) target = link.uri;
    if (link.kind == Link::Kind::Named && link.named) target = *link.named;
    size_t alt = link.alt ? link.alt->size() : 0;
    size_t bound = 11 + 8 * link.quads.size() + (alt + 7) / 4 + std::max<size_t>(4, (target.size() + 7) / 4);
    size_t at = out.size();
    out.resize(at + bound);
    uint32_t* w = out.data() + at;
    auto text = [&](std::string_view t) { put_text(w, t); };
    *w++ = bits(page.height);
    for (float v : link.rect) *w++ = bits(v);
    *w++ = static_cast<uint32_t>(link.quads.size());
    for (const auto& quad : link.quads)
      for (float v : quad) *w++ = bits(v);
    *w++ = link.alt ? 1 : 0;
    if (link.alt) text(*link.alt);
    *w++ = m_plan.annot_keys[p][k];
    *w++ = static_cast<uint32_t>(link.kind);
    if (link.kind == Link::Kind::Xyz) {
      bool on_page = link.at.page < m_pages.size();
      *w++ = on_page ? m_pages[link.at.page] : 0;
      *w++ = on_page ? bits(m_input.pages[link.at.page].height) : 0;
      *w++ = bits(link.at.x);
      *w++ = bits(link.at.y);
    } else {
      text(target);
    }
    out.resize(static_cast<size_t>(w - out.data()));
  }

  // What `outline_item` reads of an item (not of the root).
  void describe_outline_item(size_t i, std::vector<uint32_t>& out) const {
    const OutlineItem& o = m_input.outline[i];
    text_words(out, o.title);
    describe_point(o.at, out);
    uint64_t descendants = m_descendants[i];
    out.insert(out.end(), {m_outline[m_outline_parent[i]], m_prev[i], m_next[i],
                           m_first[i] ? m_outline[m_first[i] - 1] : 0, m_last[i] ? m_outline[m_last[i] - 1] : 0,
                           static_cast<uint32_t>(descendants), static_cast<uint32_t>(descendants >> 32)});
  }

  // Numbers without std::to_string's temporaries: there are several per element.
  static void integer(std::string& text, uint64_t value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    text.append(digits, end);
  }

  void ref(std::string& text, uint32_t node) const {
    ref_number(text, node == kTreeRoot ? m_root_number : m_numbers[node]);
  }

  static void ref_number(std::string& text, uint32_t number) {
    integer(text, number);
    text += " 0 R ";
  }

  // Whether the link's annotation is written: a target past the pages or a missing name has none.
  bool written_link(const Link& link) const {
    if (link.kind == Link::Kind::Xyz) return link.at.page < m_pages.size();
    if (link.kind == Link::Kind::Named) return link.named.has_value();
    return true;
  }

  static void hex_string(std::string& text, std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    text.push_back('<');
    for (unsigned char c : bytes) {
      text.push_back(digits[c >> 4]);
      text.push_back(digits[c & 15]);
    }
    text += "> ";
  }

  static void literal_string(std::string& text, std::string_view value) {
    text.push_back('(');
    for (char c : value) {
      if (c == '(' || c == ')' || c == '\\') text.push_back('\\');
      if (c == '\r') {
        text += "\\r";
        continue;
      }
      text.push_back(c);
    }
    text += ") ";
  }

  // Bytes as a string: literal when they are printable, else in hex.
  static void byte_string(std::string& text, const std::string& value) {
    bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      auto u = static_cast<unsigned char>(c);
      return u >= 0x20 && u < 0x7F;
    });
    if (plain) {
      literal_string(text, value);
    } else {
      hex_string(text, value);
    }
  }

  // [page /XYZ x y null] in the target page's upward space.
  void xyz(std::string& text, const Point& at) const {
    text += "[";
    ref_number(text, m_pages[at.page]);
    text += "/XYZ ";
    number(text, at.x);
    number(text, m_input.pages[at.page].height - at.y);
    text += "null] ";
  }

  // The names with their targets, in name order; one whose page is gone is left out.
  void named_destinations(std::string& text) const {
    text += "<< /Names [";
    for (const Destination* d : m_appended.sorted_dests) {
      if (d->at.page >= m_pages.size()) continue;
      byte_string(text, d->name);
      xyz(text, d->at);
    }
    text += "] >>";
  }

  // Outline item `i`, or the outline's root for the item count: its links and the destination.
  void outline_item(std::string& text, size_t i) const {
    size_t n = m_input.outline.size();
    text += "<< ";
    if (i == n) {
      text += "/Type /Outlines ";
    } else {
      const OutlineItem& o = m_input.outline[i];
      text += "/Title ";
      string(text, o.title);
      text += "/Parent ";
      ref_number(text, m_outline[m_outline_parent[i]]);
      if (o.at.page < m_pages.size()) {
        text += "/Dest ";
        xyz(text, o.at);
      }
      if (m_prev[i]) {
        text += "/Prev ";
        ref_number(text, m_prev[i]);
      }
      if (m_next[i]) {
        text += "/Next ";
        ref_number(text, m_next[i]);
      }
    }
    if (m_first[i]) {
      text += "/First ";
      ref_number(text, m_outline[m_first[i] - 1]);
      text += "/Last ";
      ref_number(text, m_outline[m_last[i] - 1]);
      text += "/Count ";
      integer(text, m_descendants[i]);
      text.push_back(' ');
    }
    text += ">>";
  }

  // Page `p` over the shared resources, with its content stream and link annotations.
  void page(std::string& text, size_t p) const {
    const Page& s = m_input.pages[p];
    text += "<< /Type /Page /Parent ";
    ref_number(text, m_pages_root);
    text += "/MediaBox [0 0 ";
    number(text, s.width);
    number(text, s.height);
    text.back() = ']';
    text.push_back(' ');
    if (s.trim_box) {
      const auto& t = *s.trim_box;
      text += "/TrimBox [";
      for (float v : {t[0], s.height - t[3], t[2], s.height - t[1]}) number(text, v);
      text.back() = ']';
      text.push_back(' ');
    }
    text += "/Resources ";
    ref_number(text, m_resources);
    text += "/Contents ";
    ref_number(text, m_contents[p]);
    if (!s.links.empty()) {
      text += "/Annots [";
      for (uint32_t annot : m_annots[p])
        if (annot) ref_number(text, annot);
      if (text.back() == ' ') text.pop_back();
      text.push_back(']');
      // Tagged readers move through annotations in structure order.
      if (m_input.tagged && allows(m_input.version, m_input.pdfa, "Tabs")) text += " /Tabs /S";
      text.push_back(' ');
    }
    if (!m_plan.owners[p].empty()) {
      text += "/StructParents ";
      integer(text, p);
      text.push_back(' ');
    }
    text += ">>";
  }

  // The link annotation `k` of page `p`, in the page's upward space, as qpdf would have held it.
  void annotation(std::string& text, size_t p, size_t k) const {
    const Page& page = m_input.pages[p];
    const Link& link = page.links[k];
    float height = page.height;
    text += "<< /Type /Annot /Subtype /Link ";
    std::array<float, 4> r = link.rect;
    if (!link.quads.empty()) {
      // The rectangle covers every quadrilateral; each is written upwards, where the version has
      // them.
      bool quads = allows(m_input.version, m_input.pdfa, "QuadPoints");
      r = {link.quads[0][0], link.quads[0][1], link.quads[0][0], link.quads[0][1]};
      if (quads) text += "/QuadPoints [";
      for (const auto& quad : link.quads)
        for (size_t c = 0; c < 8; c += 2) {
          r = {std::min(r[0], quad[c]), std::min(r[1], quad[c + 1]), std::max(r[2], quad[c]),
               std::max(r[3], quad[c + 1])};
          if (!quads) continue;
          number(text, quad[c]);
          number(text, height - quad[c + 1]);
        }
      if (quads) {
        text.back() = ']';
        text.push_back(' ');
      }
    }
    text += "/Rect [";
    for (float v : {r[0], height - r[3], r[2], height - r[1]}) number(text, v);
    text.back() = ']';
    text += " /Border [0 0 0] /F 4 ";
    if (link.alt) {
      text += "/Contents ";
      string(text, *link.alt);
    }
    if (m_plan.annot_keys[p][k] != kUnreached) {
      text += "/StructParent ";
      integer(text, m_plan.annot_keys[p][k]);
      text.push_back(' ');
    }
    switch (link.kind) {
      case Link::Kind::Uri:
        text += "/A << /Type /Action /S /URI /URI ";
        byte_string(text, link.uri);
        text += ">> ";
        break;
      case Link::Kind::Xyz:
        text += "/Dest ";
        xyz(text, link.at);
        break;
      case Link::Kind::Named:
        text += "/Dest ";
        byte_string(text, *link.named);
        break;
    }
    text += ">>";
  }

  static void number(std::string& text, float v) {
    write_number(text, v);
    text.push_back(' ');
  }

  static void string(std::string& text, const std::string& value) {
    bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      auto u = static_cast<unsigned char>(c);
      return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r';
    });
    if (plain) {
      literal_string(text, value);
    } else {
      hex_string(text, utf16be(value));
    }
  }

  static void rgb(std::string& text, const std::array<uint8_t, 3>& c) {
    text.push_back('[');
    for (uint8_t v : c) number(text, static_cast<float>(v) / 255.0f);
    text.back() = ']';
    text.push_back(' ');
  }

  // The kids: elements by reference, marked content by number, or by reference to its page
  // when the element's content lies on several.
  void kids(std::string& text, uint32_t parent, const std::vector<uint32_t>& children) const {
    if (children.empty()) return;
    bool one_page = parent != kTreeRoot && m_plan.page[parent] != kUnreached;
    text += children.size() == 1 ? "/K " : "/K [";
    for (uint32_t c : children) {
      const StructNode& n = m_tags.nodes[c];
      if (!n.leaf) {
        ref(text, c);
      } else if (n.annot != UINT32_MAX) {
        uint32_t annot = m_annots[n.page][n.annot];
        if (annot == 0) {
          text += "null ";
          continue;
        }
        text += "<< /Type /OBJR /Pg ";
        integer(text, m_pages[n.page]);
        text += " 0 R /Obj ";
        integer(text, annot);
        text += " 0 R >> ";
      } else if (one_page) {
        integer(text, n.mcid);
        text.push_back(' ');
      } else {
        text += "<< /Type /MCR /Pg ";
        integer(text, m_pages[n.page]);
        text += " 0 R /MCID ";
        integer(text, n.mcid);
        text += " >> ";
      }
    }
    if (children.size() > 1) {
      text.back() = ']';
      text.push_back(' ');
    }
  }

  void root(std::string& text) const {
    const std::vector<uint32_t>& arrays = m_arrays;
    text += "<< /Type /StructTreeRoot ";
    kids(text, kTreeRoot, m_tags.roots);
    text += "/ParentTree << /Nums [";
    for (size_t p = 0; p < arrays.size(); ++p)
      if (arrays[p]) text += std::to_string(p) + " " + std::to_string(arrays[p]) + " 0 R ";
    // An annotation's key names its element directly.
    for (size_t p = 0; p < m_plan.annot_keys.size(); ++p)
      for (size_t i = 0; i < m_plan.annot_keys[p].size(); ++i) {
        if (m_plan.annot_keys[p][i] == kUnreached) continue;
        integer(text, m_plan.annot_keys[p][i]);
        text.push_back(' ');
        ref(text, m_plan.annot_owners[p][i]);
      }
    text += "] >> /ParentTreeNextKey " + std::to_string(m_plan.next_key);
    std::vector<std::pair<std::string_view, uint32_t>> ids = element_ids(m_input, m_plan);
    if (!ids.empty()) {
      text += " /IDTree << /Names [";
      for (const auto& [id, node] : ids) {
        string(text, std::string(id));
        ref(text, node);
      }
      text += "] >>";
    }
    if (!m_tags.role_map.empty()) {
      text += " /RoleMap << ";
      for (const auto& [from, to] : m_tags.role_map) text += from + " " + to + " ";
      text += ">>";
    }
    text += " >>";
  }

  void element(std::string& text, uint32_t i) const {
    const StructNode& n = m_tags.nodes[i];
    const StructExtra& x = extras_of(m_input, n);
    text += "<< /S ";
    text += n.type;
    text += " /P ";
    ref(text, m_plan.parent[i]);
    if (m_plan.page[i] != kUnreached) {
      text += "/Pg ";
      integer(text, m_pages[m_plan.page[i]]);
      text += " 0 R ";
    }
    kids(text, i, n.children);
    if (x.title) {
      text += "/T ";
      string(text, *x.title);
    }
    if (x.alt) {
      text += "/Alt ";
      string(text, *x.alt);
    }
    if (n.lang) {
      text += "/Lang ";
      string(text, *n.lang);
    }
    std::string layout;
    if (n.placement_block) layout += "/Placement /Block ";
    if (x.bbox && x.bbox->first < m_pages.size()) {
      const auto& b = x.bbox->second;
      float h = m_input.pages[x.bbox->first].height;
      layout += "/BBox [";
      for (float v : {b[0], h - b[3], b[2], h - b[1]}) number(layout, v);
      layout.back() = ']';
      layout.push_back(' ');
    }
    if (x.line_height) {
      layout += "/LineHeight ";
      number(layout, *x.line_height);
    }
    if (x.baseline_shift) {
      layout += "/BaselineShift ";
      number(layout, *x.baseline_shift);
    }
    if (x.background_color) {
      layout += "/BackgroundColor ";
      rgb(layout, *x.background_color);
    }
    if (x.decoration_type) layout += "/TextDecorationType " + *x.decoration_type + " ";
    if (x.decoration_color) {
      layout += "/TextDecorationColor ";
      rgb(layout, *x.decoration_color);
    }
    if (x.decoration_thickness) {
      layout += "/TextDecorationThickness ";
      number(layout, *x.decoration_thickness);
    }
    if (x.border_style) {
      layout += "/BorderStyle [";
      for (uint8_t v : *x.border_style) layout += std::string(border_style_name(v)) + " ";
      layout.back() = ']';
      layout.push_back(' ');
    }
    if (x.border_thickness) {
      layout += "/BorderThickness [";
      for (float v : *x.border_thickness) number(layout, v);
      layout.back() = ']';
      layout.push_back(' ');
    }
    if (x.border_color) {
      layout += "/BorderColor [";
      for (const auto& c : *x.border_color) rgb(layout, c);
      layout.back() = ']';
      layout.push_back(' ');
    }
    if (!layout.empty()) layout = "<< /O /Layout " + layout + ">>";
    std::string list;
    if (x.list_numbering) list = "<< /O /List /ListNumbering " + *x.list_numbering + " >>";
    std::string table;
    if (x.has_table()) {
      table = "<< /O /Table ";
      if (x.table_scope) table += std::string("/Scope ") + scope_name(*x.table_scope) + " ";
      if (x.table_headers) {
        table += "/Headers [";
        for (const std::string& h : *x.table_headers) string(table, h);
        table += "] ";
      }
      if (x.row_span) {
        table += "/RowSpan ";
        integer(table, *x.row_span);
        table.push_back(' ');
      }
      if (x.col_span) {
        table += "/ColSpan ";
        integer(table, *x.col_span);
        table.push_back(' ');
      }
      if (x.summary && allows(m_input.version, m_input.pdfa, "Summary")) {
        table += "/Summary ";
        string(table, *x.summary);
      }
      table += ">>";
    }
    int owners = !layout.empty() + !list.empty() + !table.empty();
    if (owners > 1) {
      text += "/A [";
      for (const std::string* o : {&layout, &list, &table})
        if (!o->empty()) text += *o + " ";
      text += "] ";
    } else if (owners == 1) {
      text += "/A " + layout + list + table + " ";
    }
    if (x.id) {
      text += "/ID ";
      string(text, *x.id);
    }
    text += ">>";
  }

  const Input& m_input;
  const StructureRecords& m_tags;
  const StructPlan& m_plan;
  const Appended& m_appended;
  // Per outline item (the root last): its number, and the first and last child as item index + 1
  // (0: none); per item its parent's index (the root's is the item count) and its siblings' numbers.
  std::vector<uint32_t> m_outline;
  std::vector<uint32_t> m_first;
  std::vector<uint32_t> m_last;
  std::vector<uint64_t> m_descendants;
  std::vector<size_t> m_outline_parent;
  std::vector<uint32_t> m_prev;
  std::vector<uint32_t> m_next;
  uint32_t m_root_number = 0;
  uint32_t m_pages_root = 0;
  uint32_t m_resources = 0;
  std::vector<uint32_t> m_pages;
  std::vector<uint32_t> m_contents;
  std::vector<std::vector<uint32_t>> m_annots;
  std::vector<uint32_t> m_numbers;
  // Per page, the number of its parent tree array (0: none).
  std::vector<uint32_t> m_arrays;
};

}  // namespace

QOH prepare_appended_structure(QPDF& pdf, QOH resources, bool tagged) {
  QOH catalog = pdf.getRoot();
  catalog.getKey("/Pages").replaceKey("/Resources", resources);
  if (!tagged) return QOH();
  QOH root = pdf.makeIndirectObject(QOH::parse("<< /Type /StructTreeRoot >>"));
  catalog.replaceKey("/StructTreeRoot", root);
  catalog.replaceKey("/MarkInfo", QOH::parse("<< /Marked true >>"));
  return root;
}

namespace {

uint32_t number_of(QPDFWriter& writer, const QOH& object) {
  return static_cast<uint32_t>(writer.getRenumberedObjGen(object.getObjGen()).getObj());
}

}  // namespace

Written written_numbers(QPDF& pdf, QPDFWriter& writer, const QOH& root, const QOH& resources, const QOH& dests,
                        const QOH& outline) {
  Written out;
  std::map<QPDFObjGen, QPDFXRefEntry> table = writer.getWrittenXRefTable();
  out.next = table.empty() ? 1 : static_cast<uint32_t>(table.rbegin()->first.getObj()) + 1;
  out.catalog = number_of(writer, pdf.getRoot());
  QOH info = pdf.getTrailer().getKey("/Info");
  if (info.isIndirect()) out.info = number_of(writer, info);
  out.pages = number_of(writer, pdf.getRoot().getKey("/Pages"));
  if (root.isInitialized()) out.root = number_of(writer, root);
  if (dests.isInitialized()) out.dests = number_of(writer, dests);
  if (outline.isInitialized()) out.outline = number_of(writer, outline);
  out.resources = number_of(writer, resources);
  return out;
}

void FileOut::add_known(std::string_view data, const std::array<uint64_t, 2>& hash, std::vector<KnownPart>& known) {
  known.push_back(KnownPart{offset(), data.size(), hash});
  if (!sink) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return;
  }
  sink->write_at(sent + skipped, bytes.data() + sent, bytes.size() - sent);
  sent = bytes.size();
  sink->write_at(offset(), reinterpret_cast<const uint8_t*>(data.data()), data.size());
  skipped += data.size();
}

void FileOut::finish(const std::vector<KnownPart>& known, const std::vector<size_t>& patched, size_t size) {
  if (!sink) return;
  sink->write_at(sent + skipped, bytes.data() + sent, bytes.size() - sent);
  for (size_t at : patched) {
    if (at >= sent) continue;
    // Where it stands in the file: past the known parts before it.
    size_t before = 0;
    for (const KnownPart& part : known) {
      if (part.offset - before > at) break;
      before += part.size;
    }
    sink->write_at(at + before, bytes.data() + at, size);
  }
  sent = bytes.size();
}

std::optional<std::string> append_structure(const Appended& appended, const Input& input, const StructPlan& plan,
                                            FileOut& out, std::vector<KnownPart>& known) {
  return StructAppender(input, plan, appended).append(out, known);
}

}  // namespace runel::pdf_writer::serial
