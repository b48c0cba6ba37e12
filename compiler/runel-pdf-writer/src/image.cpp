// Image objects: the JPEG frame header read by a marker walk, samples compressed once.
#include "runel/pdf_writer/image.h"

#include <string_view>

#include "state.h"

namespace runel::pdf_writer {

namespace {

// Holds what read_jpeg finds. A zero width or height can come through here and is turned away by
// image_from_jpeg, not by the walk.
struct JpegInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t components = 0;
  uint8_t precision = 0;
  bool adobe = false;
};

// Reads two bytes with the high one first, so 0x01 0x2C gives 300. The caller must have checked
// that at + 1 is in range.
uint16_t be16(std::span<const uint8_t> d, size_t at) { return static_cast<uint16_t>((d[at] << 8) | d[at + 1]); }

// Walks the markers up to the first start of frame; segments before it carry their lengths.
Result<JpegInfo, std::string> read_jpeg(std::span<const uint8_t> d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return Err(std::string("not a JPEG file"));
  JpegInfo info;
  size_t at = 2;
  // Four bytes cover a marker and the length after it, so be16 at at + 2 stays inside the data.
  while (at + 4 <= d.size()) {
    if (d[at] != 0xFF) return Err(std::string("malformed JPEG marker"));
    uint8_t marker = d[at + 1];
    // Fill bytes before a marker.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // Start of image, TEM and the restart markers stand alone. Reading a length after them would
    // take the next marker's bytes for a size.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    // After a start of scan comes entropy-coded data, not segments, so the walk ends and a file
    // without a frame header by then is an error.
    if (marker == 0xD9 || marker == 0xDA) break;
    size_t length = be16(d, at + 2);
    // The length counts its own two bytes. With a length of 17 the body has 15 bytes and the next
    // marker is at + 19; a length below 2 would make the subtraction wrap.
    if (length < 2 || at + 2 + length > d.size()) return Err(std::string("truncated JPEG segment"));
    std::span<const uint8_t> body = d.subspan(at + 4, length - 2);
    // C4, C8 and CC lie among the frame markers but are Huffman tables, a reserved code and
    // arithmetic coding conditions.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (marker == 0xEE && body.size() >= 5 && std::string_view(reinterpret_cast<const char*>(body.data()), 5) == "Adobe")
      info.adobe = true;
    if (frame) {
      // Precision takes one byte, height and width two each and the component count one, which
      // makes six.
      if (body.size() < 6) return Err(std::string("truncated JPEG frame header"));
      info.precision = body[0];
      info.height = be16(body, 1);
      info.width = be16(body, 3);
      info.components = body[5];
      return info;
    }
    at += 2 + length;
  }
  return Err(std::string("missing JPEG frame header"));
}

// A profile whose header names the image's colour space; none when it is no profile at all.
std::optional<std::string> check_profile(std::span<const uint8_t> icc, uint8_t components) {
  // An ICC header is 128 bytes long, with its signature at offset 36 and its colour space at
  // offset 16.
  if (icc.size() < 128 || std::string_view(reinterpret_cast<const char*>(icc.data()) + 36, 4) != "acsp")
    return std::string("the ICC profile is not valid");
  std::string_view space(reinterpret_cast<const char*>(icc.data()) + 16, 4);
  // Any other space gives 0, which matches no image, as both callers admit only counts of 1, 3 or
  // 4 before they get here.
  uint8_t expected = space == "GRAY" ? 1 : space == "RGB " ? 3 : space == "CMYK" ? 4 : 0;
  if (expected != components) return std::string("the ICC profile does not match the image's colours");
  return std::nullopt;
}

// Returns null and fills in failure when compression fails; on success failure is left alone.
std::shared_ptr<const std::string> compressed(std::span<const uint8_t> bytes, std::string& failure) {
  Result<std::string, std::string> packed =
      deflate_stream(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (packed.is_err()) {
    failure = packed.error();
    return nullptr;
  }
  return std::make_shared<const std::string>(packed.release_value());
}

}  // namespace

Result<ImageRef, std::string> image_from_jpeg(std::span<const uint8_t> data,
                                              std::optional<std::span<const uint8_t>> icc, bool interpolate) {
  JpegInfo info = RUNEL_TRY(read_jpeg(data));
  if (info.width == 0 || info.height == 0) return Err(std::string("JPEG image has no size"));
  if (info.components != 1 && info.components != 3 && info.components != 4)
    return Err("unsupported JPEG component count " + std::to_string(info.components));
  if (info.precision != 8) return Err("unsupported JPEG precision " + std::to_string(info.precision));
  auto image = std::make_shared<Image>();
  image->width = info.width;
  image->height = info.height;
  image->components = info.components;
  image->jpeg = true;
  // Adobe's CMYK JPEGs store their inks inverted, so full ink is 0. Grey and three-component files
  // with the marker keep their usual sense.
  image->inverted = info.adobe && info.components == 4;
  image->interpolate = interpolate;
  // The file is copied whole and never decoded, so the image does not depend on the caller's
  // buffer afterwards.
  image->data = std::make_shared<const std::string>(data.begin(), data.end());
  // An empty profile counts as none instead of failing the check.
  if (icc && !icc->empty()) {
    if (std::optional<std::string> wrong = check_profile(*icc, info.components)) return Err(std::move(*wrong));
    image->icc = std::vector<uint8_t>(icc->begin(), icc->end());
  }
  return ImageRef(std::move(image));
}

Result<ImageRef, std::string> image_from_source(const ImageSource& source, bool interpolate) {
  uint64_t w = source.width(), h = source.height();
  uint8_t n = source.components();
  uint8_t bits = source.bits();
  if (w == 0 || h == 0) return Err(std::string("image has no size"));
  if (n != 1 && n != 3) return Err("unsupported component count " + std::to_string(n));
  if (bits != 8 && bits != 16) return Err("unsupported bit depth " + std::to_string(bits));
  std::span<const uint8_t> pixels = source.pixels();
  // Rows have no padding: 10 by 4 pixels of three 16-bit components must be exactly 10 * 4 * 3 * 2
  // = 240 bytes.
  if (pixels.size() != w * h * n * (bits / 8)) return Err(std::string("pixel data do not match the image size"));
  std::optional<std::span<const uint8_t>> alpha = source.alpha();
  // Alpha has one byte per pixel even beside 16-bit colour, so the same image needs 40.
  if (alpha && alpha->size() != w * h) return Err(std::string("alpha data do not match the image size"));
  auto image = std::make_shared<Image>();
  image->width = static_cast<uint32_t>(w);
  image->height = static_cast<uint32_t>(h);
  image->components = n;
  image->bits = bits;
  image->interpolate = interpolate;
  std::string failure;
  image->data = compressed(pixels, failure);
  if (!image->data) return Err("failed to compress the pixels: " + failure);
  if (alpha) {
    image->alpha = compressed(*alpha, failure);
    if (!image->alpha) return Err("failed to compress the alpha channel: " + failure);
  }
  if (std::optional<std::span<const uint8_t>> profile = source.icc(); profile && !profile->empty()) {
    if (std::optional<std::string> wrong = check_profile(*profile, n)) return Err(std::move(*wrong));
    image->icc = std::vector<uint8_t>(profile->begin(), profile->end());
  }
  return ImageRef(std::move(image));
}

}  // namespace runel::pdf_writer
