// The `pdf` module: the attachment and artifact elements, and with the accessibility extras
// feature the table functions of tagged output.
//
// `pdf::module` builds a fresh module each call; the library builds one and binds it as `pdf`.
#pragma once

#include "runel/library/foundations/module.h"

namespace runel {
class Features;
}  // namespace runel

namespace runel::pdf {

Module module(const Features& features);

}  // namespace runel::pdf
