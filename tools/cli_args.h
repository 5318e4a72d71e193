// The tools' argument parsing through CLI11, with the answers the tools give:
// options and arguments in any order, an option without its value named with
// what it needs ("--extract needs a folder"), and an argument nobody takes
// named as unexpected. The tools keep their own --help texts.
#pragma once

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::tools {

// Parses `args` (the program's arguments without its name) with `app`. The
// description of each option that takes values says what it needs ("a folder",
// "a file name"). Nothing on success, else the reason without the program's name.
inline std::optional<std::string> ParseArgs(CLI::App& app, std::vector<std::string> args) {
    app.allow_extras();
    // An option at the end, or followed by another option, lacks its value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].size() < 2 || args[i][0] != '-' || args[i].find('=') != std::string::npos) {
            continue;
        }
        const CLI::Option* option = app.get_option_no_throw(args[i]);
        const int needed = option != nullptr && !option->get_positional() ? option->get_items_expected_min() : 0;
        for (int k = 1; k <= needed; ++k) {
            const bool missing = i + k >= args.size();
            if (missing || (args[i + k].starts_with("-") && app.get_option_no_throw(args[i + k]) != nullptr)) {
                return args[i] + " needs " + option->get_description();
            }
        }
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        return std::string(e.what());
    }
    const std::vector<std::string> rest = app.remaining();
    if (!rest.empty()) {
        return "unexpected argument '" + rest.front() + "'";
    }
    return std::nullopt;
}

// The arguments of main without the program's name.
inline std::vector<std::string> ArgsOf(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace tarvik::tools
