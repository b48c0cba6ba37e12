#include "runel/kit/project_world.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runel/kit/embedded_fonts.h"
#include "runel/kit/fonts.h"
#include "runel/kit/packages.h"
#include "runel/kit/read_beneath.h"
#include "runel/library/text/font/embedded.h"
#include "runel/memo/release.h"
#include "runel/parallel/parallel.h"
#include "runel/utils/shrink.h"
#include "runel/utils/utf8.h"

namespace runel::kit {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

ProjectFonts build_fonts(bool installed) {
  ProjectFonts fonts;
  load_embedded_fonts(fonts.store, embedded_fonts());
  if (installed) add_system_fonts(fonts.store, kit::fonts::system());
  fonts.book = fonts.store.book();
  return fonts;
}

// The bytes a source was read from: its text behind the mark, if the file began with one.
Bytes bytes_of(const Source& source, bool bom) {
  std::string text = bom ? std::string(kByteOrderMark) : std::string();
  text += source.text();
  return Bytes::from_string(text);
}

// Released files below this size stay plain: packing them would save little.
constexpr size_t kPackFrom = size_t{64} << 10;
// Packed apart, so that the chunks of a long file are packed at once on the pool.
constexpr size_t kPackChunk = size_t{256} << 10;

struct FreeCompressor {
  void operator()(libdeflate_compressor* packer) const { libdeflate_free_compressor(packer); }
};
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* unpacker) const { libdeflate_free_decompressor(unpacker); }
};

}  // namespace

// A released file's bytes, deflated chunk by chunk: a one-shot compile reads them again only to
// place a diagnostic, and plain they would stay as large as the file (3.2 MB at 1,000 sections)
// beside the laid-out document. libdeflate's fastest level packs text to about a third, at about a
// third of zlib's cost.
struct ProjectWorld::PackedBytes {
  std::vector<std::vector<uint8_t>> chunks;
  std::vector<size_t> sizes;  // each chunk's unpacked

  // None when the packer fails: the bytes then stay plain.
  static std::shared_ptr<const PackedBytes> pack(const Bytes& bytes) {
    std::span<const uint8_t> data = bytes.as_slice();
    auto packed = std::make_shared<PackedBytes>();
    const size_t count = (data.size() + kPackChunk - 1) / kPackChunk;
    packed->chunks.resize(count);
    packed->sizes.resize(count);
    std::atomic<bool> failed{false};
    for_each_index(count, [&](size_t i) {
      std::span<const uint8_t> part = data.subspan(i * kPackChunk, std::min(kPackChunk, data.size() - i * kPackChunk));
      std::unique_ptr<libdeflate_compressor, FreeCompressor> packer(libdeflate_alloc_compressor(1));
      size_t size = packer ? libdeflate_deflate_compress_bound(packer.get(), part.size()) : 0;
      std::vector<uint8_t>& out = packed->chunks[i];
      out.resize(size);
      if (packer) size = libdeflate_deflate_compress(packer.get(), part.data(), part.size(), out.data(), out.size());
      if (size == 0) {
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      out.resize(size);
      shrink_exact(out);
      packed->sizes[i] = part.size();
    });
    if (failed.load()) return nullptr;
    return packed;
  }

  // None when a chunk does not unpack to its size.
  std::optional<Bytes> unpack() const {
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> unpacker(libdeflate_alloc_decompressor());
    if (!unpacker) return std::nullopt;
    size_t total = 0;
    for (size_t size : sizes) total += size;
    std::vector<uint8_t> data(total);
    size_t at = 0;
    for (size_t i = 0; i < chunks.size(); i++) {
      size_t size = 0;
      if (libdeflate_deflate_decompress(unpacker.get(), chunks[i].data(), chunks[i].size(), data.data() + at, sizes[i],
                                        &size) != LIBDEFLATE_SUCCESS ||
          size != sizes[i])
        return std::nullopt;
      at += size;
    }
    return Bytes::from_vec(std::move(data));
  }
};

std::optional<Bytes> ProjectWorld::kept_bytes(Entry& entry) {
  if (entry.bytes) return entry.bytes;
  if (!entry.packed) return std::nullopt;
  // Read again, the file is likely read more: it stays plain from now on.
  entry.bytes = entry.packed->unpack();
  entry.packed.reset();
  return entry.bytes;
}

ClockReading system_clock_reading() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  int64_t offset = localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
  return ClockReading{static_cast<int64_t>(now), offset};
}

std::optional<Datetime> today_from(const ClockReading& reading, std::optional<TodayOffset> offset) {
  int64_t shift = offset ? offset->duration.seconds : reading.local_offset_seconds;
  std::time_t shifted;
  if (__builtin_add_overflow(reading.utc_seconds, shift, &shifted)) return std::nullopt;
  std::tm parts{};
  // Far offsets reach years that the calendar of dates does not hold.
  if (gmtime_r(&shifted, &parts) == nullptr) return std::nullopt;
  return Datetime::from_ymd(parts.tm_year + 1900, static_cast<uint8_t>(parts.tm_mon + 1),
                            static_cast<uint8_t>(parts.tm_mday));
}

const ProjectFonts& project_fonts(bool installed) {
  // Never destroyed: fonts handed out may outlive static destruction in other units.
  if (installed) {
    static const ProjectFonts* with_installed = new ProjectFonts(build_fonts(true));
    return *with_installed;
  }
  static const ProjectFonts* builtin_only = new ProjectFonts(build_fonts(false));
  return *builtin_only;
}

ProjectWorld::ProjectWorld(Library library, std::filesystem::path root, FileId main, ProjectWorldOptions options)
    : m_library(std::move(library)),
      m_root(std::move(root)),
      m_main(main),
      m_installed_fonts(options.installed_fonts),
      m_clock(options.clock ? std::move(options.clock) : Clock(system_clock_reading)),
      m_packages(std::move(options.packages)) {}

ProjectWorld::~ProjectWorld() = default;

void ProjectWorld::reset() {
  std::lock_guard lock(m_lock);
  m_files.clear();
  m_package_folders.clear();
}

void ProjectWorld::set_main_text(std::string_view text) {
  std::optional<Source> base;
  {
    std::lock_guard lock(m_lock);
    // No handle was handed out, or all came back, and none can be taken while the lock is held:
    // the text and its tree change where they are, instead of first copying the whole text and
    // the tree's top record with a count in each of its children.
    if (m_main_text && m_main_text->only_handle()) {
      m_main_text->replace(text);
      return;
    }
    if (m_main_text) {
      base = m_main_text;
    } else if (auto found = m_files.find(m_main); found != m_files.end()) {
      base = found->second.source;
    }
  }
  std::optional<Source> next;
  if (base) {
    // Editing a copy leaves the sources already handed out as they were.
    next = *base;
    next->replace(text);
  } else {
    next = Source::new_(m_main, std::string(text));
  }
  std::optional<Source> replaced;
  {
    std::lock_guard lock(m_lock);
    replaced = std::exchange(m_main_text, std::move(next));
  }
  // The text an edit replaces is freed off its path: the tree's records are many.
  memo::Dropped dropped;
  for (std::optional<Source>* old : {&replaced, &base})
    if (*old) dropped.push_back(std::make_shared<const Source>(std::move(**old)));
  memo::release_later(std::move(dropped));
}

FileResult<std::filesystem::path> ProjectWorld::package_folder(const PackageSpec& spec) const {
  {
    std::lock_guard lock(m_lock);
    if (auto found = m_package_folders.find(spec); found != m_package_folders.end()) return found->second;
  }
  // Outside the lock: a download can take long. Two threads may both ask; either answer serves.
  FileResult<std::filesystem::path> folder = Err(FileError::from_package(PackageError::not_found(spec)));
  if (m_packages) {
    auto obtained = m_packages->obtain(spec);
    if (obtained.is_ok()) {
      folder = obtained.release_value();
    } else {
      folder = Err(FileError::from_package(obtained.release_error()));
    }
  }
  std::lock_guard lock(m_lock);
  return m_package_folders.emplace(spec, std::move(folder)).first->second;
}

FileResult<std::filesystem::path> ProjectWorld::resolve(FileId id) const {
  const RootedPath& path = id.get();
  std::filesystem::path root = m_root;
  if (const auto& spec = path.root.package_spec()) root = RUNEL_TRY(package_folder(*spec));
  auto host = path.path.realize(root);
  if (host.is_err()) return Err(FileError::access_denied());
  return host.release_value();
}

FileResult<Bytes> ProjectWorld::read_bytes(FileId id) const {
  {
    std::lock_guard lock(m_lock);
    if (auto found = m_files.find(id); found != m_files.end()) {
      Entry& entry = found->second;
      if (std::optional<Bytes> kept = kept_bytes(entry)) return *kept;
      if (entry.source) return *(entry.bytes = bytes_of(*entry.source, entry.bom));
    }
  }
  Bytes bytes = RUNEL_TRY(read_from_disk(id));
  std::lock_guard lock(m_lock);
  m_files[id].bytes = bytes;
  return bytes;
}

FileResult<Bytes> ProjectWorld::read_from_disk(FileId id) const {
  std::filesystem::path path = RUNEL_TRY(resolve(id));
  const auto& spec = id.get().root.package_spec();
  std::filesystem::path root = spec ? RUNEL_TRY(package_folder(*spec)) : m_root;
  auto read = read_beneath(root, id.get().path.get_without_slash());
  if (read.is_err()) return Err(file_error_of(read.error(), path));
  return read.release_value();
}

FileResult<Source> ProjectWorld::read_source(FileId id) const {
  std::optional<Bytes> kept;
  {
    std::lock_guard lock(m_lock);
    if (auto found = m_files.find(id); found != m_files.end()) {
      if (found->second.source) return *found->second.source;
      kept = kept_bytes(found->second);
    }
  }
  // Bytes read for the source alone are not kept: the source holds them, and a long main file
  // would be held twice.
  Bytes bytes = kept ? std::move(*kept) : RUNEL_TRY(read_from_disk(id));
  std::string_view text = bytes.as_chars();
  if (validate_utf8(text).is_err()) return Err(FileError::invalid_utf8());
  const bool bom = text.starts_with(kByteOrderMark);
  if (bom) text.remove_prefix(kByteOrderMark.size());
  Source source = Source::new_(id, std::string(text));
  std::lock_guard lock(m_lock);
  Entry& entry = m_files[id];
  entry.source = source;
  entry.bom = bom;
  return source;
}

FileResult<Source> ProjectWorld::source(FileId id) const {
  if (id == m_main) {
    std::lock_guard lock(m_lock);
    if (m_main_text) return *m_main_text;
  }
  return read_source(id);
}

FileResult<Bytes> ProjectWorld::file(FileId id) const {
  if (id == m_main) {
    std::lock_guard lock(m_lock);
    if (m_main_text) return Bytes::from_string(m_main_text->text());
  }
  return read_bytes(id);
}

std::vector<Source> ProjectWorld::release_trees() const {
  std::vector<Source> released;
  std::vector<std::pair<FileId, Bytes>> to_pack;
  {
    std::lock_guard lock(m_lock);
    for (auto& [id, entry] : m_files) {
      if (!entry.source) continue;
      // Read from these bytes again, the file gives the same text even if the disk changed since.
      if (!entry.bytes && !entry.packed) entry.bytes = bytes_of(*entry.source, entry.bom);
      released.push_back(std::move(*entry.source));
      entry.source.reset();
      if (entry.bytes && entry.bytes->size() >= kPackFrom) to_pack.emplace_back(id, *entry.bytes);
    }
  }
  // Packed outside the lock: the calling thread may run other jobs of the pool meanwhile, and one
  // of them may read a file. A file whose source was read again meanwhile stays plain.
  for (auto& [id, bytes] : to_pack) {
    std::shared_ptr<const PackedBytes> packed = PackedBytes::pack(bytes);
    if (!packed) continue;
    std::lock_guard lock(m_lock);
    auto found = m_files.find(id);
    if (found == m_files.end() || found->second.source || !found->second.bytes ||
        found->second.bytes->as_slice().data() != bytes.as_slice().data())
      continue;
    found->second.packed = std::move(packed);
    found->second.bytes.reset();
  }
  return released;
}

const FontBook& ProjectWorld::book() const { return project_fonts(m_installed_fonts).book; }

std::optional<Font> ProjectWorld::font(size_t index) const { return project_fonts(m_installed_fonts).store.font(index); }

u128 ProjectWorld::font_answer(size_t index) const {
  return project_fonts(m_installed_fonts).store.font_answer(index);
}

std::optional<Datetime> ProjectWorld::today(std::optional<TodayOffset> offset) const {
  return today_from(m_clock(), offset);
}

}  // namespace runel::kit
