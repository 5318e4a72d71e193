// The bitmap section: the record layout, the payload length rule with its
// header cache, the payload fill with the colour mapping, collecting the
// project's images (after the keypad layouts), dropping unused ones, Size and Write.
#include "graphics/bitmap_section.h"

#include "app/command_line.h"
#include "app/tarvik_app.h"
#include "graphics/dib.h"
#include "graphics/keypads.h"
#include "graphics/palette.h"
#include "image/container.h"
#include "plant/logid_table.h"
#include "plant/plant_record.h"
#include "platform/file_reads.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "support/fixed_field.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace tarvik {

namespace {

constexpr int kGeneratedBitmaps = 10003;  // "Generierte Bitmaps :"
constexpr int kOkLine = 10121;            // "... OK"
constexpr int kNoImage = 10030;           // "Die Bitmap Datei %s enthält kein Bild !"
constexpr int kLargerThan64K = 10041;     // "Das Bitmap %s ist größer als 64KB !"
constexpr int kThinningBitmaps = 10084;   // "Ausdünnen der Bitmaps :"
constexpr int kNoLongerNeeded = 10091;    // " ...  (%d) %s wird nicht mehr benötigt"
constexpr int kNameTooLong =
    10298;  // "Bilddateiname '%s' ist zu lang. Maximale Länge: %d einschließen die Dateiendung."
constexpr int kNoExternalImages = 10291;  // "Ausgewählte FW Version unterstütz keine externe Bilder"
constexpr int kNoPlainFileName = 20023;   // "'%s' ist kein Dateiname ohne Ordner: die Datei wird nicht gelesen!"

constexpr std::int32_t kNoImageCode = 10;
constexpr std::int32_t kLargerThan64KCode = 11;
constexpr std::int32_t kExternalImageCode = 30;
constexpr std::int32_t kOwnMessageCode = 9999;  // our own message, no help topic

constexpr std::uint8_t kBitmapKind = RES_TYPE_BITMAP;  // logical ID kind and record type
constexpr std::size_t kMaxExternalNameChars = kExternalNameSize - 1;
constexpr std::int16_t kFirstFirmwareWithExternalImages = 210;

// The first `n` bytes of a file (fewer when it is shorter) and its size; nothing when it cannot be opened.
struct FileStart {
    std::vector<std::uint8_t> bytes;
    std::uint64_t nSize = 0;
};
std::optional<FileStart> ReadFileStart(const std::string& path, std::size_t n) {
    const std::optional<std::filesystem::path> resolved = FileSystem::instance().resolve(path);
    if (!resolved) {
        return std::nullopt;
    }
    std::ifstream in(*resolved, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t nSize = std::filesystem::file_size(*resolved, ec);
    if (!in || ec) {
        return std::nullopt;
    }
    RecordFileRead(*resolved);
    FileStart start;
    start.nSize = nSize;
    start.bytes.resize(n);
    in.read(reinterpret_cast<char*>(start.bytes.data()), static_cast<std::streamsize>(n));
    start.bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return start;
}

// The file name with extension, without folder.
std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint8_t KindOf(ImageFileKind kind, std::uint8_t nBitsPerPixel) {
    switch (kind) {
        case ImageFileKind::Gif:
            return kBitmapExternalGif;
        case ImageFileKind::Jpeg:
            return kBitmapExternalJpeg;
        default:
            return nBitsPerPixel > 8 ? kBitmapExternalBmp : kBitmapEmbedded;
    }
}

// The first six payload bytes.
void WritePayloadHead(LeWriter& w, const DecodedImage& image, std::uint8_t nKind) {
    w.u16(0, static_cast<std::uint16_t>(image.nWidth));   // width in pixels
    w.u16(2, static_cast<std::uint16_t>(image.nHeight));  // height in pixels
    w.u8(4, image.nBitsPerPixel);                         // bits per pixel of the decoded image
    w.u8(5, nKind);                                       // kind
}

// Maps the 8-bit pixels of `pixels` (rows of `rowBytes`, the first `nWidth` bytes
// of each are pixels) onto the device palette. Each pixel is read once and its
// new value taken from a table made before any pixel changes, so that the
// result equals remapping into a copy: one remapping never feeds another.
// A pixel value beyond the colour table has no colour and stays as it is.
void MapOntoDevicePalette(std::span<std::uint8_t> pixels, std::size_t rowBytes, std::uint32_t nWidth,
                          std::span<const RgbColour> colours, const CTarvikApp& app) {
    std::array<bool, 256> occurs{};
    const std::size_t nRows = rowBytes == 0 ? 0 : pixels.size() / rowBytes;
    const std::size_t nPixels = std::min<std::size_t>(nWidth, rowBytes);
    for (std::size_t y = 0; y < nRows; ++y) {
        const std::uint8_t* row = pixels.data() + y * rowBytes;
        for (std::size_t x = 0; x < nPixels; ++x) {
            occurs[row[x]] = true;
        }
    }
    std::array<std::uint8_t, 256> newIndex{};
    bool bChanges = false;
    for (std::size_t i = 0; i < 256; ++i) {
        newIndex[i] = static_cast<std::uint8_t>(i);
        if (!occurs[i] || i >= colours.size()) {
            continue;
        }
        const RgbColour& c = colours[i];
        const PaletteEntry& e = app.m_aPalette[i];
        if (e.red == c.red && e.green == c.green && e.blue == c.blue) {
            continue;
        }
        newIndex[i] = app.NearestPaletteIndex(c.red, c.green, c.blue);
        bChanges = bChanges || newIndex[i] != i;
    }
    if (!bChanges) {
        return;
    }
    for (std::size_t y = 0; y < nRows; ++y) {
        std::uint8_t* row = pixels.data() + y * rowBytes;
        for (std::size_t x = 0; x < nPixels; ++x) {
            row[x] = newIndex[row[x]];
        }
    }
}

std::optional<DecodedImage> DecodeFile(const std::string& path) {
    const std::optional<std::string> bytes = FileSystem::instance().readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return DecodeImage(ImageFileKindOf(path), std::span<const std::uint8_t>(
                                                  reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace

// --- one image -------------------------------------------------------------

CResBitmap::CResBitmap(std::string_view path, std::uint32_t nID) : m_strPath(toUpperText(trim(path))), m_nID(nID) {
    std::string_view name = FileNamePart(m_strPath);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    m_strName = cutToChars(trimRight(name), 31);
}

bool CResBitmap::ReadHeader() const {
    if (m_strHeaderPath == m_strPath) {
        return m_bHeaderOpened;
    }
    m_strHeaderPath = m_strPath;
    m_abHeader.fill(0);
    m_bHeaderOpened = false;
    m_bHeaderUsable = false;
    if (ImageFileKindOf(m_strPath) != ImageFileKind::Bmp) {
        return false;
    }
    ++m_nHeaderReads;
    const std::optional<FileStart> start = ReadFileStart(m_strPath, kBmpFileHeaderSize + kBmpInfoHeaderSize);
    if (!start) {
        return false;
    }
    m_bHeaderOpened = true;
    // A file that ends early leaves the rest of the header zero.
    const std::size_t nInfo = start->bytes.size() > kBmpFileHeaderSize ? start->bytes.size() - kBmpFileHeaderSize : 0;
    std::copy_n(start->bytes.begin() + static_cast<std::ptrdiff_t>(start->bytes.size() - nInfo), nInfo,
                m_abHeader.begin());
    m_bHeaderUsable = BmpHeaderUsable(start->bytes, start->nSize);
    return true;
}

std::uint32_t CResBitmap::PayloadLength() const {
    switch (ImageFileKindOf(m_strPath)) {
        case ImageFileKind::Gif:
        case ImageFileKind::Jpeg:
            return kExternalPayloadLength;
        case ImageFileKind::Bmp:
            break;
        case ImageFileKind::Unknown:
            return 0;
    }
    // A header that cannot be read, or that promises no readable image (a file
    // cut short, a size beyond the file, another format under the name), gives 0.
    if (!ReadHeader() || !m_bHeaderUsable) {
        return 0;
    }
    const BitmapInfoHeader h = ReadBitmapInfoHeader(m_abHeader);
    if (h.biBitCount > 8) {
        return kExternalPayloadLength;
    }
    // A top-down file has a negative height: its rows count all the same.
    const std::uint64_t nHeight =
        static_cast<std::uint64_t>(h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
    return static_cast<std::uint32_t>(6 + DibRowBytes(h.biBitCount, static_cast<std::uint32_t>(h.biWidth)) * nHeight);
}

bool CResBitmap::Decodes() const {
    return DecodeFile(m_strPath).has_value();
}

int CResBitmap::FillPayload(LeWriter& payload, const CTarvikApp& app) const {
    const std::optional<DecodedImage> image = DecodeFile(m_strPath);
    if (!image || payload.size() < 6) {
        return 0;
    }
    const ImageFileKind fileKind = ImageFileKindOf(m_strPath);
    const std::uint8_t nKind = KindOf(fileKind, image->nBitsPerPixel);
    WritePayloadHead(payload, *image, nKind);

    if ((nKind & 0x80) != 0) {
        const std::string_view name = trimRight(FileNamePart(m_strPath));
        if (utf8Length(name) > kMaxExternalNameChars) {
            MessageContext where = FileContext(PathAsOnDisk(m_strPath));
            where.strObjectKind = "bitmap";
            where.strObjectName = m_strName;
            AddMessage(LocalFormat(kNameTooLong, std::string(name), static_cast<int>(kMaxExternalNameChars)),
                       kExternalImageCode, std::move(where));
        }
        CopyFixedField(payload, kExternalNameOffset, name, kExternalNameSize, true);  // file name, 64 bytes
        if (app.m_nFWVersion < kFirstFirmwareWithExternalImages) {
            AddMessage(LocalString(kNoExternalImages), kExternalImageCode, {}, 0);
        }
        return 0;
    }

    // Embedded: capacity - 6 bytes of pixel data, never more than the image holds.
    const std::size_t nCapacity = payload.size() - 6;
    const std::size_t nCopy = std::min(nCapacity, image->abBits.size());
    LeWriter pixels = payload.sub(6, nCopy);
    pixels.bytes(0, std::span<const std::uint8_t>(image->abBits.data(), nCopy));
    const bool bFits = 6 + image->RowBytes() * image->nHeight <= payload.size();

    if (app.m_nColorDepth >= 8 && image->nBitsPerPixel == 8) {
        MapOntoDevicePalette(pixels.span(), static_cast<std::size_t>(image->RowBytes()), image->nWidth, image->aColours,
                             app);
    }
    return bFits ? 1 : 0;
}

// --- the list ----------------------------------------------------------------

CResBitmapList::CResBitmapList(CTarvikApp& app, CLogIDTableReader& logIds) : m_app(app), m_LogIds(logIds) {
    const std::string& device = m_app.m_strDevicePath;
    for (std::size_t i = 0; const char* folder : {"BITMAPS", "KEYPADS", "HARDWARE"}) {
        m_astrFolders[i++] = fmt::sprintf("%s%c%s%c", device, kPathSeparator, folder, kPathSeparator);
    }
}

int CResBitmapList::Generate() {
    return Generate(m_app.Project());
}

int CResBitmapList::Generate(ProjectModel& project) {
    CTarvikApp& app = m_app;
    GenerateKeypadLayouts(app, project);

    AddProgressLine(LocalString(kGeneratedBitmaps));
    BitmapRecord r;
    if (project.GetBitmapStruktur(1, r) != 0) {
        AddProgressLine(LocalString(kOkLine));
        return 1;
    }
    do {
        if (!IsPlainFileName(r.fileName())) {
            // A folder part would find the file outside the three folders: not looked for.
            AddMessage(LocalFormat(kNoPlainFileName, r.fileName()), kOwnMessageCode,
                       ObjectContext("bitmap", r.id(), r.fileName()));
            continue;
        }
        const std::string path = FindImage(r.fileName());
        if (path.empty()) {
            continue;  // in none of the three folders: skipped without a message
        }
        CResBitmap bitmap(path, r.id() + app.Offset(ResKind::Bitmap));
        if (r.logicalId() != 0) {
            app.m_mapUsedBitmaps.Add(r.id());
        }
        const std::uint32_t nLength = bitmap.PayloadLength();
        // A file that does not decode completely (damaged, cut short) holds no image either.
        // Where a message of the bitmap points: the bitmap and its file.
        MessageContext where = FileContext(PathAsOnDisk(bitmap.m_strPath));
        where.strObjectKind = "bitmap";
        where.nObjectId = r.id();
        where.strObjectName = bitmap.m_strName;
        if (nLength == 0 || !bitmap.Decodes()) {
            AddMessage(LocalFormat(kNoImage, bitmap.m_strPath), kNoImageCode, std::move(where));
            continue;
        }
        if (m_LogIds.Add(kBitmapKind, r.id(), r.logicalId()) == 0) {
            continue;
        }
        const std::string line = fmt::sprintf(" ...  (%d) %s", bitmap.m_nID, bitmap.m_strPath);
        if (nLength > 0xFFFF && !IsPaletteCapable(app.m_nColorDepth)) {
            AddMessage(LocalFormat(kLargerThan64K, bitmap.m_strPath), kLargerThan64KCode, std::move(where));
            AddMessage(line, kLargerThan64KCode, {}, 0);
        } else {
            AddProgressLine(line);
        }
        Accept(std::move(bitmap), nLength);
    } while (project.GetBitmapStruktur(0, r) == 0);
    return 1;
}

std::string CResBitmapList::FindImage(const std::string& strFileName) const {
    FileSystem& fs = FileSystem::instance();
    for (const std::string& folder : m_astrFolders) {
        std::string path = folder + strFileName;
        if (fs.isFile(path)) {
            return path;
        }
    }
    return {};
}

void CResBitmapList::Accept(CResBitmap bitmap, std::uint32_t nLength) {
    // Before the first smaller one: equal lengths keep the order of arrival.
    const auto at = std::find_if(m_adwSizes.begin(), m_adwSizes.end(), [&](std::uint32_t n) { return n < nLength; });
    const std::ptrdiff_t index = at - m_adwSizes.begin();
    m_adwSizes.insert(at, nLength);
    m_aBitmaps.insert(m_aBitmaps.begin() + index, std::move(bitmap));
}

void CResBitmapList::DropUnusedBitmaps(const CIdSet& used) {
    AddProgressLine(LocalString(kThinningBitmaps));
    const std::uint32_t nOffset = m_app.Offset(ResKind::Bitmap);
    for (std::size_t i = m_aBitmaps.size(); i-- > 0;) {
        const CResBitmap& b = m_aBitmaps[i];
        if (!used.Contains(b.m_nID - nOffset)) {
            AddProgressLine(LocalFormat(kNoLongerNeeded, static_cast<int>(b.m_nID), b.m_strPath));
            m_aBitmaps.erase(m_aBitmaps.begin() + static_cast<std::ptrdiff_t>(i));
            m_adwSizes.erase(m_adwSizes.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    AddProgressLine(LocalString(kOkLine));
}

std::uint32_t CResBitmapList::Size() const {
    std::uint64_t nSize = 0;
    for (const CResBitmap& b : m_aBitmaps) {
        nSize += ResRecordLength(b.PayloadLength());
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(nSize, 0xFFFFFFFFu));
}

std::uint32_t CResBitmapList::Write(LeWriter& destination, std::uint32_t nOffset) {
    std::size_t nPos = 0;
    for (const CResBitmap& b : m_aBitmaps) {
        const std::uint32_t nPayload = b.PayloadLength();
        const std::uint32_t nLength = ResRecordLength(nPayload);
        WriteRecordHeader(destination, nPos, m_app.m_HdrTemplate, b.m_nID, RES_TYPE_BITMAP, nLength);
        LeWriter payload = destination.sub(nPos + kResHeaderSize, nPayload);
        b.FillPayload(payload, m_app);  // a payload that cannot be filled keeps the fill value
        nPos += nLength;
    }
    return nOffset + static_cast<std::uint32_t>(nPos);
}

std::vector<std::uint32_t> CResBitmapList::BitmapIds() const {
    std::vector<std::uint32_t> ids;
    ids.reserve(m_aBitmaps.size());
    for (const CResBitmap& b : m_aBitmaps) {
        ids.push_back(b.m_nID);
    }
    return ids;
}

bool CResBitmapList::HasBitmap(std::uint32_t nProjectId) const {
    const std::uint32_t nOffset = m_app.Offset(ResKind::Bitmap);
    return std::any_of(m_aBitmaps.begin(), m_aBitmaps.end(),
                       [&](const CResBitmap& b) { return b.m_nID - nOffset == nProjectId; });
}

}  // namespace tarvik
