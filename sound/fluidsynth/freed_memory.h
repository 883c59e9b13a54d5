#pragma once

namespace FluidSynthService {

// Gives the pages of freed instrument samples back to the system. A song's
// samples are megabytes in blocks of every size; the allocator keeps the pages
// they leave for later, and after a few hundred songs of different sizes the
// program holds several MiB it does not use.
void ReturnFreedMemory();

} // namespace FluidSynthService
