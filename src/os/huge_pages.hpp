#pragma once
// Large buffers backed by huge pages where the system offers them: one page fault per 2 MiB
// instead of one per 4 KiB, which is most of the cost of filling a fresh buffer on some machines.

#include <algorithm>
#include <cstddef>

namespace glimmerdeck {

// Below this a buffer gains nothing from huge pages.
inline constexpr std::size_t huge_page_size = 2 * 1024 * 1024;

// Asks that the whole huge pages inside [data, data + bytes) be backed by huge pages when first
// touched. Only advice: the contents never change, and where the system says no nothing happens.
void advise_huge_pages(const void* data, std::size_t bytes);

// Reserves room for `size` elements in a string or vector and advises huge pages for it.
template <class Buffer>
void reserve_huge(Buffer& buffer, std::size_t size) {
    if (size <= buffer.capacity()) return;
    buffer.reserve(size);
    advise_huge_pages(buffer.data(), buffer.capacity() * sizeof(*buffer.data()));
}

// Makes room for `more` elements beyond the size, growing geometrically as a string or vector
// does by itself, but with huge pages once the buffer is large.
template <class Buffer>
void make_room(Buffer& buffer, std::size_t more) {
    const std::size_t needed = buffer.size() + more;
    if (needed > buffer.capacity()) reserve_huge(buffer, std::max(needed, 2 * buffer.capacity()));
}

}  // namespace glimmerdeck
