// What starting a child process needs of its arguments.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

// The argument vector of `args` for posix_spawn and exec: a pointer to each
// argument, then a null pointer. It points into `args`, which must outlive it.
inline std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace tarvik
