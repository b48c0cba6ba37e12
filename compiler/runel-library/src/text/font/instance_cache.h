// Dropping every cached font instance, for programs that load unboundedly many fonts (the font
// fuzzer); the compiler ages them with every other cache through `memo::evict`.
#pragma once

namespace runel {

// Instances still held elsewhere stay valid; later requests rebuild equal ones.
void clear_font_instance_caches();

}  // namespace runel
