#pragma once
// Encoded renditions kept in memory, the least recently used dropped first, capped in bytes.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "pictures/rendition.hpp"

namespace glimmerdeck::pictures {

// What identifies one rendition: the file as it was when read, and the box.
struct RenditionKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    Size box;

    std::string text() const;  // stable, unique per key
};

class RenditionCache {
public:
    explicit RenditionCache(std::uint64_t capacity_bytes) : capacity_(capacity_bytes) {}

    std::shared_ptr<const Rendition> find(const std::string& key);
    // Keeps `rendition` unless it alone is larger than the cap; drops the oldest to make room.
    void insert(const std::string& key, std::shared_ptr<const Rendition> rendition);

    void set_capacity(std::uint64_t capacity_bytes);
    std::uint64_t held_bytes() const;
    std::uint64_t capacity() const;

    // What one entry counts against the cap: its bytes and the bookkeeping around them.
    static std::uint64_t cost_of(const std::string& key, const Rendition& rendition);

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const Rendition> rendition;
        std::uint64_t cost = 0;
    };
    void evict_to(std::uint64_t limit);

    mutable std::mutex mutex_;
    std::uint64_t capacity_;
    std::uint64_t held_ = 0;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace glimmerdeck::pictures
