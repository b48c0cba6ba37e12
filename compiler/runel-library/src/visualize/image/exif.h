// ExifRecord: the EXIF metadata of an image file, read with libexif, which stays in exif.cpp.
//
// Owns the parsed record; moved, never copied. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace runel {

class ExifRecord {
 public:
  // The record of a JPEG file, of a PNG's eXIf chunk or of a WebP's EXIF chunk; none when there
  // is none or it cannot be read.
  static std::optional<ExifRecord> read(std::span<const uint8_t> data);

  ExifRecord(ExifRecord&& other) noexcept;
  ExifRecord& operator=(ExifRecord&&) = delete;
  ~ExifRecord();

  // The first value of the primary image's Orientation entry, when it reads as an unsigned integer.
  std::optional<uint32_t> orientation() const;
  // The first value of the primary image's rational entry `tag` (XResolution, YResolution) as
  // numerator ÷ denominator.
  std::optional<double> rational(uint16_t tag) const;

 private:
  explicit ExifRecord(void* data) : m_data(data) {}
  void* m_data;  // ExifData
};

// Walks the chunks of a PNG stream up to its first image data, calling `visit(type, payload)` for
// each. False when the data is no PNG or a chunk runs past the end.
bool walk_png_chunks(std::span<const uint8_t> data,
                     void (*visit)(void* context, std::span<const uint8_t> type, std::span<const uint8_t> payload),
                     void* context);

// The pixel density in dots per inch: from the EXIF resolution (the larger of X and Y), else
// from a JFIF header, else from a PNG's pHYs chunk in pixels per metre.
std::optional<double> determine_dpi(std::span<const uint8_t> data, const ExifRecord* exif);

}  // namespace runel
