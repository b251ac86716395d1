#pragma once
// Permission tests need a server that permissions apply to: root reads everything.

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/server_process.hpp"

namespace test_support {

struct Unprivileged {
    bool possible = false;
    std::optional<uid_t> run_as;  // set when we are root and must drop to "nobody"
    std::string why_not;
};

inline Unprivileged unprivileged_user() {
    if (::geteuid() != 0) return {true, std::nullopt, {}};
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return {false, std::nullopt, "running as root and there is no user \"nobody\""};
    return {true, nobody->pw_uid, {}};
}

// Lets another user walk into `root` (temporary folders start out private to their owner).
inline void open_for_everyone(const std::filesystem::path& root) {
    using std::filesystem::perms;
    std::filesystem::permissions(root, perms::owner_all | perms::group_read | perms::group_exec |
                                           perms::others_read | perms::others_exec);
}

}  // namespace test_support
