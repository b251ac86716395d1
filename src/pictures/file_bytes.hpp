#pragma once
// Reading an open picture file into memory, with a limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace glimmerdeck::pictures {

// Bytes read from a file. The memory is not cleared before the read fills it, and a large file
// lands in whole huge pages: a camera's 9 MB picture costs a handful of page faults instead of
// thousands, which is a good part of making a tile from it.
class FileBytes {
public:
    explicit FileBytes(std::size_t capacity);
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&&) = delete;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::uint8_t* data() { return data_; }
    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return size_; }
    void set_size(std::size_t size) { size_ = size; }
    operator std::span<const std::uint8_t>() const { return {data_, size_}; }

private:
    std::uint8_t* data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

// Up to `limit` bytes from the start of the open file `fd` (fewer at its end); nothing on a
// read error.
std::optional<FileBytes> read_head(int fd, std::size_t limit);

}  // namespace glimmerdeck::pictures
