// The calculation page's step composition: the six operator buttons that append a step to the
// steps text, and the key filters of its number boxes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

inline constexpr int kCalcOperatorCount = 6;

// The character button k (0..5) writes: "+", "-", "*", "/", "^", "%". The multiplication
// button shows "×" but writes "*".
char CalcOperatorChar(int button);

// Operator button k clicked with `operand` in its box: appends operator, operand and "," to
// `steps`. With an empty operand (or a button outside 0..5) `steps` stays as it is and the
// message to show comes back.
std::optional<std::string> ComposeCalcStep(int button, std::string_view operand, std::string& steps);

// The key filter of the page's boxes, for one typed character: box 0 (decimal places) takes
// digits and Backspace; boxes 1..7 (the six operands and the steps box) also take ".".
bool CalcKeyAccepted(int box, char32_t ch);

} // namespace qm
