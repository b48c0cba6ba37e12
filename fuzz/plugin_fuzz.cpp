// Fuzzes plugins: the input is a WebAssembly module, and each exported function is called with one
// 4-byte argument under a budget of a million instructions. Loading and every call must end in a
// message or in bytes: no crash, no allocation past the bounds, no endless run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel;
  MessageResult<Plugin> plugin = Plugin::new_(Bytes::from_vec(std::vector<uint8_t>(data, data + size)), SharedString("fuzz"), 1'000'000);
  if (plugin.is_err()) return 0;
  Module module = plugin.value().module();
  for (const auto& [name, binding] : module.scope()) {
    MessageResult<Bytes> out = plugin.value().call(name.view(), {Bytes::from_string("abcd")});
    (void)out;
  }
  return 0;
}
