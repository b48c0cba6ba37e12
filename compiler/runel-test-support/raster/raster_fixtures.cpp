/*
 * Builds tiny PNG, JPEG, GIF and WebP files in memory and returns each as a byte vector. The PNG
 * container is written by hand around a zlib stream, JPEG and GIF come whole from their libraries,
 * and WebP is encoded by its library and rewrapped when a colour profile is given. The small
 * writers at the top append integers and chunks to a growing vector in the byte order each
 * container wants. The payloads from `phys` and `exif` are not images: they go into a PNG chunk
 * and into the JPEG options.
 */
#include "raster_fixtures.h"

#include <cstdio>  // jpeglib.h needs FILE
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace runel::fixtures {

namespace {

// Most significant byte first, as PNG and the big-endian TIFF data want it: 0x01020304 is appended
// as 01 02 03 04.
void put_be32(ByteVec& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Least significant byte first, the order of RIFF sizes.
void put_le32(ByteVec& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_be16(ByteVec& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length counts the payload alone, while the checksum covers type and payload. That is why
// `start` is taken after the length has been written.
void put_chunk(ByteVec& out, std::string_view type, const ByteVec& payload) {
  put_be32(out, static_cast<uint32_t>(payload.size()));
  size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), payload.begin(), payload.end());
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_be32(out, static_cast<uint32_t>(crc));
}

// RIFF chunks start at even offsets, so an odd payload is followed by a zero byte that the size
// does not count: 3 bytes of payload store size 3 and take up 4.
void put_riff_chunk(ByteVec& out, std::string_view type, const ByteVec& payload) {
  out.insert(out.end(), type.begin(), type.end());
  put_le32(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2) out.push_back(0);
}

}  // namespace

ByteVec png(uint32_t width, uint32_t height, uint8_t color_type, uint8_t depth, const ByteVec& samples,
            const std::vector<PngChunk>& chunks) {
  ByteVec out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  ByteVec header;
  put_be32(header, width);
  put_be32(header, height);
  // After depth and colour type come the compression method, the filter method and the interlace
  // flag, all 0.
  header.insert(header.end(), {depth, color_type, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  for (const PngChunk& chunk : chunks) put_chunk(out, chunk.type, chunk.payload);
  // The row length comes from the sample count, not from colour type and depth: 12 bytes over 2
  // rows give 6 per row. A height of zero skips the division.
  size_t row = height ? samples.size() / height : 0;
  ByteVec raw;
  for (uint32_t y = 0; y < height; y++) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), samples.begin() + y * row, samples.begin() + (y + 1) * row);
  }
  // `size` goes in as the worst-case capacity and comes back as the compressed length, to which
  // the buffer is then cut.
  uLongf size = compressBound(raw.size());
  ByteVec packed(size);
  compress(packed.data(), &size, raw.data(), raw.size());
  packed.resize(size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

ByteVec phys(uint32_t x, uint32_t y, uint8_t unit) {
  ByteVec out;
  put_be32(out, x);
  put_be32(out, y);
  out.push_back(unit);
  return out;
}

ByteVec jpeg(uint32_t width, uint32_t height, int components, const ByteVec& samples, const JpegOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates the output buffer and updates `buffer` and `size`; destroying the
  // compressor does not release it, so it is freed by hand after the copy.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. They also reset the JFIF
  // fields, so the overrides must come after this call.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  cinfo.write_JFIF_header = options.jfif_unit.has_value();
  if (options.jfif_unit) {
    cinfo.density_unit = *options.jfif_unit;
    cinfo.X_density = options.x_density;
    cinfo.Y_density = options.y_density;
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Extra markers can only be written between the start of compression and the first scanline.
  if (!options.exif.empty()) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, options.exif.data(), static_cast<unsigned>(options.exif.size()));
  }
  if (!options.icc.empty())
    jpeg_write_icc_profile(&cinfo, options.icc.data(), static_cast<unsigned>(options.icc.size()));
  size_t stride = size_t{width} * components;
  // `next_scanline` is advanced by the library with each row written, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  ByteVec out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Entries are listed in ascending tag order, as TIFF requires. A rational takes 8 bytes and cannot
// fit an entry's 4-byte value field, so it is collected in `data` and the entry holds its offset.
ByteVec exif(const ExifEntries& entries) {
  struct Entry {
    uint16_t tag;
    uint16_t format;
    uint32_t value;  // inline value, or offset of the rational
    std::pair<uint32_t, uint32_t> rational;
  };
  std::vector<Entry> list;
  // A 16-bit value sits at the left of the 4-byte field, hence the shift: orientation 6 is written
  // as 00 06 00 00.
  if (entries.orientation) list.push_back({274, 3, uint32_t{*entries.orientation} << 16, {}});
  if (entries.x_resolution) list.push_back({282, 5, 0, *entries.x_resolution});
  if (entries.y_resolution) list.push_back({283, 5, 0, *entries.y_resolution});
  ByteVec tiff = {'M', 'M', 0, 42};
  put_be32(tiff, 8);
  // Offsets count from the "MM" mark: 8 bytes of header, 2 of entry count, 12 per entry and 4 for
  // the next directory's offset. With all three entries the data starts at 50, so the two
  // rationals lie at 50 and 58.
  uint32_t data_offset = 8 + 2 + 12 * static_cast<uint32_t>(list.size()) + 4;
  ByteVec data;
  put_be16(tiff, static_cast<uint16_t>(list.size()));
  for (const Entry& entry : list) {
    put_be16(tiff, entry.tag);
    put_be16(tiff, entry.format);
    put_be32(tiff, 1);
    if (entry.format == 5) {
      put_be32(tiff, data_offset + static_cast<uint32_t>(data.size()));
      put_be32(data, entry.rational.first);
      put_be32(data, entry.rational.second);
    } else {
      put_be32(tiff, entry.value);
    }
  }
  // A zero offset says that no further directory follows.
  put_be32(tiff, 0);
  tiff.insert(tiff.end(), data.begin(), data.end());
  ByteVec out = {'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), tiff.begin(), tiff.end());
  return out;
}

ByteVec gif(uint32_t width, uint32_t height, const std::vector<ByteVec>& frames) {
  ByteVec out;
  int error = 0;
  // The library hands every piece of output to the callback, which finds `out` through `UserData`.
  // Closing the file still writes the trailer, so `out` is complete only after that.
  GifFileType* file = EGifOpen(
      &out,
      [](GifFileType* gif, const GifByteType* bytes, int length) {
        auto* sink = static_cast<ByteVec*>(gif->UserData);
        sink->insert(sink->end(), bytes, bytes + length);
        return length;
      },
      &error);
  const GifColorType colors[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(file, true);
  // The screen descriptor takes its own copy of the colour map, so `map` stays ours to free at the
  // end.
  EGifPutScreenDesc(file, static_cast<int>(width), static_cast<int>(height), 2, 0, map);
  for (const ByteVec& frame : frames) {
    EGifPutImageDesc(file, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr);
    for (uint32_t y = 0; y < height; y++) {
      EGifPutLine(file, const_cast<GifPixelType*>(frame.data() + y * width), static_cast<int>(width));
    }
  }
  EGifCloseFile(file, &error);
  GifFreeMapObject(map);
  return out;
}

ByteVec webp(uint32_t width, uint32_t height, const ByteVec& rgba, const std::optional<ByteVec>& icc) {
  uint8_t* encoded = nullptr;
  size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                       static_cast<int>(width * 4), &encoded);
  ByteVec simple(encoded, encoded + size);
  WebPFree(encoded);
  if (!icc) return simple;
  // The image chunk of the simple file, wrapped anew behind VP8X and ICCP.
  uint32_t length = simple[16] | (simple[17] << 8) | (simple[18] << 16) | (uint32_t{simple[19]} << 24);
  ByteVec image(simple.begin() + 20, simple.begin() + 20 + length);
  ByteVec vp8x = {0x20 | 0x10, 0, 0, 0};  // ICC and alpha flags
  // The canvas size is stored less one in 24 bits, low byte first: a width of 300 becomes 299,
  // written 2B 01 00.
  for (uint32_t v : {width - 1, height - 1}) {
    for (int shift = 0; shift < 24; shift += 8) vp8x.push_back(static_cast<uint8_t>(v >> shift));
  }
  ByteVec body = {'W', 'E', 'B', 'P'};
  put_riff_chunk(body, "VP8X", vp8x);
  put_riff_chunk(body, "ICCP", *icc);
  put_riff_chunk(body, std::string_view(reinterpret_cast<const char*>(simple.data() + 12), 4), image);
  ByteVec out = {'R', 'I', 'F', 'F'};
  // The RIFF size covers "WEBP" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
  put_le32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace runel::fixtures
