#pragma once
// Handler answers: a record as JSON with 200, or a status with an `ApiError` body.

#include <string_view>

#include "http/message.hpp"
#include "records/models.hpp"

namespace glimmerdeck {

inline http::Response api_error_response(http::Status status, std::string_view message) {
    return http::json_response(status, to_json(ApiError(message)));
}

template <class Record>
http::Response ok_json(const Record& record) {
    return http::json_response(http::Status::ok, to_json(record));
}

}  // namespace glimmerdeck
