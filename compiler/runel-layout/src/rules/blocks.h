// The blocks that the layout rules wrap an element in: its layout becomes the block's body.
#pragma once

#include <utility>

#include "runel/library/gen/layout/container.gen.h"

namespace runel::rules {

// A block whose body lays the element out over all the block's regions; the rest unset.
inline BlockElem multi_block(const Content& content, BlockMultiCallback::Fn layout) {
  BlockElem block;
  block.body = BlockBody(BlockMultiCallback{content, layout});
  return block;
}

// A block that does not break, whose body lays the element out in one region; the rest unset.
inline BlockElem unbreakable_block(const Content& content, BlockSingleCallback::Fn layout) {
  BlockElem block;
  block.breakable = false;
  block.body = BlockBody(BlockSingleCallback{content, layout});
  return block;
}

}  // namespace runel::rules
