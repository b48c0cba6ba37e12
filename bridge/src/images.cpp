// The image table of the display lists, how long its images live, and the two entries that hand
// them out.
#include "images.h"

#include <algorithm>
#include <cmath>

#include "arena.h"
#include "c_results.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/pdf.h"
#include "runel/library/visualize/raster.h"
#include "runel/library/visualize/svg.h"
#include "runel_bridge.h"
#include "svg.h"

namespace runel::bridge {

namespace {

constexpr float k_max_image_side = 4000.0F;

RgbaPixels transparent_pixel() { return RgbaPixels{{0, 0, 0, 0}, 1, 1}; }

struct ImageSize {
  uint32_t width;
  uint32_t height;
};

// 3 pixels a point of the placement, or the drawing's own size rounded up where the placement has
// no area; each side clamped on its own.
ImageSize image_target_size(double width, double height, float own_width, float own_height) {
  float w = std::ceil(3.0F * static_cast<float>(width));
  float h = std::ceil(3.0F * static_cast<float>(height));
  // Written as a negation so that NaN also falls back to the own size. Both sides fall back
  // together: 100 by 50 points gives 300 by 150, while 0 by 50 takes neither side from the
  // placement.
  if (!(w >= 1.0F && h >= 1.0F)) {
    w = std::ceil(own_width);
    h = std::ceil(own_height);
  }
  // NaN passes through clamp unchanged and has no defined integer conversion, so it becomes 1
  // first. A placement of 2000 by 10 points gives 6000 by 30 and ends as 4000 by 30.
  auto side = [](float v) { return static_cast<uint32_t>(std::clamp(std::isnan(v) ? 1.0F : v, 1.0F, k_max_image_side)); };
  return {side(w), side(h)};
}

// The two common 8-bit layouts are copied directly; every other layout is read sample by sample as
// floats, which is slower but needs no case of its own.
RgbaPixels raster_pixels(const RasterImage& raster) {
  const PixelBuffer& buffer = *raster.pixels();
  RgbaPixels out{{}, buffer.width(), buffer.height()};
  size_t count = static_cast<size_t>(buffer.width()) * buffer.height();
  out.bytes.resize(count * 4);
  std::span<const uint8_t> in = buffer.bytes();
  switch (buffer.layout()) {
    case PixelLayout::Rgba8:
      std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(count * 4), out.bytes.begin());
      return out;
    case PixelLayout::Rgb8:
      for (size_t i = 0; i < count; ++i) {
        // Three bytes become four: pixel 2 is read from byte 6 and written at byte 8, with its
        // opaque alpha at byte 11.
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, out.bytes.begin() + static_cast<std::ptrdiff_t>(4 * i));
        out.bytes[4 * i + 3] = 255;
      }
      return out;
    default:
      break;
  }
  bool alpha = pixel_layout_has_alpha(buffer.layout());
  // One channel left after taking off alpha means grey. Channel 0 then fills red, green and blue,
  // and alpha is read from channel 1 instead of 3.
  bool grey = pixel_layout_channels(buffer.layout()) - (alpha ? 1 : 0) == 1;
  // Clamping keeps samples outside 0 to 1 from wrapping in the narrow cast; 0.5 becomes 127.5 and
  // rounds to 128.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); };
  for (uint32_t y = 0; y < buffer.height(); ++y) {
    for (uint32_t x = 0; x < buffer.width(); ++x) {
      uint8_t* px = out.bytes.data() + (static_cast<size_t>(y) * buffer.width() + x) * 4;
      for (uint32_t c = 0; c < 3; ++c) px[c] = byte(buffer.sample(x, y, grey ? 0 : c));
      px[3] = alpha ? byte(buffer.sample(x, y, grey ? 1 : 3)) : 255;
    }
  }
  return out;
}

RgbaPixels svg_pixels(const SvgImage& svg, double width, double height) {
  std::span<const uint8_t> data = svg.data().deref();
  std::optional<SvgDocument> document = SvgDocument::open(data);
  if (!document) return transparent_pixel();
  ImageSize size = image_target_size(width, height, static_cast<float>(svg.width()), static_cast<float>(svg.height()));
  // The vector starts zeroed, so the drawing begins on a fully transparent surface.
  RgbaPixels out{std::vector<uint8_t>(static_cast<size_t>(size.width) * size.height * 4), size.width, size.height};
  if (!document->draw(size.width, size.height, out.bytes)) return transparent_pixel();
  unpremultiply(out.bytes);
  return out;
}

RgbaPixels pdf_pixels(const PdfImage& pdf, double width, double height) {
  // The negated comparisons turn away NaN sizes as well as zero and negative ones.
  if (!(pdf.width() > 0) || !(pdf.height() > 0)) return transparent_pixel();
  ImageSize size = image_target_size(width, height, pdf.width(), pdf.height());
  std::optional<std::vector<uint8_t>> drawn =
      render_pdf_page(pdf.document().data().deref(), pdf.page_index(), size.width, size.height);
  if (!drawn) return transparent_pixel();
  unpremultiply(*drawn);
  return RgbaPixels{std::move(*drawn), size.width, size.height};
}

}  // namespace

void unpremultiply(std::span<uint8_t> rgba) {
  // The bound `i + 3` leaves an incomplete last pixel untouched.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    uint32_t a = rgba[i + 3];
    if (a == 255) continue;
    for (size_t c = 0; c < 3; ++c) {
      // Adding `a / 2` rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A colour
      // above its alpha, such as 200 at 100, would give 510 and is held at 255. Alpha 0 is handled
      // apart to avoid dividing by zero.
      rgba[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (rgba[i + c] * 255u + a / 2) / a));
    }
  }
}

RgbaPixels rasterize_image(const Image& image, double width, double height) {
  switch (image.kind()) {
    case Image::Kind::Raster:
      return raster_pixels(image.raster());
    case Image::Kind::Svg:
      return svg_pixels(image.svg(), width, height);
    case Image::Kind::Pdf:
      return pdf_pixels(image.pdf(), width, height);
  }
  return transparent_pixel();
}

uint32_t enter_image(ImageTable& table, const std::shared_ptr<const Image>& image, double width, double height) {
  // Images are matched by content hash, so equal images share one index even when they are
  // separate objects. The number is claimed here, but `next` moves on only once the entry is
  // stored below.
  auto [at, inserted] = table.index.try_emplace(image->hash128(), table.next);
  if (!inserted) return at->second;
  // The size of this first placement is kept because a PDF page is drawn later, when
  // `runel_image_data` first asks for its pixels.
  ImageEntry entry{image, width, height, std::nullopt};
  if (image->kind() != Image::Kind::Pdf) entry.pixels = rasterize_image(*image, width, height);
  table.images.emplace(table.next++, std::move(entry));
  return at->second;
}

// Works as mark and sweep: first every entry named by a kept list is stamped with the current
// round, then entries with another stamp are erased. This relies on the round having changed since
// the last sweep, or old stamps would still count.
void release_unnamed_images(BridgeState& state) {
  ImageTable& table = state.image_table;
  const uint64_t round = state.compile_round;
  auto stamp = [&](const PageList& list) {
    // A list may name an index that the table does not hold, so each one is looked up and passed
    // over if absent.
    for (uint32_t index : list.images) {
      if (auto entry = table.images.find(index); entry != table.images.end()) entry->second.named = round;
    }
  };
  for (const auto& [content, list] : state.earlier_lists) stamp(*list);
  for (const auto& [page, list] : state.display_lists) stamp(*list);
  std::erase_if(table.images, [&](const auto& item) {
    const ImageEntry& entry = item.second;
    if (entry.named == round) return false;
    // The hash must go together with the entry; otherwise the same image entered again would get
    // back an index with no pixels behind it.
    table.index.erase(entry.image->hash128());
    return true;
  });
}

}  // namespace runel::bridge

namespace bridge = runel::bridge;

// The length is zeroed before the lookup, so an unknown index answers null with length 0 and
// leaves width and height as they were. The lock is held throughout because the call may fill in
// the entry's pixels, which later calls reuse.
extern "C" uint8_t* runel_image_data(uint32_t image_index, uint32_t* width, uint32_t* height, size_t* length) noexcept {
  if (length == nullptr) return nullptr;
  *length = 0;
  bridge::StateAccess access = bridge::lock_state();
  auto& images = access.state.image_table.images;
  auto found = images.find(image_index);
  if (found == images.end()) return nullptr;
  bridge::ImageEntry& entry = found->second;
  // A PDF page is drawn once, at the size of the placement that entered it.
  if (!entry.pixels) entry.pixels = bridge::rasterize_image(*entry.image, entry.width, entry.height);
  if (width != nullptr) *width = entry.pixels->width;
  if (height != nullptr) *height = entry.pixels->height;
  return bridge::c_bytes(entry.pixels->bytes, length);
}

// Hands out the whole PDF file rather than one page, which is why the page index is reported
// beside it. Other image kinds answer null, and nothing is rasterised here.
extern "C" uint8_t* runel_image_pdf_data(uint32_t image_index, int32_t* page, size_t* length) noexcept {
  if (length == nullptr) return nullptr;
  *length = 0;
  bridge::StateAccess access = bridge::lock_state();
  const auto& images = access.state.image_table.images;
  auto found = images.find(image_index);
  if (found == images.end() || found->second.image->kind() != runel::Image::Kind::Pdf) return nullptr;
  const runel::PdfImage& pdf = found->second.image->pdf();
  if (page != nullptr) *page = static_cast<int32_t>(static_cast<uint32_t>(pdf.page_index()));
  return bridge::c_bytes(pdf.document().data().deref(), length);
}
