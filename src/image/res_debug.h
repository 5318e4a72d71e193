// The debug channel of the image reader: one process-wide destination for its
// diagnostic lines. Off by default; standard error with the option --debug, or a
// sink of the caller's (tests, the inspector) that collects the lines.
#pragma once

#include <fmt/printf.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

using ResDebugSink = std::function<void(std::string_view line)>;

// Replaces the destination and returns the previous one; an empty sink turns the channel off.
ResDebugSink SetResDebugSink(ResDebugSink sink);
// Turns the standard-error destination on (replacing any sink) or the channel off.
void ResDebugToStderr(bool bEnable);
// True when a destination is set, so callers may skip formatting.
bool ResDebugEnabled();
// Hands one diagnostic text, exactly as formatted, to the destination.
void ResDebugWrite(std::string_view text);

// A printf-style diagnostic line (type-checked formatting); nothing is formatted when the channel is off.
template <typename... Args>
void ResDebugPrintf(const char* format, const Args&... args) {
    if (!ResDebugEnabled()) {
        return;
    }
    if constexpr (sizeof...(Args) == 0) {
        ResDebugWrite(format);
    } else {
        ResDebugWrite(fmt::sprintf(format, args...));
    }
}

// Collects every diagnostic written while it lives, then restores the previous destination.
// With bEcho set the previous destination receives the lines as well.
class ResDebugCapture {
public:
    explicit ResDebugCapture(bool bEcho = false);
    ~ResDebugCapture();
    ResDebugCapture(const ResDebugCapture&) = delete;
    ResDebugCapture& operator=(const ResDebugCapture&) = delete;

    const std::vector<std::string>& lines() const { return m_astrLines; }
    // All lines joined as they were written.
    std::string text() const;

private:
    ResDebugSink m_previous;
    std::vector<std::string> m_astrLines;
};

}  // namespace tarvik
