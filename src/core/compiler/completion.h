// Completion in the IL editor: what may follow the word before the caret. The first word of an
// instruction line completes to instructions, an operand to the POU's variables, a name
// followed by '.' to the inputs and outputs of the instance's function block, and a type after
// ':' in a declaration to the elementary types and the function blocks. Works on the text as
// typed (no compile needed); function blocks of the project and the library are read from
// their texts.
#pragma once

#include "model/plc_types.h"

#include <string>
#include <vector>

namespace korvo {

struct TCompletion {
    std::vector<std::string> Items; // sorted without regard to case, no duplicates
    int PrefixLength = 0;           // characters before the caret that the chosen item replaces
};

// text: the POU's lines; line and column (from 0) of the caret.
TCompletion CompleteAt(const TProjectDesc& project, const std::vector<std::string>& text, int line,
                       int column);

// Variables declared in an IL text: name and type name as written, in declaration order.
struct TDeclaredVar {
    std::string Name;
    std::string Type;
    bool Input = false;  // VAR_INPUT
    bool Output = false; // VAR_OUTPUT
};
std::vector<TDeclaredVar> DeclaredVariables(const std::vector<std::string>& text);

} // namespace korvo
