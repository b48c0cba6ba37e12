// TabBarState: what the tab bar keeps across its rebuilds for one window: the width it pinned
// while tabs close under the pointer and the tab it last settled on. The bar's cached view is the
// bar's own.
#pragma once

#include <QUuid>
#include <optional>

struct TabBarState {
  std::optional<double> pinnedWidth;
  std::optional<QUuid> settledTabID;
};
