// The text operators that the math module binds (`lim`, `sin`, ...) and its differentials.
#pragma once

namespace runel {

class Scope;

// Binds the 42 text operators, then `dif` and `Dif`, each as a content value.
void define_text_operators(Scope& scope);

}  // namespace runel
