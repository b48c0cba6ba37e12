// TitleElem: the document's title, shown from its own body or the document's metadata.
#pragma once

#include "runel/library/gen/model/title.gen.h"
