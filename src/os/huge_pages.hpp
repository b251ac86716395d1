#pragma once
// Large buffers backed by huge pages where the system offers them: one page fault per 2 MiB
// instead of one per 4 KiB, which is most of the cost of filling a fresh buffer on some machines.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace glimmerdeck {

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

// Blocks of at least this size come in whole huge pages, aligned to them; smaller ones from
// the ordinary allocator.
inline constexpr std::size_t huge_block_threshold = 256 * 1024;

// A block of whole huge pages, `bytes` rounded up to them; throws std::bad_alloc.
void* allocate_huge_block(std::size_t bytes);
void free_huge_block(void* block, std::size_t bytes);

// An allocator for buffers that may grow large: large blocks are aligned huge-page blocks.
template <class T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count * sizeof(T) < huge_block_threshold) return std::allocator<T>().allocate(count);
        return static_cast<T*>(allocate_huge_block(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) {
        if (count * sizeof(T) < huge_block_threshold) std::allocator<T>().deallocate(block, count);
        else free_huge_block(block, count * sizeof(T));
    }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const { return true; }
};

using HugeString = std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>>;
template <class T>
using HugeVector = std::vector<T, HugePageAllocator<T>>;

// What a growing buffer reserves once it outgrows the ordinary allocator. Address space costs
// nothing until touched, so the buffer is neither copied nor its pages cleared again at every
// doubling.
inline constexpr std::size_t large_reservation = 64 * 1024 * 1024;

// Makes room for `more` elements beyond the size of a HugeString or HugeVector.
template <class Buffer>
void make_room(Buffer& buffer, std::size_t more) {
    const std::size_t needed = buffer.size() + more;
    if (needed <= buffer.capacity()) return;
    constexpr std::size_t element = sizeof(*buffer.data());
    std::size_t capacity = std::max(needed, 2 * buffer.capacity());
    if (capacity * element >= huge_block_threshold) capacity = std::max(capacity, large_reservation / element);
    buffer.reserve(capacity);
}

}  // namespace glimmerdeck
