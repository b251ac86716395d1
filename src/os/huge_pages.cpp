// Huge-page advice for large buffers.

#include "os/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace glimmerdeck {

void advise_huge_pages(const void* data, std::size_t bytes) {
    if (bytes < huge_page_size) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + huge_page_size - 1) & ~(std::uintptr_t{huge_page_size} - 1);
    const std::uintptr_t end = (start + bytes) & ~(std::uintptr_t{huge_page_size} - 1);
    if (end <= first) return;
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace glimmerdeck
