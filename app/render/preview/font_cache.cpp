#include "render/preview/font_cache.h"

#include <QThread>
#include <bit>

#include "core/compile/bridge_api.h"
#include "render/preview/font_face.h"

FontCache& FontCache::shared() {
  // Never destroyed: its Qt objects would outlive the application object at exit.
  static FontCache& cache = *new FontCache;
  return cache;
}

std::mutex& rawFontUseLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// Qt keeps the FreeType library behind a QRawFont per thread and frees it when that thread ends,
// with every face made on it, so a font made on a pool thread that later expires crashes its next
// user (seen with eight threads sharing one cache). Fonts are therefore made on a thread of their
// own that runs until the process ends; it never waits for anyone, so the blocking call is safe.
QObject* fontThreadObject() {
  static QObject* object = [] {
    auto* thread = new QThread;  // never stopped nor deleted: it must outlive every font
    thread->setObjectName(QStringLiteral("display-list fonts"));
    thread->start();
    auto* o = new QObject;
    o->moveToThread(thread);
    return o;
  }();
  return object;
}

// Runs `work` on the font thread under the use lock. A font's last handle must go there too: its
// engine's FreeType face belongs to that thread's library, and freeing it from a render thread
// while the font thread makes another corrupts the heap.
template <class Work>
void onFontThread(Work&& work) {
  auto run = [&] {
    std::lock_guard use(rawFontUseLock());
    work();
  };
  QObject* target = fontThreadObject();
  if (QThread::currentThread() == target->thread())
    run();
  else
    QMetaObject::invokeMethod(target, run, Qt::BlockingQueuedConnection);
}

std::optional<QRawFont> makeRawFont(const QByteArray& bytes, double size) {
  std::optional<QRawFont> font;
  onFontThread([&] {
    QRawFont raw(bytes, size, QFont::PreferNoHinting);
    if (raw.isValid()) font = raw;
  });
  return font;
}

bool readableFont(const QByteArray& bytes) {
  bool valid = false;
  onFontThread([&] { valid = QRawFont(bytes, 1, QFont::PreferNoHinting).isValid(); });
  return valid;
}

// Keeps the first font stored under `key`; `made`, which another thread may have beaten, is
// released on the font thread (QRawFont has no move constructor: its handle stays in `made`).
template <class Key>
QRawFont keepFirst(std::mutex& lock, std::unordered_map<Key, QRawFont>& fonts, Key key,
                   std::optional<QRawFont>& made) {
  QRawFont kept;
  {
    std::lock_guard hold(lock);
    kept = fonts.try_emplace(key, *made).first->second;
  }
  onFontThread([&] { made.reset(); });
  return kept;
}

}  // namespace

FontCache::~FontCache() {
  onFontThread([&] {
    unitFonts_.clear();
    sizedFonts_.clear();
  });
}

std::optional<QByteArray> FontCache::face(uint32_t index) {
  {
    std::lock_guard hold(lock_);
    if (auto found = faces_.find(index); found != faces_.end()) return found->second;
    ++bridgeRequests_;
  }
  const BridgeApi& api = BridgeApi::current();
  size_t length = 0;
  int32_t faceIndex = 0;
  uint8_t* data = api.fontData(index, &length, &faceIndex);
  if (!data) return std::nullopt;
  if (length == 0 || length > size_t(INT32_MAX)) {
    api.freeImageBuffer(data);
    return std::nullopt;
  }
  QByteArray file(reinterpret_cast<const char*>(data), qsizetype(length));
  api.freeImageBuffer(data);

  std::optional<QByteArray> bytes = singleFaceFont(file, uint32_t(faceIndex));
  if (bytes->isEmpty() || !readableFont(*bytes)) bytes.reset();
  std::lock_guard hold(lock_);
  faces_[index] = bytes;
  return bytes;
}

std::optional<QRawFont> FontCache::makeFont(uint32_t index, double size) {
  std::optional<QByteArray> bytes = face(index);
  if (!bytes) return std::nullopt;
  return makeRawFont(*bytes, size);
}

std::optional<QRawFont> FontCache::unitFont(uint32_t index) {
  {
    std::lock_guard hold(lock_);
    if (auto found = unitFonts_.find(index); found != unitFonts_.end()) return found->second;
  }
  std::optional<QRawFont> font = makeFont(index, 1.0);
  if (!font) return font;
  return keepFirst(lock_, unitFonts_, index, font);
}

std::optional<QRawFont> FontCache::sizedFont(uint32_t index, double size) {
  const uint64_t key = uint64_t(index) << 32 | std::bit_cast<uint32_t>(float(size));
  {
    std::lock_guard hold(lock_);
    if (auto found = sizedFonts_.find(key); found != sizedFonts_.end()) return found->second;
  }
  std::optional<QRawFont> font = makeFont(index, size);
  if (!font) return font;
  return keepFirst(lock_, sizedFonts_, key, font);
}

int FontCache::bridgeRequests() const {
  std::lock_guard hold(lock_);
  return bridgeRequests_;
}

size_t FontCache::sizedFontCount() const {
  std::lock_guard hold(lock_);
  return sizedFonts_.size();
}
