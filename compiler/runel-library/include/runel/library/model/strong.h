// StrongElem: content set in a heavier font weight.
#pragma once

#include "runel/library/gen/model/strong.gen.h"
