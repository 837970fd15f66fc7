// Counts the heap allocations of the whole process: malloc, calloc and
// realloc are taken over here (operator new and opendir end in malloc), so
// a routine's allocations are the difference of two counts around it.
#pragma once
#include <cstdint>

uint64_t AllocationCount();
