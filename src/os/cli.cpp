// The command-line options, their defaults, help and version.

#include "os/cli.hpp"

#include <CLI/CLI.hpp>

#include <iostream>

namespace glimmerdeck {

std::variant<Cli, int> parse_cli(int argc, const char* const* argv) {
    Cli cli;
    CLI::App app{"Single-binary picture and video slideshow app", "glimmerdeck"};
    app.set_version_flag("-V,--version", std::string("glimmerdeck ") + GLIMMERDECK_VERSION);
    app.add_option("-p,--port", cli.port, "Port to listen on")
        ->option_text("PORT [3000]")
        ->check(CLI::Validator(
            [](std::string& text) { return text.find_first_not_of(" \t") == std::string::npos ? "PORT must not be empty" : ""; },
            "", "NONEMPTY"));
    app.add_option("--host", cli.host, "Host to bind to")->option_text("HOST [127.0.0.1]");
    auto* dir = app.add_option("-d,--dir", cli.dir, "Initial directory to scan and display")->option_text("DIR");
    app.add_option("PATH", cli.path, "Folder to show, or a picture or video to start the show at")
        ->option_text(" ")
        ->excludes(dir);
    app.add_flag("--no-open", cli.no_open, "Do not automatically open the default web browser");
    app.add_option("--allow-host", cli.allow_host, "Also accept requests addressed to this host name")
        ->option_text("NAME ...");
    try {
        app.parse(argc, argv);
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
