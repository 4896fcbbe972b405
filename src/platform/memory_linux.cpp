// Returning freed memory through the C library's allocator.
#include "platform/memory.h"

#include <malloc.h>

namespace kovalith {

void return_free_memory() { malloc_trim(0); }

}  // namespace kovalith
