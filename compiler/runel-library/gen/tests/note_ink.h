// The fixture's enum defined by hand: its generated header includes this one and adds the casts.
#pragma once

#include <cstdint>

namespace runel {

enum class NoteInk : uint8_t { Black, IronGall };

}  // namespace runel
