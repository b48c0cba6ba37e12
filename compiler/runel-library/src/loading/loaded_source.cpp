/*
 * Hashes a loaded source as its origin followed by its data, and prints only the origin for
 * debugging.
 */
#include "runel/library/loading/loaded_source.h"

#include "runel/library/foundations/path.h"

namespace runel {

void LoadedSource::hash(StableHasher& h) const {
  if (const PathOrStr* path = source.path()) {
    // Each choice writes a tag before its content, so a rooted path, a plain string and bytes with
    // equal text stay distinct.
    h.write_usize(0);
    if (const RootedPath* rooted = path->path()) {
      h.write_usize(0);
      rooted->hash(h);
    } else {
      h.write_usize(1);
      h.write_str(path->str()->view());
    }
  } else {
    h.write_usize(1);
    source.bytes()->hash(h);
  }
  loaded.data.hash(h);
}

std::string LoadedSource::debug() const {
  if (const PathOrStr* path = source.path()) {
    if (const RootedPath* rooted = path->path()) return "Path(" + rooted->fmt().str() + ")";
    return "Path(" + path->str()->str() + ")";
  }
  return source.bytes()->debug();
}

}  // namespace runel
