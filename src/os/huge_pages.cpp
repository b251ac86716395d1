// Huge-page advice for large buffers, and blocks of whole huge pages.

#include "os/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace glimmerdeck {

namespace {

std::uintptr_t round_up(std::uintptr_t value) { return (value + huge_page_size - 1) & ~(std::uintptr_t{huge_page_size} - 1); }

std::size_t block_size(std::size_t bytes) { return static_cast<std::size_t>(round_up(bytes)); }

}  // namespace

void advise_huge_pages(const void* data, std::size_t bytes) {
    if (bytes < huge_page_size) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = round_up(start);
    const std::uintptr_t end = (start + bytes) & ~(std::uintptr_t{huge_page_size} - 1);
    if (end <= first) return;
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void* allocate_huge_block(std::size_t bytes) {
    // Map one huge page more than needed and give back what lies outside the aligned block, so
    // that every page of it can be a huge page, the first one included.
    const std::size_t size = block_size(bytes);
    void* mapped = ::mmap(nullptr, size + huge_page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t block = round_up(start);
    if (block > start) ::munmap(mapped, block - start);
    if (const std::uintptr_t tail = start + huge_page_size - block; tail > 0)
        ::munmap(reinterpret_cast<void*>(block + size), tail);
    ::madvise(reinterpret_cast<void*>(block), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(block);
}

void free_huge_block(void* block, std::size_t bytes) { ::munmap(block, block_size(bytes)); }

}  // namespace glimmerdeck
