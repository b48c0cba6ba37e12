// Reading PDF documents through qpdf: opening with the empty password, the page list, the page
// boxes and the optional-content question. qpdf throws; each entry catches everything here.
#include "pdf_qpdf.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace runel::pdf_reader {

// One parsed document is shared by everything that loaded the same bytes. qpdf resolves objects
// lazily, so even a read can change its state, and each entry point that takes a `Parsed` locks
// the mutex first.
class Parsed {
 public:
  std::mutex mutex;
  // Declared before the document, so that it goes after it.
  std::shared_ptr<const void> keep;
  QPDF pdf;
  std::vector<QPDFObjectHandle> pages;
};

namespace {

// qpdf names a wrong password by its code, an encryption it cannot undo only in its text.
bool is_encryption_failure(const QPDFExc& e) {
  if (e.getErrorCode() == qpdf_e_password) return true;
  if (e.getErrorCode() != qpdf_e_unsupported) return false;
  std::string text = e.getMessageDetail();
  // Going through `unsigned char` matters, since `tolower` is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("encrypt") != std::string::npos || text.find("security handler") != std::string::npos;
}

// `getAttribute` also finds values inherited from the page tree. Anything but an array of four
// numbers counts as absent, and the caller picks the default.
std::optional<std::array<double, 4>> box(QPDFPageObjectHelper& page, const char* name) {
  QPDFObjectHandle value = page.getAttribute(name, false);
  if (!value.isArray() || value.getArrayNItems() != 4) return std::nullopt;
  std::array<double, 4> v{};
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = value.getArrayItem(i);
    if (!item.isNumber()) return std::nullopt;
    v[i] = item.getNumericValue();
  }
  // A PDF box may name any two opposite corners, so [612 792 0 0] becomes 0 0 612 792.
  // `pdf_page_size` expects the lower corner first.
  return std::array<double, 4>{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

}  // namespace

Opened open(const uint8_t* data, size_t size, std::shared_ptr<const void> keep) {
  Opened out;
  auto parsed = std::make_shared<Parsed>();
  parsed->keep = std::move(keep);
  try {
    // Otherwise qpdf would print its warnings to standard error.
    parsed->pdf.setSuppressWarnings(true);
    parsed->pdf.processMemoryFile("image", reinterpret_cast<const char*>(data), size, "");
    // The page list is fetched inside the `try` as well, so a damaged page tree fails the load and
    // not a later call.
    parsed->pages = parsed->pdf.getAllPages();
  } catch (const QPDFExc& e) {
    out.failure = is_encryption_failure(e) ? Failure::Encrypted : Failure::Invalid;
    return out;
  } catch (...) {
    out.failure = Failure::Invalid;
    return out;
  }
  // `parsed` is filled in only on success, so a caller can test it alone.
  out.parsed = std::move(parsed);
  out.failure = Failure::None;
  return out;
}

size_t page_count(Parsed& parsed) {
  std::lock_guard lock(parsed.mutex);
  return parsed.pages.size();
}

bool has_optional_content(Parsed& parsed) {
  std::lock_guard lock(parsed.mutex);
  try {
    // Only the presence of the key is checked, and an exception counts as no, which merely costs
    // the user a warning.
    return parsed.pdf.getRoot().hasKey("/OCProperties");
  } catch (...) {
    return false;
  }
}

PageBoxes page_boxes(Parsed& parsed, size_t index) {
  std::lock_guard lock(parsed.mutex);
  PageBoxes out;
  if (index >= parsed.pages.size()) return out;
  try {
    QPDFPageObjectHelper page(parsed.pages[index]);
    // A missing media box becomes all zeros, which `pdf_page_size` treats as an empty page with
    // its fallback size. A missing crop box takes the media box, so cropping changes nothing.
    out.media = box(page, "/MediaBox").value_or(std::array<double, 4>{});
    out.crop = box(page, "/CropBox").value_or(out.media);
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger()) {
      out.rotate = rotate.getIntValue();
    } else if (rotate.isNumber()) {
      double r = rotate.getNumericValue();
      // A real number is accepted only when whole, so 90.0 works and 90.5 is ignored. The bound
      // keeps the cast within the range of `int64_t`.
      if (std::isfinite(r) && std::fabs(r) < 1e15 && r == std::floor(r)) out.rotate = static_cast<int64_t>(r);
    }
  } catch (...) {
  }
  // If qpdf threw, the values read before that are kept and the others have their defaults.
  return out;
}

namespace {

// The functions are matched to the fields of `Entries` by position, so both orders must stay in
// step.
constexpr Entries kEntries{open, page_count, has_optional_content, page_boxes};

}  // namespace

}  // namespace runel::pdf_reader

// Initialising this variable installs the table at load time; the comma expression then yields its
// value. The attribute keeps the variable although nothing here reads it.
extern "C" [[gnu::used]] const bool runel_pdf_images_part =
    (runel::pdf_reader::entries.install(&runel::pdf_reader::kEntries), true);
