#include "qpdf_compress.h"

#include <libdeflate.h>
#include <qpdf/Pl_Flate.hh>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "serialise.h"

namespace runel::pdf_writer::serial {

// Files are written on every compile for the preview: zlib's fastest level takes a fifth off the
// export of text-heavy pages for about 6% more bytes. The level is qpdf's process-wide setting,
// and only this writer uses qpdf.
void use_fast_flate() {
  static const bool fast = (Pl_Flate::setCompressionLevel(1), true);
  (void)fast;
}

namespace {

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

// The streams the writer compresses itself (pages, forms, fonts, the structure) go through
// libdeflate's fastest level: against zlib's, it takes about 40% less time for 7% fewer bytes on
// text-heavy pages. The output is zlib's format, as a Flate filter reads it. One compressor per
// thread, as the pool compresses pages at once.
std::string deflate(std::string_view data) {
  thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(1));
  if (!compressor) throw std::runtime_error("cannot allocate a compressor");
  // The result holds only its size: a page's stream shrinks to a fifth, and the export holds
  // every page's at once. Streams of up to a few pages' size go through a buffer kept per thread.
  constexpr size_t kScratchMax = size_t{1} << 20;
  size_t bound = libdeflate_zlib_compress_bound(compressor.get(), data.size());
  // Left uninitialised: filling it would touch every page of it in each thread, while a stream
  // writes only what it compresses to.
  thread_local std::unique_ptr<char[]> scratch;
  if (bound > kScratchMax) {
    std::string out(bound, '\0');
    size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    if (size == 0) throw std::runtime_error("compressed data does not fit");
    out.resize(size);
    out.shrink_to_fit();
    return out;
  }
  if (!scratch) scratch.reset(new char[kScratchMax]);
  size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), scratch.get(), bound);
  if (size == 0) throw std::runtime_error("compressed data does not fit");
  return std::string(scratch.get(), size);
}

Compressed compress(std::string_view data) {
  Compressed out;
  try {
    out.bytes = deflate(data);
  } catch (const std::exception& e) {
    out.failure = e.what();
  } catch (...) {
    out.failure = "unknown failure";
  }
  return out;
}

// Two lanes of different constants over 16 bytes a step, each a multiply folded to 64 bits.
std::array<uint64_t, 2> fold_hash(std::string_view data) {
  auto fold = [](uint64_t x, uint64_t y) {
    unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  };
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull,
                     k3 = 0x589965cc75374cc3ull;
  uint64_t n = data.size();
  uint64_t a = k0 ^ n, b = k3 ^ (n * k1);
  const char* p = data.data();
  size_t rest = data.size();
  for (; rest >= 16; p += 16, rest -= 16) {
    uint64_t w0, w1;
    std::memcpy(&w0, p, 8);
    std::memcpy(&w1, p + 8, 8);
    a = fold(w0 ^ k1 ^ a, w1 ^ k2);
    b = fold(w1 ^ k3 ^ b, w0 ^ k0);
  }
  uint64_t t0 = 0, t1 = 0;
  if (rest > 0) std::memcpy(&t0, p, std::min<size_t>(rest, 8));
  if (rest > 8) std::memcpy(&t1, p + 8, rest - 8);
  a = fold(fold(t0 ^ k1 ^ a, t1 ^ k2) ^ k0, n ^ k3);
  b = fold(fold(t1 ^ k3 ^ b, t0 ^ k0) ^ k2, n ^ k1);
  return {a, b};
}

}  // namespace runel::pdf_writer::serial
