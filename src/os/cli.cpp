// The command-line options, their defaults, help and version.

#include "os/cli.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace glimmerdeck {

namespace {

// Only decimal digits make a port: the parser's own conversion would also take spaces, signs
// and "0x" or "0" prefixes ("0x50" as 80, "010" as 8). Leading zeros are dropped so that it
// reads what is left as decimal.
std::string decimal_port_digits(std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return "PORT must be a number from 0 to 65535";
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    return "";
}

// The roots from --root, and --dir inside one of them; a usage error otherwise.
FolderRoots checked_roots(const std::vector<std::string>& root_texts, const std::optional<std::string>& dir) {
    auto roots = folder_roots_from(root_texts);
    if (auto* problem = std::get_if<std::string>(&roots)) throw CLI::ValidationError(*problem);
    FolderRoots& checked = std::get<FolderRoots>(roots);
    if (dir && checked.confined()) {
        // A --dir that does not exist yet is judged by where it would be.
        std::error_code error;
        const auto where = std::filesystem::weakly_canonical(*dir, error);
        if (error || !checked.admits(where))
            throw CLI::ValidationError("--dir: '" + *dir + "' lies outside every --root folder");
    }
    return checked;
}

}  // namespace

std::variant<Cli, int> parse_cli(int argc, const char* const* argv) {
    Cli cli;
    CLI::App app{"Single-binary picture and video slideshow app", "glimmerdeck"};
    app.set_version_flag("-V,--version", std::string("glimmerdeck ") + GLIMMERDECK_VERSION);
    app.add_option("-p,--port", cli.port, "Port to listen on")
        ->option_text("PORT [3000]")
        ->transform(CLI::Validator(decimal_port_digits, "", "DIGITS"));
    app.add_option("--host", cli.host, "Host to bind to")->option_text("HOST [127.0.0.1]");
    auto* dir = app.add_option("-d,--dir", cli.dir, "Initial directory to scan and display")->option_text("DIR");
    app.add_option("PATH", cli.path, "Folder to show, or a picture or video to start the show at")
        ->option_text(" ")
        ->excludes(dir);
    app.add_flag("--no-open", cli.no_open, "Do not automatically open the default web browser");
    app.add_option("--allow-host", cli.allow_host, "Also accept requests addressed to this host name")
        ->option_text("NAME ...");
    app.add_option("--test-scan-delay-us", cli.test_scan_delay_us)->group("");
    app.add_option("--test-scan-lease-ms", cli.test_scan_lease_ms)->group("");
    std::vector<std::string> root_texts;
    app.add_option("--root", root_texts,
                   "Share only this folder and what lies below it (repeatable); beyond loopback the "
                   "default is the --dir folder, else the home folder")
        ->option_text("DIR ...");
    app.add_option("--rendition-cache", cli.rendition_cache_mib,
                   "Memory for resized pictures kept for reuse, in MiB (0 keeps none)")
        ->option_text("MIB [64]")
        ->check(CLI::Range(0u, 1u << 20));
    try {
        app.parse(argc, argv);
        cli.roots = checked_roots(root_texts, cli.dir);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return exit_usage;
    }
    return cli;
}

}  // namespace glimmerdeck
