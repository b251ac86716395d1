#pragma once
// The JSON answers read from a stored scan session: the whole list, a summary with its
// first page, and one page of items.

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/scan_session.hpp"

namespace glimmerdeck {

inline constexpr std::size_t default_page_size = 200;
inline constexpr std::size_t largest_page_size = 1000;

// {"scan_id","root_path","total","items":[every item],"warnings"}; `with_warnings` false
// writes "warnings" as [] (the start-up answer never shows them).
std::string scan_answer_json(const ScanData& scan, bool with_warnings);

// {"scan_id","root_path","total","warnings","items":[the first `limit` items]}
std::string scan_summary_json(const ScanData& scan, std::size_t limit);

// {"offset","items":[items offset .. offset+limit-1 that exist]}
std::string item_page_json(const ScanData& scan, std::uint64_t offset, std::size_t limit);

}  // namespace glimmerdeck
