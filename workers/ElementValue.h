#pragma once

#include <cstdint>

// The value of an element made from r, a non-negative draw of the generator:
// (r mod 1999) − 999, from −999 to 999.
int32_t ElementValue(int r);
