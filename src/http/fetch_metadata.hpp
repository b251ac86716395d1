#pragma once
// The Fetch Metadata policy: what a browser says about where a request comes from.

#include <string_view>

#include "http/message.hpp"

namespace glimmerdeck::http {

// True for a request a browser sent on behalf of another site's page (Sec-Fetch-Site
// "cross-site" or "same-site"), except a top-level navigation that opens the page itself.
// Requests without the header (other clients, older browsers) and the page's own pass.
bool comes_from_another_site(const RequestHeader& header, std::string_view path);

}  // namespace glimmerdeck::http
