#pragma once
// The file of one scan item, found in its session and opened beneath the session's folder: the
// look-up, containment and error answers shared by every endpoint that reads item files.

#include <boost/asio/awaitable.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <variant>

#include "http/decode.hpp"
#include "http/message.hpp"
#include "os/unique_fd.hpp"

namespace glimmerdeck {

struct AppState;

struct ItemFile {
    UniqueFd fd;
    struct stat metadata {};          // of the open file: a regular file
    std::filesystem::path canonical;  // the path it was opened by

    std::uint64_t size() const { return static_cast<std::uint64_t>(metadata.st_size); }
};

// The open file, or the answer to give instead (404, 403 or 500 with an `ApiError`).
boost::asio::awaitable<std::variant<ItemFile, http::Response>> open_item_file(AppState& state,
                                                                              const http::MediaParams& params);

}  // namespace glimmerdeck
