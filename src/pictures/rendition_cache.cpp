// The byte-capped least-recently-used map of renditions.

#include "pictures/rendition_cache.hpp"

namespace glimmerdeck::pictures {

// Fields are joined with ':' and the box is written as WIDTHxHEIGHT, e.g. device 1, inode 42, size
// 900, modified_ns 5, box 320x240 gives "1:42:900:5:320x240".
std::string RenditionKey::text() const {
    return std::to_string(device) + ":" + std::to_string(inode) + ":" + std::to_string(size) + ":" +
           std::to_string(modified_ns) + ":" + std::to_string(box.width) + "x" + std::to_string(box.height);
}

// Uses capacities rather than sizes, so reserved but unused buffer space also counts against the
// cap. The key counts twice because the list entry and the index each hold a copy.
std::uint64_t RenditionCache::cost_of(const std::string& key, const Rendition& rendition) {
    constexpr std::uint64_t bookkeeping = 160;  // list node, map node, control block
    return rendition.jpeg.capacity() + 2 * key.capacity() + bookkeeping;
}

std::shared_ptr<const Rendition> RenditionCache::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Moving the hit to the front makes it the last to be evicted. splice relinks the node in
    // place, so the iterator stored in index_ stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->rendition;
}

void RenditionCache::insert(const std::string& key, std::shared_ptr<const Rendition> rendition) {
    const std::uint64_t cost = cost_of(key, *rendition);
    std::lock_guard lock(mutex_);
    // An entry under the same key leaves first, so held_ never counts it twice and the new cost is
    // judged on its own.
    if (auto found = index_.find(key); found != index_.end()) {
        held_ -= found->second->cost;
        order_.erase(found->second);
        index_.erase(found);
    }
    if (cost > capacity_) return;
    // Here cost <= capacity_, so the subtraction cannot wrap: with a cap of 1000 and a cost of
    // 300, entries are dropped until at most 700 are held.
    evict_to(capacity_ - cost);
    order_.push_front(Entry{key, std::move(rendition), cost});
    index_.emplace(key, order_.begin());
    held_ += cost;
}

void RenditionCache::set_capacity(std::uint64_t capacity_bytes) {
    std::lock_guard lock(mutex_);
    capacity_ = capacity_bytes;
    evict_to(capacity_);
}

std::uint64_t RenditionCache::held_bytes() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::uint64_t RenditionCache::capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

void RenditionCache::evict_to(std::uint64_t limit) {
    // The back of order_ is the least recently used entry.
    while (held_ > limit && !order_.empty()) {
        held_ -= order_.back().cost;
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

}  // namespace glimmerdeck::pictures
