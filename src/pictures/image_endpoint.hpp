#pragma once
// GET and HEAD /api/image/{scan_id}/{item_id}?w=W&h=H: a picture fitted inside a box.

#include <boost/asio/awaitable.hpp>

#include <memory>

#include "http/message.hpp"
#include "pictures/rendition_service.hpp"

namespace glimmerdeck {

class SessionStore;

boost::asio::awaitable<http::Response> image_handler(SessionStore& sessions, pictures::RenditionService& renditions,
                                                    http::Request& request);

}  // namespace glimmerdeck
