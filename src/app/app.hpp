#pragma once
// The shared server state and the route table.

#include <memory>
#include <string_view>

#include "http/router.hpp"
#include "records/session_store.hpp"

namespace glimmerdeck {

struct AppState {
    SessionStore sessions;
};

// The finished route table, with the state attached to every handler.
http::Router create_router(std::shared_ptr<AppState> state);

}  // namespace glimmerdeck
