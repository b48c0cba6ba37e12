/*
 * Recognises raster files by their leading bytes and gives formats their names, channel counts,
 * hashes and debug text. Names and channel counts come from two tables indexed by enumerator
 * value. A RasterFormat is either an exchange format or a raw pixel format, and its hash and debug
 * text branch on which accessor returns non-null.
 */
#include "runel/library/visualize/raster_format.h"

#include <cstring>

namespace runel {

namespace {

struct NamedExchange {
  ExchangeFormat format;
  std::string_view name;
};

// Lookups index by enumerator value and do not compare `format`, so the rows must stay in the
// order of the enumeration.
constexpr NamedExchange kExchange[] = {
    {ExchangeFormat::Png, "png"},
    {ExchangeFormat::Jpg, "jpg"},
    {ExchangeFormat::Gif, "gif"},
    {ExchangeFormat::Webp, "webp"},
};

struct NamedEncoding {
  PixelEncoding encoding;
  std::string_view name;
  uint32_t channels;
};

// Ordered by enumerator as well. The channel count sets the expected size of raw data: 10 by 10
// pixels of rgba8 need 400 bytes.
constexpr NamedEncoding kEncodings[] = {
    {PixelEncoding::Rgb8, "rgb8", 3},
    {PixelEncoding::Rgba8, "rgba8", 4},
    {PixelEncoding::Luma8, "luma8", 1},
    {PixelEncoding::Lumaa8, "lumaa8", 2},
};

bool has_signature(std::span<const uint8_t> data, std::string_view signature) {
  // The length test comes first so that memcmp does not read past short or empty input.
  return data.size() >= signature.size() && std::memcmp(data.data(), signature.data(), signature.size()) == 0;
}

}  // namespace

std::optional<ExchangeFormat> detect_exchange_format(std::span<const uint8_t> data) {
  using namespace std::string_view_literals;
  if (has_signature(data, "\x89PNG\r\n\x1a\n"sv)) return ExchangeFormat::Png;
  if (has_signature(data, "\xff\xd8\xff"sv)) return ExchangeFormat::Jpg;
  if (has_signature(data, "GIF89a"sv) || has_signature(data, "GIF87a"sv)) return ExchangeFormat::Gif;
  // RIFF is a general container, so the type at offset 8, after a four-byte length, must match
  // too. The 12 bytes also keep subspan(8) within the data.
  if (data.size() >= 12 && has_signature(data, "RIFF"sv) && has_signature(data.subspan(8), "WEBP"sv)) {
    return ExchangeFormat::Webp;
  }
  return std::nullopt;
}

std::string_view exchange_format_name(ExchangeFormat format) { return kExchange[static_cast<size_t>(format)].name; }

std::string_view pixel_encoding_name(PixelEncoding encoding) { return kEncodings[static_cast<size_t>(encoding)].name; }

uint32_t pixel_encoding_channels(PixelEncoding encoding) { return kEncodings[static_cast<size_t>(encoding)].channels; }

void PixelFormat::hash(StableHasher& h) const {
  h.write_usize(static_cast<uint64_t>(encoding));
  h.write_u32(width);
  h.write_u32(height);
}

std::string PixelFormat::debug() const {
  std::string name(pixel_encoding_name(encoding));
  // This ASCII arithmetic needs a lower-case first letter, which each table name has: "rgb8"
  // becomes "Rgb8".
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return "PixelFormat { encoding: " + name + ", width: " + std::to_string(width) +
         ", height: " + std::to_string(height) + " }";
}

void RasterFormat::hash(StableHasher& h) const {
  // The index goes in first, so an exchange format and a pixel format whose enumerators have the
  // same number start differently.
  h.write_usize(m_repr.index());
  if (const ExchangeFormat* format = exchange()) {
    h.write_usize(static_cast<uint64_t>(*format));
  } else {
    pixel()->hash(h);
  }
}

std::string RasterFormat::debug() const {
  if (const PixelFormat* format = pixel()) return "Pixel(" + format->debug() + ")";
  std::string name(exchange_format_name(*exchange()));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return "Exchange(" + name + ")";
}

}  // namespace runel
