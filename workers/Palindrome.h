#pragma once

#include <cstdint>
#include <string>

// The decimal digits of |value|: no sign, no leading zeros; 0 gives "0".
std::string AbsoluteDigits(int32_t value);

// True when digits read the same from both ends.
bool IsPalindrome(const std::string &digits);
