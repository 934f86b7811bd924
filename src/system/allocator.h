// How the C library's allocator grows and shrinks the heap.
#pragma once

namespace korvel {

// The heap grows in steps of a megabyte of address space (its pages are
// used only once written), and up to 16 MiB freed at its top are kept for
// reuse rather than given back at once: a dozen fewer system calls in a
// short run. Where the C library has no such settings it does nothing.
void TuneAllocator();

}  // namespace korvel
