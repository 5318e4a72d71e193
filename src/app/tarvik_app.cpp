// The application object's helpers that need no project: IDs, colours; the
// set-up of the project environment lives in the start-up code.
#include "app/tarvik_app.h"

namespace tarvik {

// Supplies the table of resource kinds and the lookups built on it: ID offsets, system IDs and
// device colour values. The table's rows must stay in the order of ResKind, because offsets and
// range ends are indexed by the same position. The constructor copies the default offsets, which
// SetUpProject then replaces with those of Device.Set.
const std::array<ResKindInfo, static_cast<int>(ResKind::Count)>& ResKinds() {
    static const std::array<ResKindInfo, static_cast<int>(ResKind::Count)> kinds = {{
        {"Bitmap", 1000000, 7, true},
        {"Text", 2000000, 6, true},
        {"DataPoint", 3000000, 3, true},
        {"Mask", 4000000, 8, true},
        {"Driver", 5000000, 1, true},
        {"Device", 6000000, 2, true},
        {"Font", 7000000, 4, true},
        {"System", 8000000, 9, true},
        {"Diary", 9000000, 10, false},
        {"LogIDTable", 10000000, 11, false},
        {"Menu", 11000000, -1, true},
        {"Event", 12000000, -1, true},
    }};
    return kinds;
}

CTarvikApp::CTarvikApp() {
    for (std::size_t i = 0; i < ResKinds().size(); ++i) {
        m_anOffsets[i] = ResKinds()[i].nDefaultOffset;
    }
    m_abEndMarker.fill(0xFF);
}

// Move-assigning a fresh object also destroys the project model, so references from Project() do
// not survive this call.
void CTarvikApp::Reset() { *this = CTarvikApp(); }

ProjectModel& CTarvikApp::Project() {
    if (!m_pProject) {
        m_pProject = CreateProjectModel();
    }
    return *m_pProject;
}

// Counts before adding, so with the default offset the first ID is 8000001.
std::uint32_t CTarvikApp::NextSystemId() {
    ++m_nSystemIdCounter;
    return m_nSystemIdCounter + Offset(ResKind::System);
}

// The -1 of Menu and Event matches no code, since an unsigned byte is at most 255.
std::uint32_t CTarvikApp::GetTypeOffset(std::uint8_t typeCode) const {
    for (std::size_t i = 0; i < ResKinds().size(); ++i) {
        if (ResKinds()[i].nTypeCode == typeCode) {
            return m_anOffsets[i];
        }
    }
    return 0;
}

std::uint32_t CTarvikApp::ConvertColor(std::uint32_t c) const {
    switch (m_nColorDepth) {
        case 8:
            return NearestPaletteIndex(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        case 15:
            // Blue lands in the top bits and red in the lowest five: pure red 0x0000FF gives 0x1F.
            return ((c & 0xF80000) >> 9) | ((c & 0xF800) >> 6) | ((c & 0xF8) >> 3);
        case 16:
            return ((c & 0xF80000) >> 8) | ((c & 0xFC00) >> 5) | ((c & 0xF8) >> 3);
        case 24:
        case 32:
            // Swaps red and blue and clears the top byte.
            return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c & 0xFF0000) >> 16);
        default:
            return c;
    }
}

std::uint8_t CTarvikApp::NearestPaletteIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const auto& e = m_aPalette[i];
        const long dr = e.red - red;
        const long dg = e.green - green;
        const long db = e.blue - blue;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie; -1 means nothing has been
        // compared yet.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

CTarvikApp& theApp() {
    static CTarvikApp app;
    return app;
}

}  // namespace tarvik
