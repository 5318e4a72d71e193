// The layouts of the records the project data services deliver, one function
// per record in field order; see project_records.h.
#include "services/project_records.h"

#include "platform/text.h"

#include <algorithm>
#include <array>

namespace tarvik {

std::string FixedTextToUtf8(std::span<const std::uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    const std::string_view bytes(reinterpret_cast<const char*>(field.data()),
                                 static_cast<std::size_t>(end - field.begin()));
    // ASCII is the same in every code page this system knows: taken as it is.
    if (isAscii(bytes)) {
        return std::string(bytes);
    }
    return CodePage::active().toUtf8(bytes);
}

void PutFixedText(LeWriter& w, std::size_t offset, std::size_t size, std::string_view utf8) {
    // ASCII is the same in every code page this system knows: copied as it is.
    if (isAscii(utf8)) {
        w.fixedText(offset, size, utf8.substr(0, std::min(utf8.size(), size - 1)));
        return;
    }
    w.fixedText(offset, size, CodePage::active().fromUtf8(cutToChars(utf8, size - 1)));
}

namespace {

// The fields of `x` that its record carries, each at the place its table gives.
template <typename P, std::size_t N>
void PackFields(const P& x, FixedRecord<N>& out) {
    out.clear();
    LeWriter w = out.writer();
    ForEachMember<P>(x, [&](const auto& f, const auto& value) {
        using M = std::remove_cvref_t<decltype(value)>;
        if (!InRecord(f))
            return;
        if constexpr (kTextMember<M>)
            PutFixedText(w, f.nOffset, TextWidth(f), value);
        else if constexpr (std::is_same_v<M, bool>)
            w.u8(f.nOffset, value ? static_cast<std::uint8_t>(f.cTrue) : 0);
        else if constexpr (std::is_same_v<M, std::uint32_t>)
            w.u32(f.nOffset, value);
        else if constexpr (std::is_same_v<M, std::uint16_t>)
            w.u16(f.nOffset, value);
        else
            w.i16(f.nOffset, value);
    });
}

}  // namespace

void PackDriver(const ProjectDriver& d, DriverRecord& out) {
    PackFields(d, out);
}
void PackDevice(const ProjectDevice& d, DeviceRecord& out) {
    PackFields(d, out);
}
void PackDataPoint(const DataPointView& p, DataPointRecord& out) {
    PackFields(p, out);
}
void PackDataPoint(const ProjectDataPoint& p, DataPointRecord& out) {
    PackFields(p, out);
}

void UnpackDataPoint(const DataPointRecord& r, ProjectDataPoint& out) {
    const auto one = [&]<std::size_t I>() {
        constexpr auto f = std::get<I>(DataPointFieldTable<ProjectDataPoint>());
        if constexpr (InRecord(f))
            out.*(f.member) = FieldAt<ProjectDataPoint, f.member>(r);
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (one.template operator()<I>(), ...);
    }
    (std::make_index_sequence<kFieldCount<ProjectDataPoint>>{});
}

char DataPointRecord::selfDefinedMarker() const {
    constexpr auto f = std::get<FieldIndexOf<P, &P::bSelfDefined>()>(FieldTableOf<P>());
    return static_cast<char>(u8(f.nOffset));
}

void PackDataPointInfo(const ProjectDataPoint& p, const ProjectDevice* device, const ProjectDriver* driver,
                       DataPointInfo& out) {
    PackDataPointInfo(ViewOf(p), device, driver, out);
}

void PackDataPointInfo(const DataPointView& p, const ProjectDevice* device, const ProjectDriver* driver,
                       DataPointInfo& out) {
    out.clear();
    LeWriter w = out.writer();
    w.u32(0, DataPointInfo::kExpectedSize);                   // size, 776
    w.u32(4, p.nId);                                          // information proper: project data point number
    PutFixedText(w, 8, 32, p.strName);                        //   data point name
    w.u16(40, p.nType);                                       //   data type code
    w.i16(42, p.nDevice);                                     //   device number
    w.u16(44, p.nAccessType);                                 //   access type
    w.u16(46, p.nElementCount);                               //   element count
    PutFixedText(w, 280, 9, driver ? driver->strDll : "");    // driver plug-in base name of the device's driver
    PutFixedText(w, 289, 400, p.strArgA);                     // driver argument text A
    PutFixedText(w, 689, 11, device ? device->strNode : "");  // node of the data point's device
    PutFixedText(w, 700, 76, p.strArgB);                      // driver argument text B
}

void PackDPFields(const ProjectDataPoint& p, DPFields& out) {
    out.clear();
    LeWriter w = out.writer();
    w.u16(0, p.nType);                  // data point type code
    PutFixedText(w, 2, 32, p.strName);  // name
    w.u32(36, p.nId);                   // project data point number
    w.u16(202, p.nProperties);          // property bits
}

std::string LangTextRecord::text() const {
    return utf16ToUtf8(textW());
}

namespace {

// The UTF-16LE bytes of `utf8`, cut to the code units a language text may
// have; a surrogate pair that the cut would split is left out whole. Written
// into `out` (no allocation): the bytes are its first 2 * n.
std::span<const std::uint8_t> Utf16LeText(std::string_view utf8,
                                          std::array<std::uint8_t, 2 * (ProjectLimits::kTextUnits + 2)>& out) {
    constexpr std::size_t kMax = ProjectLimits::kTextUnits;
    std::size_t n = 0;  // code units so far; decoding stops once more than kMax are known
    std::size_t pos = 0;
    auto put = [&](char16_t u) {
        out[2 * n] = static_cast<std::uint8_t>(u & 0xFF);
        out[2 * n + 1] = static_cast<std::uint8_t>(u >> 8);
        ++n;
    };
    while (pos < utf8.size() && n <= kMax) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            put(b);
            ++pos;
            continue;
        }
        char32_t cp = decodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    if (n > kMax) {
        n = kMax;
        const unsigned last = out[2 * (n - 1)] | (out[2 * (n - 1) + 1] << 8);
        if (last >= 0xD800 && last <= 0xDBFF)
            --n;
    }
    return std::span<const std::uint8_t>(out.data(), 2 * n);
}

}  // namespace

void PackLangText(std::uint32_t id, std::uint16_t language, std::string_view utf8, std::uint16_t logicalId,
                  LangTextRecord& out) {
    std::array<std::uint8_t, 2 * (ProjectLimits::kTextUnits + 2)> units;
    out.clear();
    LeWriter w = out.writer();
    w.u32(0, id);                          // project text ID
    w.u16(4, language);                    // language code
    w.bytes(6, Utf16LeText(utf8, units));  // UTF-16 text, at most 260 code units (a pair is never split)
    w.u16(528, logicalId);                 // logical ID
}

void PackFileRecord(const ProjectFileEntry& e, FileRecord& out) {
    PackFields(e, out);
}

void PackCalendar(const ProjectCalendar& c, CalendarStructure& out) {
    out.clear();
    LeWriter w = out.writer();
    const std::size_t actions = std::min(c.actions.size(), ProjectLimits::kCalendarActions);
    w.u8(0, static_cast<std::uint8_t>(actions));  // number of actions
    w.u8(2, c.bInUse ? 1 : 0);                    // in-use byte
    for (std::size_t i = 0; i < actions; ++i) {   // actions at 4 + 8 i
        const ProjectCalendarAction& a = c.actions[i];
        w.u8(out.actionOffset(i) + 0, a.nKind);        //   kind
        w.u8(out.actionOffset(i) + 1, a.nTable);       //   switching-time table number
        w.bytes(out.actionOffset(i) + 2, a.abParams);  // parameters
    }
    for (const ProjectSwitchTimes& t : c.tables) {  // switching-time tables at 404 + 32 k
        if (t.nTable >= ProjectLimits::kCalendarTables) {
            continue;
        }
        for (std::size_t e = 0; e < t.aEntries.size(); ++e) {
            w.bytes(out.tableOffset(t.nTable) + 4 * e, t.aEntries[e]);
        }
    }
}

std::string MaskStructure::maskName() const {
    // The blanks are cut from the stored bytes, before the conversion: blanks and the
    // other ASCII controls are the same bytes in every code page, and no second byte
    // of a double-byte character is one of them.
    const std::span<const std::uint8_t> field = reader().bytes(0, ProjectLimits::kMaskName);
    // The elements of a mask come one after another with the same name field: the
    // name of the last field read is kept, with the code page it was converted in.
    struct LastName {
        std::array<std::uint8_t, ProjectLimits::kMaskName> abField{};
        const CodePage* pPage = nullptr;
        std::string strName;
    };
    thread_local LastName last;
    const CodePage* page = &CodePage::active();
    if (last.pPage == page && std::equal(field.begin(), field.end(), last.abField.begin())) {
        return last.strName;
    }
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    const std::string_view bytes = trimRight(
        std::string_view(reinterpret_cast<const char*>(field.data()), static_cast<std::size_t>(end - field.begin())));
    std::string name = FixedTextToUtf8(field.first(bytes.size()));
    std::copy(field.begin(), field.end(), last.abField.begin());
    last.pPage = page;
    last.strName = name;
    return name;
}

}  // namespace tarvik
