#pragma once
// GET and HEAD /api/image/{scan_id}/{item_id}?w=W&h=H: a picture fitted inside a box.

#include <boost/asio/awaitable.hpp>

#include <memory>

#include "http/message.hpp"

namespace glimmerdeck {

struct AppState;

boost::asio::awaitable<http::Response> image_handler(std::shared_ptr<AppState> state, http::Request& request);

}  // namespace glimmerdeck
