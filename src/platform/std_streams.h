// The standard streams of every program: a stream the caller closed gets a
// stand-in, a write that fails never ends the program, and output lost on
// standard output ends the program with exit code 1 and a line saying so.
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

namespace tarvik {

// The exit code of a program whose standard output could not be written.
constexpr int kExitStandardOutputLost = 1;

// Descriptors 0, 1 and 2 that the caller closed are opened again (standard
// input on /dev/null, standard output and error on /dev/full, so that a write
// to them fails as it would have): no file the program opens takes their
// numbers and receives its output. Called first in main (RunProgramMain does).
void GuardStandardStreams();

// Writes `text` to `stream` without ever throwing; false when not all of it
// was written. A failure on standard output is remembered for the end.
bool WriteTo(std::FILE* stream, std::string_view text) noexcept;

// Flushes `stream`; false when that fails. A failure on standard output is remembered for the end.
bool FlushTo(std::FILE* stream) noexcept;

// The formatted text to `stream` through WriteTo: the formatting library's own
// print throws when the stream fails, this never does for the stream.
template <typename... T>
bool PrintTo(std::FILE* stream, fmt::format_string<T...> format, T&&... args) {
    return WriteTo(stream, fmt::format(format, std::forward<T>(args)...));
}

// At the end of main: std::cout and stdout flushed. When something written to
// standard output was lost, the line "PROGRAM: cannot write standard output:
// REASON" on standard error (if it can be written) and kExitStandardOutputLost;
// otherwise `exitCode`.
int FinishStandardOutput(std::string_view program, int exitCode) noexcept;

// A program's main: GuardStandardStreams, the body, FinishStandardOutput. A
// stream error that escapes the body (a throwing print), or any other exception
// that every layer let pass (no memory left), ends it with exit code 1 and,
// where standard error works, "PROGRAM: REASON"; never with an abort.
int RunProgramMain(std::string_view program, const std::function<int()>& body) noexcept;

}  // namespace tarvik
