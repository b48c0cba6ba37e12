#include "visualize/image/exif.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <vector>

#include "runel/utils/shared_library.h"

namespace runel {

namespace {

// libexif is loaded with the first record read: documents without images never need it.
#define RUNEL_EXIF_FUNCTIONS(X)                                                                            \
  X(exif_, data_new) X(exif_, data_unset_option) X(exif_, data_load_data) X(exif_, data_unref)             \
  X(exif_, data_get_byte_order) X(exif_, content_get_entry) X(exif_, format_get_size) X(exif_, get_short)  \
  X(exif_, get_long) X(exif_, get_rational)

struct ExifApi {
  RUNEL_EXIF_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

Result<void, SharedString> fill(const SharedLibrary& library, ExifApi& api) {
  RUNEL_EXIF_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

// A record has no error channel for a missing library: the process ends with the loader's reason.
const ExifApi& exif() { return load_table_or_exit<ExifApi>("libexif.so.12", &fill); }

uint32_t exif_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t exif_le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool is_chunk_type(std::span<const uint8_t> type, const char* name) { return std::memcmp(type.data(), name, 4) == 0; }

// The payload of a WebP's EXIF chunk; empty when there is none.
std::span<const uint8_t> webp_exif(std::span<const uint8_t> data) {
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WEBP", 4) != 0) {
    return {};
  }
  size_t pos = 12;
  // The pad byte of a last odd chunk may be missing: `pos` can then pass the end by one.
  while (pos <= data.size() && data.size() - pos >= 8) {
    uint32_t length = exif_le32(data.data() + pos + 4);
    if (length > data.size() - pos - 8) return {};
    if (std::memcmp(data.data() + pos, "EXIF", 4) == 0) return data.subspan(pos + 8, length);
    // Chunks are padded to an even length.
    pos += 8 + size_t{length} + (length & 1);
  }
  return {};
}

std::span<const uint8_t> png_exif(std::span<const uint8_t> data) {
  std::span<const uint8_t> found;
  (void)walk_png_chunks(
      data,
      [](void* context, std::span<const uint8_t> type, std::span<const uint8_t> payload) {
        if (is_chunk_type(type, "eXIf")) *static_cast<std::span<const uint8_t>*>(context) = payload;
      },
      &found);
  return found;
}

ExifData* load_exif(const uint8_t* bytes, size_t size) {
  ExifData* data = exif().data_new();
  if (!data) return nullptr;
  // libexif would otherwise add the mandatory EXIF entries with their defaults, inventing
  // an orientation and a resolution the file never stated.
  exif().data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif().data_load_data(data, bytes, static_cast<unsigned>(size));
  return data;
}

const ExifEntry* primary_entry(void* data, ExifTag tag) {
  ExifContent* ifd = static_cast<ExifData*>(data)->ifd[EXIF_IFD_0];
  if (!ifd) return nullptr;
  const ExifEntry* entry = exif().content_get_entry(ifd, tag);
  if (!entry || entry->components < 1 || !entry->data) return nullptr;
  if (entry->size < exif().format_get_size(entry->format)) return nullptr;
  return entry;
}

}  // namespace

bool walk_png_chunks(std::span<const uint8_t> data,
                     void (*visit)(void*, std::span<const uint8_t>, std::span<const uint8_t>), void* context) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) return false;
  size_t pos = 8;
  while (pos < data.size()) {
    if (data.size() - pos < 12) return false;
    uint32_t length = exif_be32(data.data() + pos);
    std::span<const uint8_t> type = data.subspan(pos + 4, 4);
    if (is_chunk_type(type, "IDAT")) return true;
    if (length > data.size() - pos - 12) return false;
    visit(context, type, data.subspan(pos + 8, length));
    pos += 12 + size_t{length};
  }
  return true;
}

std::optional<ExifRecord> ExifRecord::read(std::span<const uint8_t> data) {
  ExifData* record = nullptr;
  std::span<const uint8_t> tiff = png_exif(data);
  if (tiff.empty()) tiff = webp_exif(data);
  if (!tiff.empty()) {
    // libexif reads bare EXIF data only behind its "Exif" header.
    std::vector<uint8_t> framed = {'E', 'x', 'i', 'f', 0, 0};
    // Some writers keep the header inside the chunk.
    if (tiff.size() >= 6 && std::memcmp(tiff.data(), framed.data(), 6) == 0) tiff = tiff.subspan(6);
    framed.insert(framed.end(), tiff.begin(), tiff.end());
    record = load_exif(framed.data(), framed.size());
  } else if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    record = load_exif(data.data(), data.size());
  }
  if (!record) return std::nullopt;
  if (!record->ifd[EXIF_IFD_0] || record->ifd[EXIF_IFD_0]->count == 0) {
    exif().data_unref(record);
    return std::nullopt;
  }
  return ExifRecord(record);
}

ExifRecord::ExifRecord(ExifRecord&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }

ExifRecord::~ExifRecord() {
  if (m_data) exif().data_unref(static_cast<ExifData*>(m_data));
}

std::optional<uint32_t> ExifRecord::orientation() const {
  const ExifEntry* entry = primary_entry(m_data, EXIF_TAG_ORIENTATION);
  if (!entry) return std::nullopt;
  ExifByteOrder order = exif().data_get_byte_order(static_cast<ExifData*>(m_data));
  switch (entry->format) {
    case EXIF_FORMAT_BYTE:
      return entry->data[0];
    case EXIF_FORMAT_SHORT:
      return exif().get_short(entry->data, order);
    case EXIF_FORMAT_LONG:
      return exif().get_long(entry->data, order);
    default:
      return std::nullopt;
  }
}

std::optional<double> ExifRecord::rational(uint16_t tag) const {
  const ExifEntry* entry = primary_entry(m_data, static_cast<ExifTag>(tag));
  if (!entry || entry->format != EXIF_FORMAT_RATIONAL) return std::nullopt;
  ExifByteOrder order = exif().data_get_byte_order(static_cast<ExifData*>(m_data));
  ExifRational value = exif().get_rational(entry->data, order);
  return static_cast<double>(value.numerator) / static_cast<double>(value.denominator);
}

}  // namespace runel
