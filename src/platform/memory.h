// The process's memory towards the system.
#pragma once

namespace tarvik {

// Gives the free pages of the heap back to the system (what the C library keeps
// for later allocations after a phase that freed much), so that the next large
// allocation does not come on top of them.
void ReturnFreeMemory();

}  // namespace tarvik
