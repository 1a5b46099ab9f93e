/*
 * Turns a number into unsigned digits and compares them pairwise from both ends.
 */
#include "Palindrome.h"

std::string AbsoluteDigits(int32_t value)
{
    // Widened first, because negating the smallest int32_t would overflow in 32 bits.
    const int64_t wide = value;
    return std::to_string(wide < 0 ? -wide : wide);
}

bool IsPalindrome(const std::string &digits)
{
    const size_t length = digits.size();
    for (size_t i = 0; i < length / 2; ++i) {
        if (digits[i] != digits[length - 1 - i])
            return false;
    }
    return true;
}
