#include "runel/library/engine/world_call.h"

#include <atomic>
#include <mutex>
#include <typeinfo>

#include "runel/library/engine/tracked_world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"

namespace runel {

u128 WorldCall::hash128() const {
  StableHasher h;
  h.write_u64(static_cast<uint64_t>(kind));
  switch (kind) {
    case WorldCallKind::Source:
    case WorldCallKind::File:
      id->hash(h);
      break;
    case WorldCallKind::Font:
      h.write_usize(index);
      break;
    case WorldCallKind::Today:
      h.write_u8(offset ? 1 : 0);
      if (offset) offset->duration.hash(h);
      break;
    default:
      break;
  }
  return h.finish128();
}

namespace world_answer {

namespace {

void hash_file_error(StableHasher& h, const FileError& error) {
  h.write_u64(static_cast<uint64_t>(error.kind));
  h.write_str(error.fmt().view());
}

}  // namespace

u128 library(const Library& library) {
  StableHasher h;
  h.write_u128(library.hash128());
  return h.finish128();
}

// The book's own hash: every paragraph's entry replays this call.
u128 book(const FontBook& book) { return book.hash128(); }

u128 main(FileId id) {
  StableHasher h;
  id.hash(h);
  return h.finish128();
}

// The variant, then the value's cached content hash or the error.
template <class T>
u128 file_result(const FileResult<T>& result) {
  StableHasher h;
  h.write_u64(result.is_ok() ? 0 : 1);
  if (result.is_ok()) {
    h.write_u128(result.value().hash128());
  } else {
    hash_file_error(h, result.error());
  }
  return h.finish128();
}

u128 source(const FileResult<Source>& source) { return file_result(source); }

u128 file(const FileResult<Bytes>& bytes) { return file_result(bytes); }

// Whether there is an answer, then its hash.
template <class T>
u128 optional_answer(const std::optional<T>& answer) {
  StableHasher h;
  h.write_u8(answer ? 1 : 0);
  if (answer) answer->hash(h);
  return h.finish128();
}

// The data's hash with the face index folded into its low bits: every paragraph's entry replays
// its fonts, and the data's hash is cached. Equal answers mean the same data and index but for a
// collision of data hashes differing in those bits alone.
u128 font(const std::optional<Font>& font) {
  if (!font) return 0;
  return font->data().hash128() ^ (static_cast<u128>(font->index()) << 1 | 1);
}

u128 today(const std::optional<Datetime>& today) { return optional_answer(today); }

}  // namespace world_answer

u128 World::font_answer(size_t index) const { return world_answer::font(font(index)); }

u128 validate_world_call(const World& world, const WorldCall& call) {
  switch (call.kind) {
    case WorldCallKind::Library:
      return world_answer::library(world.library());
    case WorldCallKind::Book:
      return world_answer::book(world.book());
    case WorldCallKind::Main:
      return world_answer::main(world.main());
    case WorldCallKind::Source:
      return world_answer::source(world.source(*call.id));
    case WorldCallKind::File:
      return world_answer::file(world.file(*call.id));
    case WorldCallKind::Font:
      return world.font_answer(call.index);
    case WorldCallKind::Today:
      return world_answer::today(world.today(call.offset));
  }
  return 0;
}

void TrackedWorld::record(const WorldCall& call, u128 answer) const {
  m_recorder->record(call, call.hash128(), answer);
}

const Library& TrackedWorld::library() const {
  const Library& library = m_base.library();
  if (m_recorder != nullptr) record(WorldCall::library(), world_answer::library(library));
  return library;
}

const FontBook& TrackedWorld::book() const {
  const FontBook& book = m_base.book();
  if (m_recorder != nullptr) record(WorldCall::book(), world_answer::book(book));
  return book;
}

FileId TrackedWorld::main() const {
  FileId id = m_base.main();
  if (m_recorder != nullptr) record(WorldCall::main(), world_answer::main(id));
  return id;
}

FileResult<Source> TrackedWorld::source(FileId id) const {
  FileResult<Source> source = m_base.source(id);
  if (m_recorder != nullptr) record(WorldCall::source(id), world_answer::source(source));
  return source;
}

FileResult<Bytes> TrackedWorld::file(FileId id) const {
  FileResult<Bytes> bytes = m_base.file(id);
  if (m_recorder != nullptr) record(WorldCall::file(id), world_answer::file(bytes));
  return bytes;
}

std::optional<Font> TrackedWorld::font(size_t index) const {
  std::optional<Font> font = m_base.font(index);
  if (m_recorder != nullptr) record(WorldCall::font(index), world_answer::font(font));
  return font;
}

std::optional<Datetime> TrackedWorld::today(std::optional<TodayOffset> offset) const {
  std::optional<Datetime> today = m_base.today(offset);
  if (m_recorder != nullptr) record(WorldCall::today(offset), world_answer::today(today));
  return today;
}

namespace {

// The pinned world and its pin's number, changed under the mutex; the number is stored before
// the world and read after it.
std::mutex g_pin_mutex;
std::atomic<const World*> g_pinned_world{nullptr};
std::atomic<uint64_t> g_pin_number{0};

}  // namespace

PinnedWorld::PinnedWorld(const World& world) {
  std::lock_guard lock(g_pin_mutex);
  // A second pin while one holds pins nothing: the first one's calls keep their number.
  if (g_pinned_world.load(std::memory_order_relaxed) != nullptr) return;
  g_pin_number.store(g_pin_number.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  g_pinned_world.store(&world, std::memory_order_release);
  m_on = true;
}

PinnedWorld::~PinnedWorld() {
  if (!m_on) return;
  std::lock_guard lock(g_pin_mutex);
  g_pinned_world.store(nullptr, std::memory_order_release);
}

uint64_t pin_of(const memo::Input<WorldTrack>& input) {
  if (input.base == nullptr || input.parent != nullptr) return 0;
  if (g_pinned_world.load(std::memory_order_acquire) != input.base) return 0;
  return g_pin_number.load(std::memory_order_relaxed);
}

memo::Input<WorldTrack> untrack(const World* world) {
  if (world == nullptr) return {};
  // The class is final: comparing the dynamic type is the whole cast, without the hierarchy walk.
  if (typeid(*world) == typeid(TrackedWorld)) {
    const auto* tracked = static_cast<const TrackedWorld*>(world);
    return {&tracked->base(), tracked->recorder()};
  }
  return {world, nullptr};
}

}  // namespace runel
