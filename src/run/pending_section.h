// The slot of a section whose generator is not built yet (masks, default
// components): it collects nothing, announces 0 bytes and writes nothing, so the
// run shows its progress and size lines in their places. A section's own task
// replaces the member of the run that holds it.
#pragma once

#include "image/section.h"

#include <string_view>

namespace tarvik {

class CPendingSection : public CSectionGenerator {
public:
    explicit CPendingSection(std::string_view name) : m_strName(name) {}

    int Generate() override { return 1; }
    std::uint32_t Size() const override { return 0; }
    std::uint32_t Write(LeWriter& /*destination*/, std::uint32_t nOffset) override { return nOffset; }

    std::string_view Name() const { return m_strName; }

private:
    std::string_view m_strName;
};

}  // namespace tarvik
