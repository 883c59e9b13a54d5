/*
 * Asks glibc to give free heap pages back; elsewhere it does nothing.
 */
#include "freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FluidSynthService {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace FluidSynthService
