// The document's streams as they are written: pages, forms and tiling patterns compressed on the
// pool, with the fonts' subsets, while the caller goes on; their bytes are kept between documents.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include <oneapi/tbb/parallel_for.h>

#include "arena_group.h"
#include "finish.h"
#include "runel/memo/cache.h"
#include "runel/utils/hash.h"

namespace runel::pdf_writer {

Result<std::string, std::string> deflate_stream(std::string_view data) {
  serial::Compressed out = serial::compress(data);
  if (out.failure) return Err(std::move(*out.failure));
  return std::move(out.bytes);
}

std::string whole_content(std::string&& text, const KnownStretch& known) {
  if (known.pending) return whole_content(std::move(text), settled(known));
  if (!known.held) return std::move(text);
  size_t at = std::min(known.begin, text.size());
  std::string out;
  out.reserve(text.size() + known.held->size());
  out.append(text, 0, at);
  out.append(*known.held);
  out.append(text, at);
  return out;
}

namespace {

// The key of a stream's compressed bytes. Every export hashes all its pages' content again, megabytes
// of it, so the key is the writer's fast hash (40% of the stable hasher's instructions), still 128
// bits for a cache that lives as long as the process.
u128 deflate_key(std::string_view data) {
  std::array<uint64_t, 2> h = serial::fold_hash(data);
  return (static_cast<u128>(h[1]) << 64) | h[0];
}

memo::Cache<Deflated>& deflate_cache() {
  static auto* cache = new memo::Cache<Deflated>("pdf_deflate");
  return *cache;
}

// A page's bytes are hashed once here, where they are made, not by every export's identifier.
Deflated packed_bytes(std::string_view data, bool page) {
  auto out = std::make_shared<PackedBytes>(PackedBytes{deflate_stream(data), {}});
  if (page && out->bytes) out->hash = serial::fold_hash(*out->bytes);
  return out;
}

Deflated deflated(std::string_view data, u128 key, bool page) {
  return deflate_cache().call(key, [&] { return packed_bytes(data, page); });
}

// Plain keys are even: a key made of hashes of the parts is odd. A page's key differs from another
// stream's of the same content by its top bit, so the entry it finds carries the hash.
Deflated deflated(std::string_view data, bool page = false) {
  u128 key = deflate_key(data) & ~u128{1};
  if (page) key ^= u128{1} << 127;
  return deflated(data, key, page);
}

// A page whose replayed stretch has a known hash is keyed by it and the hashes of the rest, in
// keys of their own: the same content keyed both ways is compressed twice at worst.
Deflated deflated_page(std::string_view data, const KnownStretch& known) {
  if (known.pending) return deflated_page(data, settled(known));
  // A held stretch is not in the text: what follows it starts at `begin`.
  size_t after_at = known.held ? known.begin : known.end;
  size_t size = known.held ? data.size() + known.held->size() : data.size();
  if (known.end == 0 || known.end > size || known.begin > known.end || after_at > data.size()) {
    if (!known.held) return deflated(data, true);
    std::string whole = whole_content(std::string(data), known);
    return deflated(whole, true);
  }
  std::array<uint64_t, 2> before = serial::fold_hash(data.substr(0, known.begin));
  std::array<uint64_t, 2> after = serial::fold_hash(data.substr(after_at));
  std::array<uint64_t, 9> parts{0x7265706c61796564ull, before[0], before[1], known.hash[0], known.hash[1],
                                after[0], after[1], known.begin, known.end};
  u128 key = deflate_key(std::string_view(reinterpret_cast<const char*>(parts.data()), sizeof(parts))) | 1;
  if (!known.held) return deflated(data, key, true);
  return deflate_cache().call(key, [&] { return packed_bytes(whole_content(std::string(data), known), true); });
}

void compress(EarlyPage& page) {
  page.known = settled(page.known);
  page.packed = deflated_page(page.plain, page.known);
  if (!page.packed->bytes) return;
  std::string().swap(page.plain);
  page.known.held.reset();
}

// Pages handed over early are compressed in their own records, those still waiting here.
Encoded encode_on_pool(const Document::State& state, std::span<EarlyPage* const> waiting, bool deflate, bool bare) {
  Encoded out;
  out.subsets.resize(state.fonts.size());
  size_t jobs = state.fonts.size();
  if (deflate) {
    out.pages.resize(state.pages.size());
    out.forms.resize(state.forms.size());
    out.patterns.resize(state.patterns.size());
    jobs += state.pages.size() + state.forms.size() + state.patterns.size() + waiting.size();
  }
  // Fonts first: a subset takes longest, so it starts before the many small pages.
  auto job = [&](size_t i) {
    if (i < out.subsets.size()) {
      out.subsets[i] = cached_subset(state.fonts[i], deflate, bare);
      return;
    }
    i -= out.subsets.size();
    if (i < out.pages.size()) {
      if (i >= state.early.size() || !state.early[i]) out.pages[i] = deflated_page(state.pages[i].content, state.pages[i].known);
      return;
    }
    i -= out.pages.size();
    if (i < waiting.size()) {
      compress(*waiting[i]);
      return;
    }
    i -= waiting.size();
    if (i < out.forms.size()) {
      out.forms[i] = deflated(state.forms[i].content);
      return;
    }
    i -= out.forms.size();
    if (state.patterns[i].tiling) out.patterns[i] = deflated(state.patterns[i].content);
  };
  tbb::parallel_for(size_t{0}, jobs, job);
  return out;
}

// The pool's encoding of a document while its caller goes on.
struct Encoding {
  ArenaGroup group;
  Encoded encoded;
};

// Pages taken from the queue to be compressed on the pool while the drawing goes on.
struct EarlyEncoding {
  ArenaGroup group;
};

// The first page of the queue, when more than `waiting` wait.
EarlyPage* next_queued(Document::State& state, size_t waiting = 0) {
  std::lock_guard lock(state.queue_mutex);
  if (state.queue.size() <= waiting) return nullptr;
  EarlyPage* page = state.queue.front();
  state.queue.pop_front();
  return page;
}

}  // namespace

Deflated deflated_stream(std::string_view data) { return deflated(data); }

// The structure's object streams by what their objects are made of: an edit changes one or two.
std::shared_ptr<const serial::PackedStream> kept_stream(std::array<uint64_t, 2> key,
                                                        const std::function<serial::PackedStream()>& make) {
  static auto* cache = new memo::Cache<std::shared_ptr<const serial::PackedStream>>("pdf_struct_stream");
  return cache->call((static_cast<u128>(key[1]) << 64) | key[0],
                     [&] { return std::make_shared<const serial::PackedStream>(make()); });
}

void Document::encode_page(const Surface& surface) {
  State& state = *m_state;
  if (surface.m_form || state.encoding || !deflates(m_settings)) return;
  size_t k = surface.m_page;
  if (state.early.size() <= k) state.early.resize(k + 1);
  if (state.early[k]) return;
  state.early[k] = std::make_unique<EarlyPage>();
  EarlyPage* page = state.early[k].get();
  page->plain = std::move(state.pages[k].content);
  // The page's record reads it no more: a stretch still to be put together goes with the page.
  page->known = std::exchange(state.pages[k].known, KnownStretch{});
  std::lock_guard lock(state.queue_mutex);
  state.queue.push_back(page);
}

bool Document::encode_queued(size_t waiting) {
  EarlyPage* page = next_queued(*m_state, waiting);
  if (!page) return false;
  compress(*page);
  return true;
}

void Document::encode_queued_soon() {
  State& state = *m_state;
  if (state.encoding || !deflates(m_settings)) return;
  EarlyPage* page = nullptr;
  {
    // The page just handed over: those before it mostly find their bytes kept, and are
    // compressed with the rest, off the drawing's way.
    std::lock_guard lock(state.queue_mutex);
    if (state.queue.empty()) return;
    page = state.queue.back();
    state.queue.pop_back();
  }
  if (!state.early_encoding) state.early_encoding = std::make_shared<EarlyEncoding>();
  static_cast<EarlyEncoding*>(state.early_encoding.get())->group.run([page] { compress(*page); });
}

void Document::start_encoding() {
  State& state = *m_state;
  if (state.encoding) return;
  auto encoding_ptr = std::make_shared<Encoding>();
  Encoding& encoding = *encoding_ptr;
  state.encoding = std::move(encoding_ptr);
  bool deflate = deflates(m_settings);
  bool bare = bare_cff(m_settings);
  std::vector<EarlyPage*> waiting;
  {
    // The pool may still be taking pages from it.
    std::lock_guard lock(state.queue_mutex);
    waiting.assign(state.queue.begin(), state.queue.end());
    state.queue.clear();
  }
  encoding.group.run([&encoding, &state, waiting = std::move(waiting), deflate, bare] {
    encoding.encoded = encode_on_pool(state, waiting, deflate, bare);
  });
}

Encoded take_encoding(Document::State& state) {
  auto* encoding = static_cast<Encoding*>(state.encoding.get());
  encoding->group.wait();
  // Pages taken from the queue before the encoding started may still be compressing.
  if (state.early_encoding) static_cast<EarlyEncoding*>(state.early_encoding.get())->group.wait();
  Encoded encoded = std::move(encoding->encoded);
  state.encoding.reset();
  return encoded;
}

}  // namespace runel::pdf_writer
