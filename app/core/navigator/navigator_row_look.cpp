#include "core/navigator/navigator_row_look.h"

namespace NavigatorRowLook {

bool isHighlighted(const NavigatorRowState& row) { return row.isSelected || (row.isDirectory && row.isTargeted); }

bool hasWhiteInk(const NavigatorRowState& row) { return isHighlighted(row) && row.isFocused; }

NavigatorRowBackground background(const NavigatorRowState& row) {
  // A hovered drop target is one round accent block, even inside a selected run.
  if (row.isDirectory && row.isTargeted) return {NavigatorRowFill::accent, cornerRadius, cornerRadius};
  if (row.isSelected)
    return {row.isFocused ? NavigatorRowFill::accent : NavigatorRowFill::unemphasized, row.joinsAbove ? 0 : cornerRadius,
            row.joinsBelow ? 0 : cornerRadius};
  // Folders never show the pending tint: only files are opened.
  if (row.isPending && !row.isDirectory) return {NavigatorRowFill::pending, cornerRadius, cornerRadius};
  return {};
}

}  // namespace NavigatorRowLook
