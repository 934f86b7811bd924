/*
 * Sets two glibc heap parameters through mallopt; elsewhere the function is empty.
 */
#include "system/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvel {

void TuneAllocator() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

}  // namespace korvel
