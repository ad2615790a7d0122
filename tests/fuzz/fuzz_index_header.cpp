// Any bytes as an index file's header: the reader names a layout and gives
// the key expression from the bytes it was handed, never more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/index_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const IndexHeader header = decodeIndexHeader(bytes);
    if (header.title.empty()) std::abort();
    // The expression is a run of the header's own bytes.
    if (!header.expression.empty() && bytes.find(header.expression) == std::string_view::npos) std::abort();
    if (header.expression.find('\0') != std::string::npos) std::abort();
    return 0;
}
