// What the preview's widget tests share: a bridge serving hand-made pages, a writer of page
// display lists, timers that fire when the test says and a clock it sets.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QSizeF>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/compile/bridge_api.h"
#include "core/shell/timer_source.h"

namespace preview_fixtures {

// Display lists of filled rectangles.
struct ListWriter {
  QByteArray bytes;
  // Values go in exactly as they lie in memory, in the host's byte order and without padding.
  ListWriter& raw(const void* p, int n) {
    bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  ListWriter& byte(uint8_t v) { return raw(&v, 1); }
  ListWriter& u32(uint32_t v) { return raw(&v, 4); }
  ListWriter& f32(float v) { return raw(&v, 4); }
  // Writes 49 bytes, with the corners in order around the rectangle: x 10, y 20, w 30, h 40 gives
  // (10, 20), (40, 20), (40, 60), (10, 60). Calls can be chained to append more rectangles.
  ListWriter& fillRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b) {
    byte(0x20).byte(1).byte(r).byte(g).byte(b).byte(255).byte(0).byte(0);
    u32(5);
    byte(0).f32(x).f32(y).byte(1).f32(x + w).f32(y).byte(1).f32(x + w).f32(y + h).byte(1).f32(x).f32(y + h);
    return byte(3);
  }
};

struct FakePage {
  QSizeF size;
  quint64 revision = 1;
  QByteArray list;
};

// Installs itself as the bridge while it lives. Page lists are read under a lock, so a test may
// change them while renders run; with `holdNextFetch` the next fetch waits until `release()`.
struct FakeBridge {
  // Static, because the bridge table takes plain function pointers that carry no object. All
  // instances therefore share this state, and the constructor clears the pages, the hold and the
  // count.
  static inline QMutex lock;
  static inline QList<FakePage> pages;
  static inline std::atomic<bool> holdNextFetch{false};
  static inline QSemaphore gate{0};
  static inline std::atomic<int> fetches{0};

  static size_t count() noexcept {
    QMutexLocker hold(&lock);
    return size_t(pages.size());
  }
  static uint8_t size(size_t page, float* width, float* height) noexcept {
    QMutexLocker hold(&lock);
    // An unknown page returns 0 and leaves both outputs untouched.
    if (page >= size_t(pages.size())) return 0;
    *width = float(pages[qsizetype(page)].size.width());
    *height = float(pages[qsizetype(page)].size.height());
    return 1;
  }
  static uint64_t revision(size_t page) noexcept {
    QMutexLocker hold(&lock);
    return page < size_t(pages.size()) ? pages[qsizetype(page)].revision : 0;
  }
  static uint8_t* list(size_t page, size_t* length) noexcept {
    // Copied under the lock, which is dropped before any waiting. A test can thus replace the list
    // while a fetch is held, and the held fetch still returns the old bytes.
    QByteArray bytes;
    {
      QMutexLocker hold(&lock);
      if (page < size_t(pages.size())) bytes = pages[qsizetype(page)].list;
    }
    ++fetches;
    // The exchange takes the flag in one step, so of several concurrent fetches just one waits. It
    // was counted before that, so `fetches` already includes it.
    if (holdNextFetch.exchange(false)) gate.acquire();
    *length = size_t(bytes.size());
    if (bytes.isEmpty()) return nullptr;
    // Must be malloc, since the buffer comes back through release(), which calls free().
    auto* p = static_cast<uint8_t*>(std::malloc(size_t(bytes.size())));
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    return p;
  }
  static void release(uint8_t* p) noexcept { std::free(p); }

  static void setPages(QList<FakePage> next) {
    QMutexLocker hold(&lock);
    pages = std::move(next);
  }
  // The page must already exist, and its revision stays as it was.
  static void setList(qsizetype page, QByteArray bytes) {
    QMutexLocker hold(&lock);
    pages[page].list = std::move(bytes);
  }
  // Call once per held fetch: the semaphore keeps a spare permit, and a later held fetch would
  // pass straight through.
  static void releaseHeldFetch() { gate.release(); }

  FakeBridge() {
    setPages({});
    holdNextFetch = false;
    fetches = 0;
    // Starts from the real table, so functions not replaced below stay real.
    api = BridgeApi::real();
    api.pageCount = &count;
    api.pageSize = &size;
    api.pageRevision = &revision;
    api.pageDisplayList = &list;
    api.freeImageBuffer = &release;
    previous = BridgeApi::install(&api);
  }
  ~FakeBridge() { BridgeApi::install(previous); }
  BridgeApi api;
  const BridgeApi* previous;
};

// Timers that fire only in fireAll().
class FakeTimers final : public TimerSource {
public:
  FakeTimers() { previous_ = TimerSource::install(this); }
  ~FakeTimers() override { TimerSource::install(previous_ == this ? nullptr : previous_); }

  // The delay is ignored. The caller must keep the returned handle, as dropping it cancels the
  // timer.
  std::unique_ptr<QObject> singleShot(int, QObject* context, std::function<void()> fire) override {
    auto handle = std::make_unique<QObject>();
    pending_.push_back({handle.get(), context, std::move(fire)});
    return handle;
  }
  void fireAll() {
    std::vector<Pending> due;
    // Emptied before firing, so a timer started by a callback waits for the next fireAll(). Handle
    // and context are checked at each timer's turn, so a callback can still cancel a later one.
    due.swap(pending_);
    for (Pending& p : due)
      if (p.handle && p.context) p.fire();
  }

private:
  struct Pending {
    QPointer<QObject> handle;  // dropped handles cancel
    QPointer<QObject> context;
    std::function<void()> fire;
  };
  std::vector<Pending> pending_;
  TimerSource* previous_;
};

}  // namespace preview_fixtures
