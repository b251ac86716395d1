// The route table: every endpoint wired to the shared state.

#include "app/app.hpp"

#include "browse/browse.hpp"
#include "handover/identity.hpp"
#include "media/media.hpp"
#include "pictures/image_endpoint.hpp"
#include "scan/scan_endpoints.hpp"
#include "scan/scan_reading.hpp"
#include "web/embedded.hpp"

namespace glimmerdeck {

// Each handler keeps its own copy of the shared pointer, so the state lives at least as long as
// the router.
http::Router create_router(std::shared_ptr<AppState> state) {
    using http::Method;
    http::Router router;
    router.route("/api/browse", {Method::get},
                 [state](http::Request& request) { return browse_directory_handler(state->roots, request); });
    router.route("/api/scan", {Method::post},
                 [state](http::Request& request) { return scan_handler(state->sessions, state->roots, request); });
    // The initial session needs nothing from the request, only the session store.
    router.route("/api/scan/initial", {Method::get}, [state](http::Request&) { return initial_scan_handler(state->sessions); });
    router.route("/api/scans/{scan_id}", {Method::get},
                 [state](http::Request& request) { return scan_summary_handler(state->sessions, request); });
    router.route("/api/scans/{scan_id}/items", {Method::get},
                 [state](http::Request& request) { return scan_items_handler(state->sessions, request); });
    router.route("/api/scan-jobs", {Method::post},
                 [state](http::Request& request) { return state->jobs.start_handler(state->roots, request); });
    // One route serves two methods: DELETE cancels the job, and every other method reaching it,
    // here GET, reports its status.
    router.route("/api/scan-jobs/{job_id}", {Method::get, Method::delete_}, [state](http::Request& request) {
        if (request.header.method() == Method::delete_) return state->jobs.cancel_handler(request);
        return state->jobs.status_handler(request);
    });
    // Identity reads no state, so its lambda captures nothing.
    router.route("/api/identity", {Method::get}, [](http::Request&) { return identity_handler(); });
    // Media and image routes take HEAD as well as GET.
    router.route("/api/media/{scan_id}/{item_id}", {Method::get, Method::head},
                 [state](http::Request& request) { return stream_media_handler(state->sessions, request); });
    router.route("/api/image/{scan_id}/{item_id}", {Method::get, Method::head},
                 [state](http::Request& request) { return image_handler(state->sessions, state->renditions, request); });
    // Every target that matches no route lands here; static_handler answers directly from the raw
    // target, so the coroutine only hands its result back.
    router.fallback([](http::Request& request) -> boost::asio::awaitable<http::Response> {
        co_return static_handler(request.header.target());
    });
    return router;
}

}  // namespace glimmerdeck
