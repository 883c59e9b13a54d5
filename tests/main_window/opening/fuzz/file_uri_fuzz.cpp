// Feeds arbitrary text to the reading of file URIs, as the bus and the
// command line hand them over: what it gives back is always a path the system
// can take whole.

#include "main_window/opening/file_uri.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view uri(reinterpret_cast<const char*>(data), size);
    const auto path = LocalPathOfFileUri(uri);
    if (path && (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos ||
                 path->size() >= PATH_MAX)) {
        std::abort();
    }
    if (path && !LooksLikeUri(uri)) {
        std::abort();
    }
    return 0;
}
