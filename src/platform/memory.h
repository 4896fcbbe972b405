// Handing memory that the program has freed back to the system.
#pragma once

namespace kovalith {

// Gives the free memory the allocator still holds (in every thread's arena) back to the system. A long
// list freed in pieces leaves most of its pages with the allocator, and a process that keeps them pays
// for them on every wake, although it never touches them again.
void return_free_memory();

}  // namespace kovalith
