// WebImage: an image in a format browsers show, and its data URL.
//
// An immutable value that shares its bytes by reference count, so copies are cheap. Raster files
// of the web formats and SVG sources are taken over unchanged; raw pixels become PNG, a PDF page
// becomes SVG text. Both conversions are memoised process-wide and evicted with the other caches;
// any thread may call them.
#pragma once

#include <cstdint>
#include <string_view>

#include "runel/library/foundations/bytes.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Image;
class StableHasher;

// The first four in the order of the raster exchange formats.
enum class WebImageFormat : uint8_t { Png = 0, Jpg = 1, Gif = 2, Webp = 3, Svg = 4 };

std::string_view web_image_mime(WebImageFormat format);

struct WebImage {
  Bytes data;
  WebImageFormat format = WebImageFormat::Png;

  // Never fails: every kind of image has a web form.
  static WebImage new_(const Image& image);
  // "data:<mime>;base64,<data>", unwrapped, nothing percent-encoded.
  SharedString to_base64_url() const;

  void hash(StableHasher& h) const;
};

namespace memo {
class CacheBase;
}

// The two memo caches, for tests and benchmarks that count hits.
const memo::CacheBase& web_image_cache();
const memo::CacheBase& web_image_url_cache();

}  // namespace runel
