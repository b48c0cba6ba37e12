#include "runel/kit/fonts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

#include "runel/kit/mapped_file.h"
#include "runel/timing/timing.h"

namespace runel::kit::fonts {

namespace {

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool has_font_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot != 4) return false;
  std::string ext;
  for (char c : name.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

// A folder's entries by name, without "." and ".."; empty when it cannot be read.
std::vector<std::string> list(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The system's font database: the font files found, in the order they were found.
class Database {
 public:
  // Every font file below `root`, following links; each folder (by device and inode) once.
  void load_folder(const std::string& root) {
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
      std::string folder = std::move(pending.back());
      pending.pop_back();
      struct stat info {};
      if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
      if (!m_seen.emplace(info.st_dev, info.st_ino).second) continue;
      std::vector<std::string> subfolders;
      for (const std::string& name : list(folder)) {
        std::string path = join(folder, name);
        struct stat entry {};
        if (stat(path.c_str(), &entry) != 0) continue;
        if (S_ISDIR(entry.st_mode)) {
          subfolders.push_back(std::move(path));
        } else if (S_ISREG(entry.st_mode) && has_font_extension(name)) {
          m_files.push_back(std::move(path));
        }
      }
      // Depth first, in name order: the stack pops the first subfolder first.
      pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                     std::make_move_iterator(subfolders.rend()));
    }
  }

  // Every regular file of `folder` itself, whatever its name; links and subfolders are passed by.
  void load_flat(const std::string& folder) {
    for (const std::string& name : list(folder)) {
      std::string path = join(folder, name);
      struct stat entry {};
      if (lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) m_files.push_back(std::move(path));
    }
  }

  const std::vector<std::string>& files() const { return m_files; }

 private:
  std::vector<std::string> m_files;
  std::set<std::pair<dev_t, ino_t>> m_seen;
};

// The fonts that Adobe's applications sync into the user's data folder.
void load_adobe_fonts(Database& db, const std::optional<std::string>& data_home) {
  if (!data_home) return;
  std::string adobe = join(*data_home, "Adobe");
  db.load_flat(join(adobe, "CoreSync/plugins/livetype/.r"));
  db.load_flat(join(adobe, ".User Owned Fonts"));
}

// The faces a file announces: a collection's count, bounded by the offsets its header can hold.
uint32_t face_count(const Bytes& data) {
  std::span<const uint8_t> bytes = data.deref();
  if (bytes.size() < 12 || std::string_view(data.as_chars().substr(0, 4)) != "ttcf") return 1;
  uint32_t count = uint32_t(bytes[8]) << 24 | uint32_t(bytes[9]) << 16 | uint32_t(bytes[10]) << 8 | bytes[11];
  return std::min<uint64_t>(count, (bytes.size() - 12) / 4);
}

void describe(const std::string& path, std::vector<ScanItem>& items) {
  std::optional<Bytes> data = map_file(path);
  if (!data) return;
  uint32_t count = face_count(*data);
  for (uint32_t index = 0; index < count; index++) {
    if (std::optional<FontInfo> info = FontInfo::new_(*data, index)) {
      items.push_back(ScanItem{path, index, std::move(*info)});
    }
  }
  // The map stays for the face's coverage, which most faces never read: the tables the scan read
  // would otherwise stay resident for the whole compile (6 MB for 61 installed faces).
  release_pages(*data);
}

}  // namespace

ScanRoots ScanRoots::from_env(const char* home, const char* xdg_data_home) {
  ScanRoots roots;
  roots.folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
  bool has_home = is_absolute(home);
  if (is_absolute(xdg_data_home)) {
    roots.data_home = xdg_data_home;
  } else if (has_home) {
    roots.data_home = join(home, ".local/share");
  }
  if (roots.data_home) roots.folders.push_back(join(*roots.data_home, "fonts"));
  if (has_home) roots.folders.push_back(join(home, ".fonts"));
  return roots;
}

std::vector<ScanItem> scan(const ScanRoots& roots) {
  TimingScope scope("scan system fonts");
  Database db;
  for (const std::string& folder : roots.folders) db.load_folder(folder);
  load_adobe_fonts(db, roots.data_home);
  std::vector<ScanItem> items;
  for (const std::string& path : db.files()) describe(path, items);
  return items;
}

std::vector<ScanItem> system() {
  return scan(ScanRoots::from_env(std::getenv("HOME"), std::getenv("XDG_DATA_HOME")));
}

}  // namespace runel::kit::fonts
