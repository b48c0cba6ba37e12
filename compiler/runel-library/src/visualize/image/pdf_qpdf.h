// The PDF reader as the image loader sees it: qpdf behind plain types. Only pdf_qpdf.cpp includes
// qpdf; it is compiled as C++17 with exceptions, and nothing thrown leaves it. This header
// includes C++17 standard headers only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "runel/library/part_slot.h"

namespace runel::pdf_reader {

// A parsed document. qpdf reads objects from the buffer when they are first asked for, so the
// bytes live as long as it does, and every question changes it: each takes its lock.
class Parsed;

enum class Failure : uint8_t { None, Invalid, Encrypted };

struct Opened {
  std::shared_ptr<Parsed> parsed;
  Failure failure = Failure::Invalid;
};

// Opens `size` bytes at `data` with the empty password; `keep` owns them, and the parsed document
// holds it. Warnings about damage the reader repairs are silenced.
Opened open(const uint8_t* data, size_t size, std::shared_ptr<const void> keep);

size_t page_count(Parsed& parsed);
bool has_optional_content(Parsed& parsed);

// A page's boxes (left, bottom, right, top, each ordered) and its /Rotate, inherited through the
// page tree. A media box that is missing or not four numbers is all zeros; such a crop box is the
// media box.
struct PageBoxes {
  std::array<double, 4> media{};
  std::array<double, 4> crop{};
  int64_t rotate = 0;
};
PageBoxes page_boxes(Parsed& parsed, size_t index);

// The reader is the part runel-pdf-images, which fills the slot as its program starts: the image
// loader calls it through `entries` alone.
struct Entries {
  Opened (*open)(const uint8_t* data, size_t size, std::shared_ptr<const void> keep);
  size_t (*page_count)(Parsed& parsed);
  bool (*has_optional_content)(Parsed& parsed);
  PageBoxes (*page_boxes)(Parsed& parsed, size_t index);
};
extern PartSlot<Entries> entries;

}  // namespace runel::pdf_reader
