#include "runel/syntax/file_id.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "runel/syntax/path.h"
#include "runel/syntax/try_intern.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

// The map is keyed by the heap-stored paths themselves, so a path is never copied after interning.
struct DerefHash {
  size_t operator()(const RootedPath* path) const noexcept { return std::hash<RootedPath>()(*path); }
};
struct DerefEq {
  bool operator()(const RootedPath* a, const RootedPath* b) const { return *a == *b; }
};

struct Interner {
  std::shared_mutex lock;
  // Entry n - 1 is the path of identifier n.
  std::vector<const RootedPath*> table;
  std::unordered_map<const RootedPath*, uint16_t, DerefHash, DerefEq> ids;
};

Interner& interner() {
  // Leaked on purpose: ids stay valid for threads still running while the process exits.
  static Interner* const instance = new Interner;
  return *instance;
}

// 0 once every identifier is taken.
uint16_t intern_raw(const RootedPath& path) {
  Interner& in = interner();
  std::unique_lock guard(in.lock);
  if (auto it = in.ids.find(&path); it != in.ids.end()) return it->second;
  if (in.table.size() >= FileId::kMax) return 0;
  auto raw = static_cast<uint16_t>(in.table.size() + 1);
  const RootedPath* stored = new RootedPath(path);
  in.table.push_back(stored);
  in.ids.emplace(stored, raw);
  return raw;
}

}  // namespace

FileId FileId::new_(const RootedPath& path) {
  uint16_t raw = intern_raw(path);
  if (raw == 0) fatal("out of file ids");
  return FileId(raw);
}

std::optional<FileId> try_intern(const RootedPath& path) {
  uint16_t raw = intern_raw(path);
  if (raw == 0) return std::nullopt;
  return FileId::from_raw(raw);
}

const RootedPath& FileId::get() const {
  Interner& in = interner();
  const RootedPath* path = nullptr;
  {
    std::shared_lock guard(in.lock);
    if (m_raw <= in.table.size()) path = in.table[m_raw - 1];
  }
  if (path == nullptr) fatal("internal error: file id " + std::to_string(m_raw) + " was never issued");
  return *path;
}

SharedString FileId::fmt() const { return get().fmt(); }

void FileId::hash(StableHasher& h) const { h.write_u16(m_raw); }

}  // namespace runel
