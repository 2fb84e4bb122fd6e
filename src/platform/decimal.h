#pragma once

#include <string_view>

namespace nuvarion::platform {

// Decimal conversion as atoi does it: leading blanks, an optional sign, then
// digits; a text that does not begin with a number gives 0. Values beyond the
// range of int saturate instead of overflowing.
int DecimalValue(std::string_view text);

}  // namespace nuvarion::platform
