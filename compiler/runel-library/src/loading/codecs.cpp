// Installs the part's readers and writers into the natives' slot. The linker keeps this object
// through the symbol below, which runel-library-parts names.
#include "loading/mod.h"

namespace runel::loading {

namespace {

constexpr DataCodecs kCodecs{
    .parse_json = parse_json,
    .encode_json = encode_json,
    .parse_toml = parse_toml,
    .encode_toml = encode_toml,
    .parse_cbor = parse_cbor,
    .encode_cbor = encode_cbor,
    .parse_xml = parse_xml,
    .parse_yaml = parse_yaml,
    .encode_yaml = encode_yaml,
    .parse_csv = parse_csv,
};

}  // namespace

}  // namespace runel::loading

extern "C" [[gnu::used]] const bool runel_data_loaders_part =
    (runel::loading::data_codecs.install(&runel::loading::kCodecs), true);
