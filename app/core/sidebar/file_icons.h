// FileIcons: the icon of a file kind, chosen by the lower-cased extension of its name, and the two
// colours of source files and folders. An icon names an image of the application or a symbol;
// the view decides which when it draws. Pure; any thread.
#pragma once

#include <QString>
#include <QUrl>

#include "core/editor/services/editor_color.h"

namespace FileIcons {

struct NodeIcon {
  QString symbol;
  EditorColor color;
  bool operator==(const NodeIcon&) const = default;
};

inline constexpr EditorColor sourceFileColor = EditorColor::fixed(Rgba::hex(0x239DAD));
inline constexpr EditorColor folderColor = EditorColor::fixed(Rgba::hex(0x43A6FC));

NodeIcon icon(const QUrl& url);
// Folders are not looked up; every folder has this icon.
NodeIcon folderIcon();

}  // namespace FileIcons
