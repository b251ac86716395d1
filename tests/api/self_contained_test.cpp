// The program is one file a user can copy: it needs only the C runtime and no environment.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// The first word of each line ldd prints: the names of the libraries the loader would map.
std::set<std::string> linked_libraries(const std::string& binary) {
    // The path is wrapped in single quotes so that spaces survive the shell.
    const std::string command = "ldd '" + binary + "'";
    // pclose is the deleter, so the pipe is closed on every exit, including the throw paths after
    // this line.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run ldd");
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) text.append(chunk, n);
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        // filename() reduces a loader line such as "/lib64/ld-linux-x86-64.so.2 (0x…)" to the bare
        // name. Lines like "libc.so.6 => …" already start with the name.
        if (words >> first) names.insert(fs::path(first).filename().string());
    }
    return names;
}

class SelfContained : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef GLIMMERDECK_SELF_CONTAINED
        // Without the macro, the binary may load shared libraries, so both checks would fail for a
        // reason outside these tests.
        GTEST_SKIP() << "built with shared libraries";
#endif
    }
};

TEST_F(SelfContained, NeedsOnlyTheCRuntime) {
    // The allowed set holds the vdso and loader names of several architectures, so one list serves
    // each build.
    const std::set<std::string> c_runtime{"linux-vdso.so.1", "libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2",
                                          "ld-linux-aarch64.so.1", "linux-gate.so.1"};
    const auto names = linked_libraries(binary_path());
    // An empty set would let the loop pass without checking anything.
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) EXPECT_TRUE(c_runtime.contains(name)) << name << " is linked";
}

TEST_F(SelfContained, ServesThePageCopiedAloneWithAnEmptyEnvironment) {
    TempTree folder;
    const fs::path copy = folder.root() / "glimmerdeck";
    // The copy sits alone in an empty folder, which is also its working directory.
    fs::copy_file(binary_path(), copy);

    LaunchOptions options;
    options.binary = copy.string();
    // With no environment variables and nothing beside the binary, the page must come from the
    // binary itself.
    options.clear_environment = true;
    options.working_directory = folder.root().string();
    const auto server = ServerProcess::start(options);

    const auto page = send_request(server->port(), "GET", "/");
    EXPECT_EQ(page.status, 200u);
    EXPECT_THAT(page.body, ::testing::HasSubstr("<div id=\"app\"></div>"));
}

}  // namespace
