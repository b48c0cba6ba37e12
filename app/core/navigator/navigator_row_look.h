// How a navigator row's background is chosen, as plain values: which fill, and which corners are
// round, so adjacent selected rows read as one block with rounded outer corners. The view resolves
// the fill to a colour for the appearance. Pure; any thread.
#pragma once

#include <QtGlobal>

struct NavigatorRowState {
  bool isDirectory = false;
  bool isSelected = false;  // drawn selected (the displayed selection)
  bool isFocused = false;   // the tree holds the keyboard
  bool isPending = false;   // the file being opened, drawn faintly while not selected
  bool isTargeted = false;  // a drag hovers over this folder
  bool joinsAbove = false;  // the row above is selected too
  bool joinsBelow = false;
};

enum class NavigatorRowFill { clear, accent, unemphasized, pending };

struct NavigatorRowBackground {
  NavigatorRowFill fill = NavigatorRowFill::clear;
  double topRadius = 7;
  double bottomRadius = 7;
  bool operator==(const NavigatorRowBackground&) const = default;
};

namespace NavigatorRowLook {

inline constexpr double cornerRadius = 7;
inline constexpr double sideInset = 4;

NavigatorRowBackground background(const NavigatorRowState& row);
// A row counts as highlighted when it is selected or, for a folder, a drag hovers over it.
bool isHighlighted(const NavigatorRowState& row);
// White ink only on the accent fill, that is while highlighted and focused (or drag-targeted).
bool hasWhiteInk(const NavigatorRowState& row);
// The indentation before the chevron column: 16 points a level plus 8.
constexpr double indent(qint64 level) { return double(level * 16 + 8); }

}  // namespace NavigatorRowLook
