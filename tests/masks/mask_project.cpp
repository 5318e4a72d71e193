// See mask_project.h.
#include "mask_project.h"

#include "services/project_model.h"
#include "support/settings_file.h"

#include <stdexcept>

namespace tarvik::test {

namespace fs = std::filesystem;

// Lays out a whole device in temporary folders, then has theApp() set it up. The files come first
// because SetUpProject runs on this layout. m_env has to stay declared before m_configEnv, whose
// initialiser takes its path.
MaskProject::MaskProject(std::string_view json, DeviceOptions o)
    : m_configEnv("XDG_CONFIG_HOME", (m_env / "config").string()), m_fixture(json, "Panel1") {
    m_fixture.dir().write("Project/Project.Set", "[Config]\nName=Plant\n");
    m_fixture.dir().write("Project/Panel1/Device.Set", "[Config]\nFWVersion=" + std::to_string(o.nFirmware) + "\n");
    const std::string display = "<Display graphic=\"yes\" width=\"" + std::to_string(o.nWidth) + "\" height=\"" +
                                std::to_string(o.nHeight) + "\" colorDepth=\"" + std::to_string(o.nColorDepth) + "\"/>";
    m_fixture.dir().write("Project/Panel1/Hardware/Hardware.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Hardware schema=\"1\" type=\"T\">\n"
                          "  <Identification text=\"T/320\"/>\n  <MaxResourceSize kb=\"512\"/>\n  " +
                              display + "\n  <Property name=\"NumKeys\" value=\"4\"/>\n  " + o.strKeys +
                              "\n</Hardware>\n");
    fs::create_directories(m_env / "settings");
    SetLocalSettingsFolder((m_env / "settings").string());
    if (!o.bFreshSettings) {
        // Runs once per test program: the reader is given a path in an empty folder, and the bytes
        // it leaves there are kept before that folder goes out of scope. Later projects only copy
        // them.
        static const std::string completed = [] {
            TempDir once;
            CMSKDefaultReader reader(theApp(), (once / "Tarvik.SET").string());
            return readBytes(once / "Tarvik.SET");
        }();
        m_env.write("settings/Tarvik.SET", completed);
    }
    theApp().Reset();
    if (!theApp().SetUpProject("-f" + resFile())) {
        throw std::runtime_error("the device could not be set up");
    }
    // Assigned last, so that neither Reset nor SetUpProject can replace the values from the
    // options.
    theApp().m_wDefaultLanguage = o.wLanguage;
    theApp().m_bDisplayProp1 = o.bDisplayProp1;
}

// The readers were built on theApp(), so they go before it is reset. The members, m_env with the
// settings folder among them, are destroyed only after this body.
MaskProject::~MaskProject() {
    m_pMasks.reset();
    m_pDefaults.reset();
    theApp().Reset();
    SetLocalSettingsFolder("");
}

// Data point IDs come from theApp(), so a test assigns them before this call. Only the masks'
// result is returned. Bitmap and text IDs share one type and swap places in the inner call, so a
// mix-up would still compile.
int MaskProject::Compile(std::span<const std::uint32_t> textIds, std::span<const std::uint32_t> bitmapIds,
                         const FontNameMap& fonts) {
    m_pDefaults = std::make_unique<CMSKDefaultReader>(theApp());
    m_pDefaults->Generate();
    m_pMasks = std::make_unique<CMaskReader>(theApp(), m_logIds);
    return m_pMasks->Compile(fonts, bitmapIds, textIds, theApp().m_mapDataPointIds);
}

// Needs a Compile before it, since m_pMasks is null until then.
std::vector<MaskRecord> MaskProject::MaskRecords() {
    // The filler 0xEE makes bytes that Write leaves untouched show up instead of passing as zeros.
    std::vector<std::uint8_t> section(m_pMasks->Size(), 0xEE);
    LeWriter w(section);
    // Starting at 1000 checks that Write counts on from the given offset: a section of 52 bytes
    // must return 1052.
    if (m_pMasks->Write(w, 1000) != 1000 + section.size()) {
        throw std::runtime_error("Write returned another size than Size announced");
    }
    std::vector<MaskRecord> out;
    const LeReader r(section);
    std::size_t at = 0;
    while (at < section.size()) {
        MaskRecord m;
        m.nResId = r.u32(at);
        m.nLength = r.u32(at + 8);
        std::size_t e = at + 12;
        while (e < at + m.nLength) {
            // The end element is all 0xFF, so its size field is no usable length and 16 is taken
            // instead. In a mask of 52 bytes the elements start at 12 and 36, and 36 + 16 ends the
            // walk.
            const bool bEnd = r.u32(e) == 0xFFFFFFFF && r.u32(e + 12) == 0xFFFFFFFF;
            const std::size_t size = bEnd ? 16 : r.u32(e + 12);
            m.elements.emplace_back(section.begin() + static_cast<std::ptrdiff_t>(e),
                                    section.begin() + static_cast<std::ptrdiff_t>(e + size));
            e += size;
        }
        at += m.nLength;
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<LoggedMessage> MaskProject::Messages() const {
    std::vector<LoggedMessage> out;
    for (const MessageLine& line : m_log.MessageLines()) {
        if (line.data && line.data->m_nCode >= 0) {
            // Cuts the eight characters of "RGnnnn: "; the min keeps substr from throwing on a
            // shorter line.
            out.push_back({line.data->m_nCode, line.strText.substr(std::min<std::size_t>(8, line.strText.size())),
                           line.data->m_strContext, line.data->m_nElementId});
        }
    }
    return out;
}

std::uint32_t U32(const RecordBytes& r, std::size_t at) {
    return LeReader(std::span<const std::uint8_t>(r)).u32(at);
}

std::uint16_t U16(const RecordBytes& r, std::size_t at) {
    return LeReader(std::span<const std::uint8_t>(r)).u16(at);
}

// Narrow widths keep the low bytes only: 0x12345 with width 2 is written as 0x2345. A width other
// than 1 or 2 writes four bytes.
void PutField(LeWriter& w, const FieldValue& f) {
    switch (f.nWidth) {
        case 1:
            w.u8(f.nOffset, static_cast<std::uint8_t>(f.nValue));
            break;
        case 2:
            w.u16(f.nOffset, static_cast<std::uint16_t>(f.nValue));
            break;
        default:
            w.u32(f.nOffset, f.nValue);
            break;
    }
}

// Bytes that no field names stay 0, so a comparison with the result also checks them. Where fields
// overlap, the later one wins.
RecordBytes ExpectedRecord(std::size_t nLength, std::initializer_list<FieldValue> fields) {
    RecordBytes r(nLength, 0);
    LeWriter w(r);
    for (const FieldValue& f : fields) {
        PutField(w, f);
    }
    return r;
}

}  // namespace tarvik::test
