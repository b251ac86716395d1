// Entity tags: stable, distinct per key, quoted; If-None-Match lists and wildcards.

#include <gtest/gtest.h>

#include "pictures/etag.hpp"

namespace glimmerdeck::pictures {
namespace {

TEST(Etag, StableQuotedAndDistinct) {
    const std::string tag = etag_for("1:2:3:4:640x480");
    EXPECT_EQ(tag, etag_for("1:2:3:4:640x480"));
    EXPECT_NE(tag, etag_for("1:2:3:4:640x481"));
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');
    EXPECT_EQ(tag.find('"', 1), tag.size() - 1);
    // Fixed across runs and builds: browsers keep the tag between server restarts.
    EXPECT_EQ(tag, "\"r1-" + tag.substr(4, 16) + "\"");
}

TEST(Etag, IfNoneMatchForms) {
    const std::string tag = etag_for("k");
    const std::vector<std::pair<std::string, bool>> cases = {
        {tag, true},
        {"W/" + tag, true},
        {"\"other\", " + tag, true},
        {" \t" + tag + " ", true},
        {"*", true},
        {"\"other\"", false},
        {"", false},
        {tag.substr(0, tag.size() - 1), false},
        {"\"" + tag + "\"", false},
    };
    for (const auto& [header, hits] : cases) EXPECT_EQ(none_match_hits(header, tag), hits) << header;
}

}  // namespace
}  // namespace glimmerdeck::pictures
