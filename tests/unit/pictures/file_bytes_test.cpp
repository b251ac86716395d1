// Reading a picture file into memory: exactly the file's bytes up to the limit, small and large.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "pictures/file_bytes.hpp"

namespace glimmerdeck::pictures {
namespace {

// A temporary file of `size` bytes that differ from their neighbours, open for reading.
class PatternFile {
public:
    explicit PatternFile(std::size_t size) {
        char name[] = "/tmp/glimmerdeck-file-bytes-XXXXXX";
        fd_ = ::mkstemp(name);
        path_ = name;
        for (std::size_t i = 0; i < size; ++i) bytes_.push_back(static_cast<std::uint8_t>(i * 131 + i / 251));
        EXPECT_EQ(::write(fd_, bytes_.data(), bytes_.size()), static_cast<ssize_t>(bytes_.size()));
    }
    ~PatternFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    int fd_ = -1;
    std::string path_;
    std::vector<std::uint8_t> bytes_;
};

TEST(FileBytes, ReadsTheFileUpToTheLimit) {
    // Sizes on both sides of the huge-page block threshold, limits below, at and past the end.
    const std::size_t big = 3 * 1024 * 1024 + 17;
    const struct {
        std::size_t file_size, limit;
    } cases[] = {{0, 0}, {0, 64}, {10, 4}, {10, 10}, {10, 4096}, {big, 1000}, {big, 300 * 1024}, {big, big}, {big, big + 5}};
    for (const auto& [file_size, limit] : cases) {
        SCOPED_TRACE("file " + std::to_string(file_size) + " limit " + std::to_string(limit));
        PatternFile file(file_size);
        const auto read = read_head(file.fd(), limit);
        ASSERT_TRUE(read.has_value());
        const std::span<const std::uint8_t> got = *read;
        const std::size_t expected = std::min(file_size, limit);
        ASSERT_EQ(got.size(), expected);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), file.bytes().begin()));
    }
}

TEST(FileBytes, AReadErrorGivesNothing) {
    const int directory = ::open("/tmp", O_RDONLY | O_DIRECTORY);
    EXPECT_FALSE(read_head(directory, 4096).has_value());
    ::close(directory);
}

TEST(FileBytes, MovedBytesKeepTheirContents) {
    PatternFile file(400 * 1024);
    auto read = read_head(file.fd(), 400 * 1024);
    ASSERT_TRUE(read.has_value());
    FileBytes moved = std::move(*read);
    const std::span<const std::uint8_t> got = moved;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), file.bytes().begin(), file.bytes().end()));
}

}  // namespace
}  // namespace glimmerdeck::pictures
