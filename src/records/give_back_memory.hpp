#pragma once
// Frees what an answer left behind and hands free memory back to the system, once the answer
// has gone out and away from every I/O thread.

#include <memory>
#include <vector>

#include "http/message.hpp"
#include "records/scan_session.hpp"

namespace glimmerdeck {

// On the blocking pool: drops `garbage` (the last owner frees it) and trims the allocator.
void give_back_memory(std::vector<std::shared_ptr<const ScanData>> garbage = {});

// Does the same once `response` has been sent.
void give_back_memory_after(http::Response& response, std::vector<std::shared_ptr<const ScanData>> garbage = {});

}  // namespace glimmerdeck
