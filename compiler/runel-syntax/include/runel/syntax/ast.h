// The typed views of the syntax tree, all areas at once. A view is a pointer into a tree and must
// not outlive it; see ast_node.h.
#pragma once

#include "runel/syntax/ast_code.h"
#include "runel/syntax/ast_markup.h"
#include "runel/syntax/ast_math.h"
#include "runel/syntax/ast_node.h"
#include "runel/syntax/ast_pattern.h"
#include "runel/syntax/ast_rules.h"
