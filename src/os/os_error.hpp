#pragma once
// Operating-system error texts in the form "message (os error N)".

#include <string>
#include <system_error>

namespace glimmerdeck {

std::string os_error_text(const std::error_code& error);
std::string os_error_text(int errno_value);

}  // namespace glimmerdeck
