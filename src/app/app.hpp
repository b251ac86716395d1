#pragma once
// The shared server state and the route table.

#include <memory>
#include <string_view>

#include "http/router.hpp"
#include "os/folder_roots.hpp"
#include "pictures/rendition_service.hpp"
#include "records/session_store.hpp"
#include "scan/scan_jobs.hpp"

namespace glimmerdeck {

struct AppState {
    explicit AppState(ScanJobSettings job_settings = {}) : jobs(sessions, job_settings) {}

    SessionStore sessions;
    ScanJobs jobs;  // after the store it fills
    FolderRoots roots;  // where browsing and scanning may go; set before serving, read-only after
    pictures::RenditionService renditions;
};

// The finished route table, with the state attached to every handler.
http::Router create_router(std::shared_ptr<AppState> state);

}  // namespace glimmerdeck
