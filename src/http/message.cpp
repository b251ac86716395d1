// Building plain-text and JSON responses.

#include "http/message.hpp"

namespace glimmerdeck::http {

// Both the header fields and the body stay empty, and the body variant holds monostate. The server
// still adds Content-Length, which comes to zero here.
Response empty_response(Status status) { return Response{status, {}, {}}; }

// Only Content-Type is set here. The server fills in Content-Length from the body size when the
// message is written.
Response text_response(Status status, std::string text) {
    Response response{status, {}, std::move(text)};
    response.headers.set(beast_http::field::content_type, content_type_text);
    return response;
}

Response json_response(Status status, std::string json) {
    Response response{status, {}, std::move(json)};
    response.headers.set(beast_http::field::content_type, content_type_json);
    return response;
}

}  // namespace glimmerdeck::http
