// TagElem: the mark that realization leaves where a located element starts or ends.
#pragma once

#include "runel/library/gen/introspection/tag.gen.h"
