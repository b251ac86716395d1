// The byte cap under many sizes, least recently used first out, keys from file identity.

#include <gtest/gtest.h>

#include <random>

#include "pictures/rendition_cache.hpp"

namespace glimmerdeck::pictures {
namespace {

// Builds a one-by-one scaled rendition whose jpeg holds exactly `bytes` characters, so a test can
// size an entry's cost by its byte count alone.
std::shared_ptr<const Rendition> of_bytes(std::size_t bytes) {
    return std::make_shared<const Rendition>(Rendition{RenditionSource::scaled, std::string(bytes, 'j'), {1, 1}});
}

TEST(RenditionCache, NeverHoldsMoreThanItsCap) {
    // A cap of 1,048,576 bytes against entries of up to 300,000 bytes each, with 700 keys reused
    // over 2000 inserts so that replacements and evictions mix; seed 7 makes every run the same.
    constexpr std::uint64_t cap = 1 << 20;
    RenditionCache cache(cap);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> size(0, 300'000);
    for (int i = 0; i < 2000; ++i) {
        cache.insert("key" + std::to_string(i % 700), of_bytes(size(random)));
        ASSERT_LE(cache.held_bytes(), cap);
    }
    // The cache must stay more than half full, so evictions cannot pass the cap by emptying it.
    EXPECT_GT(cache.held_bytes(), cap / 2);  // and it is used, not emptied
}

TEST(RenditionCache, DropsTheLeastRecentlyUsedFirst) {
    const std::string key = "k";
    // Every key below is one character, like "k", so each entry costs exactly `each` and a cap of
    // three times that holds exactly three entries.
    const std::uint64_t each = RenditionCache::cost_of(key, *of_bytes(1000));
    RenditionCache cache(3 * each);
    cache.insert("a", of_bytes(1000));
    cache.insert("b", of_bytes(1000));
    cache.insert("c", of_bytes(1000));
    ASSERT_TRUE(cache.find("a"));  // a is now the most recent
    // The cache is full, so inserting d must drop one entry; b is now the oldest unused one, since
    // a was just looked up.
    cache.insert("d", of_bytes(1000));
    EXPECT_TRUE(cache.find("a"));
    EXPECT_FALSE(cache.find("b"));
    EXPECT_TRUE(cache.find("c"));
    EXPECT_TRUE(cache.find("d"));
}

TEST(RenditionCache, KeepsNothingLargerThanItsCapAndShrinksOnRequest) {
    RenditionCache cache(10'000);
    // At 20,000 bytes the entry exceeds the 10,000 cap on its own, so it is not kept and nothing
    // is held.
    cache.insert("big", of_bytes(20'000));
    EXPECT_FALSE(cache.find("big"));
    EXPECT_EQ(cache.held_bytes(), 0u);
    cache.insert("a", of_bytes(3000));
    cache.insert("b", of_bytes(3000));
    // Two entries of over 3000 bytes each no longer fit in 4000, so the older one, a, goes and b
    // stays.
    cache.set_capacity(4000);
    EXPECT_LE(cache.held_bytes(), 4000u);
    EXPECT_TRUE(cache.find("b"));
    cache.set_capacity(0);
    EXPECT_FALSE(cache.find("b"));
}

TEST(RenditionCache, ReplacingAKeyCountsOnlyTheNewEntry) {
    RenditionCache cache(1 << 20);
    cache.insert("a", of_bytes(5000));
    cache.insert("a", of_bytes(100));
    EXPECT_EQ(cache.held_bytes(), RenditionCache::cost_of("a", *of_bytes(100)));
}

TEST(RenditionKey, EveryFieldTellsKeysApart) {
    const RenditionKey base{1, 2, 3, 4, {5, 6}};
    std::vector<RenditionKey> changed(6, base);
    changed[0].device = 9;
    changed[1].inode = 9;
    changed[2].size = 9;
    changed[3].modified_ns = 9;
    changed[4].box.width = 9;
    changed[5].box.height = 9;
    // Each copy differs from base in one field only, so every field must affect the text.
    for (const auto& key : changed) EXPECT_NE(key.text(), base.text());
    EXPECT_EQ(base.text(), (RenditionKey{1, 2, 3, 4, {5, 6}}).text());
}

}  // namespace
}  // namespace glimmerdeck::pictures
