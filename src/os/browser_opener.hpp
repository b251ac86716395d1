#pragma once
// Hands a URL to the desktop's default web browser.

#include <boost/asio/awaitable.hpp>

#include <string>

namespace glimmerdeck {

// After a short pause, starts the system's URL opener; a failure is logged at debug level only.
boost::asio::awaitable<void> open_browser_later(std::string url);

// Starts the system's URL opener at once and leaves it running; for a program about to end.
void open_browser_now(const std::string& url);

}  // namespace glimmerdeck
