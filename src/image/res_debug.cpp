// The reader's debug channel; see res_debug.h.
#include "image/res_debug.h"

#include <cstdio>
#include <utility>

namespace tarvik {
namespace {

// A function-local static is built on first use, so the channel also works while other files'
// statics are being initialised. An empty sink means off.
ResDebugSink& Sink() {
    static ResDebugSink sink;
    return sink;
}

}  // namespace

ResDebugSink SetResDebugSink(ResDebugSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

void ResDebugToStderr(bool bEnable) {
    if (!bEnable) {
        Sink() = nullptr;
        return;
    }
    Sink() = [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    };
}

bool ResDebugEnabled() {
    return static_cast<bool>(Sink());
}

void ResDebugWrite(std::string_view text) {
    if (Sink()) {
        Sink()(text);
    }
}

ResDebugCapture::ResDebugCapture(bool bEcho) {
    ResDebugSink previous = Sink();
    // The sink holds this object's address and the destructor puts back what it replaced, so
    // nested captures must end in reverse order of their creation. The echo uses its own copy of
    // the previous sink.
    m_previous = SetResDebugSink([this, bEcho, previous](std::string_view line) {
        m_astrLines.emplace_back(line);
        if (bEcho && previous) {
            previous(line);
        }
    });
}

ResDebugCapture::~ResDebugCapture() {
    SetResDebugSink(std::move(m_previous));
}

std::string ResDebugCapture::text() const {
    std::string all;
    for (const std::string& line : m_astrLines) {
        all += line;
    }
    return all;
}

}  // namespace tarvik
