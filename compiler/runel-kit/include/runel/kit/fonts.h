// The machine's installed fonts: one item (path, face index, description) per face of every font
// file found in the font folders.
//
// The scan keeps no file open or mapped: each file is mapped read-only only while its faces are
// described. It never fails; folders and files that cannot be read, and files that hold no font,
// add nothing. Links are followed inside the font folders, and a folder reached twice (a link loop)
// is read once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/text/font/font_book.h"

namespace runel::kit::fonts {

struct ScanItem {
  std::string path;
  uint32_t index = 0;  // the face's index inside a collection file, 0 otherwise
  FontInfo info;
};

// Where a scan looks.
struct ScanRoots {
  // Read recursively; only files named as font files (.ttf, .otf, .ttc, .otc) are read.
  std::vector<std::string> folders;
  // The user's data folder: the font-sync folders of Adobe's applications lie below it.
  std::optional<std::string> data_home;

  // The folders of this system: /usr/share/fonts, /usr/local/share/fonts, the data folder's fonts
  // and ~/.fonts. The data folder is `xdg_data_home` when it is an absolute path, else
  // ~/.local/share; without a home either, the folders that need one are left out. Pass the
  // environment's HOME and XDG_DATA_HOME, or null for unset ones.
  static ScanRoots from_env(const char* home, const char* xdg_data_home);
};

// Every face in the roots, folder by folder in the given order, each folder's entries by name;
// timed as "scan system fonts".
std::vector<ScanItem> scan(const ScanRoots& roots);

// The scan of this system's folders, as the environment names them.
std::vector<ScanItem> system();

}  // namespace runel::kit::fonts
