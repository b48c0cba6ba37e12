/*
 * Turns an image into bytes with a web format, and those bytes into a data URL. WebImage::new_
 * hands on the source bytes of SVGs and of rasters in an exchange format, encodes raw pixels as
 * PNG, and sends PDF pages through font substitution and then SVG rendering. Two memo caches hold
 * the results: the first is keyed by the image's hash, the second by the format and data, so equal
 * web images share one URL whichever image they came from.
 */
#include "runel/web_image/web_image.h"

#include <string>
#include <utility>

#include "base64.h"
#include "pdf_embed.h"
#include "pdf_fonts.h"
#include "pdf_svg.h"
#include "png_encode.h"
#include "runel/library/visualize/image.h"
#include "runel/memo/cache.h"
#include "runel/utils/hash.h"

namespace runel {

namespace web_image_detail {

// Allocated once and never deleted, so the cache is still usable while other static objects are
// destroyed at exit.
memo::Cache<WebImage>& image_cache() {
  static auto* cache = new memo::Cache<WebImage>("web_image");
  return *cache;
}

memo::Cache<SharedString>& url_cache() {
  static auto* cache = new memo::Cache<SharedString>("web_image_url");
  return *cache;
}

// The substitute for a font the page names without its file: a standard font by name, else the
// family the descriptor's flags ask for.
bool pick_substitute(void*, const std::string& base_font, uint32_t flags, const uint8_t** data, size_t* size) {
  std::string_view name = base_font;
  // Only a plus sign at index 6 counts as the end of a subset prefix: "ABCDEF+Arial" becomes
  // "Arial", while a name without one stays whole.
  if (size_t plus = name.find('+'); plus == 6) name.remove_prefix(7);
  web_image::PdfFontQuery query = web_image::FallbackFont{};
  if (std::optional<web_image::StandardFont> standard = web_image::standard_font(name)) {
    query = *standard;
  } else {
    // The flag bits are those of a PDF font descriptor. For an unknown name ending in "-Bold" with
    // flags 66 (2 + 64), the name gives bold and the flags give serif and italic, which selects
    // Termes bold italic.
    bool bold = name.find("Bold") != std::string_view::npos || (flags & (1u << 18)) != 0;
    query = web_image::FallbackFont{(flags & 1u) != 0, (flags & 2u) != 0, bold, (flags & (1u << 6)) != 0};
  }
  std::optional<std::pair<Bytes, uint32_t>> font = web_image::resolve_pdf_font(query);
  // The output pointers are left untouched when the substitute's file is missing.
  if (!font) return false;
  // The substitutes stay loaded for the whole process.
  *data = font->first.deref().data();
  *size = font->first.deref().size();
  return true;
}

}  // namespace web_image_detail

std::string_view web_image_mime(WebImageFormat format) {
  switch (format) {
    case WebImageFormat::Png: return "image/png";
    case WebImageFormat::Jpg: return "image/jpeg";
    case WebImageFormat::Gif: return "image/gif";
    case WebImageFormat::Webp: return "image/webp";
    case WebImageFormat::Svg: return "image/svg+xml";
  }
  return "image/png";
}

namespace web_image {

// The SVG text of the page the image shows, with the page's unembedded fonts replaced by the
// built-in substitutes; no render state outlives the call.
std::string pdf_to_svg(const PdfImage& image) {
  std::span<const uint8_t> source = image.document().data().deref();
  std::vector<uint8_t> rewritten = embed_substitute_fonts(source.data(), source.size(), image.page_index(),
                                                          web_image_detail::pick_substitute, nullptr);
  // An empty result means there is no rewritten file, so the source is drawn. The span only views
  // the vector, which must live until rendering returns.
  std::span<const uint8_t> pdf = rewritten.empty() ? source : std::span<const uint8_t>(rewritten);
  return render_pdf_page_svg(pdf, image.page_index(), image.width(), image.height());
}

}  // namespace web_image

WebImage WebImage::new_(const Image& image) {
  StableHasher key;
  key.write_u128(image.hash128());
  return web_image_detail::image_cache().call(key.finish128(), [&]() -> WebImage {
    switch (image.kind()) {
      case Image::Kind::Raster: {
        const RasterImage& raster = image.raster();
        if (const ExchangeFormat* format = raster.format().exchange()) {
          // The cast relies on ExchangeFormat's enumerators having the same values as their
          // WebImageFormat counterparts; reordering one enum alone would give files the wrong MIME
          // type.
          return WebImage{raster.data(), static_cast<WebImageFormat>(*format)};
        }
        std::optional<std::span<const uint8_t>> icc;
        if (raster.icc()) icc = raster.icc()->deref();
        return WebImage{Bytes::from_vec(web_image::encode_png(*raster.pixels(), icc)), WebImageFormat::Png};
      }
      case Image::Kind::Svg: return WebImage{image.svg().data(), WebImageFormat::Svg};
      case Image::Kind::Pdf: return WebImage{Bytes::from_string(web_image::pdf_to_svg(image.pdf())), WebImageFormat::Svg};
    }
    return WebImage{};
  });
}

SharedString WebImage::to_base64_url() const {
  StableHasher key;
  hash(key);
  return web_image_detail::url_cache().call(key.finish128(), [&]() -> SharedString {
    std::string out = "data:";
    out += web_image_mime(format);
    out += ";base64,";
    // A PNG whose data were the single byte "f" would end up as "data:image/png;base64,Zg==".
    web_image::append_base64(out, data.deref());
    return SharedString(std::move(out));
  });
}

// The format is part of the key because it is part of the URL: the same bytes under another format
// need another header.
void WebImage::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(format));
  h.write_u128(data.hash128());
}

const memo::CacheBase& web_image_cache() { return web_image_detail::image_cache(); }
const memo::CacheBase& web_image_url_cache() { return web_image_detail::url_cache(); }

}  // namespace runel
