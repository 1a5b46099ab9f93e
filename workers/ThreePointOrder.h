#pragma once

#include "Lock.h"

#include <cstdint>

// The zero-based middle position of an array of n ≥ 1 elements: (n − 1) div 2.
int32_t MiddlePosition(uint32_t n);

// Orders E[0], E[M], E[n − 1] ascending among those three positions, M being
// MiddlePosition(n): two choices without the lock, two exchanges each under
// lock. minIndex and held are the worker's fields the exchanges go through.
// Every other position keeps its value. The caller must see all three elements
// stored.
void OrderThreePoints(int32_t *E, uint32_t n, TLock &lock, int32_t &minIndex, int32_t &held);
