#pragma once
// Strong validators for renditions and the If-None-Match test.

#include <string>
#include <string_view>

namespace glimmerdeck::pictures {

// A quoted strong entity tag for the rendition named by `key_text`; the same key always gives
// the same tag, in this process and the next.
std::string etag_for(std::string_view key_text);

// Whether an If-None-Match value names `etag` (weak comparison, as the header wants) or is "*".
bool none_match_hits(std::string_view if_none_match, std::string_view etag);

}  // namespace glimmerdeck::pictures
