/*
 * Shifts the remainder, 0 to 1998, down by 999: 2000 gives -998.
 */
#include "ElementValue.h"

int32_t ElementValue(int r)
{
    return r % 1999 - 999;
}
