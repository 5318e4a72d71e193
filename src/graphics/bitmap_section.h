// The bitmap section: one record (type 7) per image the masks use. Images of
// at most 8 bits per pixel are embedded as pixel data, mapped onto the device
// palette; true-colour BMP, GIF and JPEG files are external, their record
// holding the file name. The list is kept largest payload first.
#pragma once

#include "image/section.h"
#include "support/id_set.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CLogIDTableReader;
class CTarvikApp;
class ProjectModel;

// The kind byte of a bitmap record.
inline constexpr std::uint8_t kBitmapEmbedded = 0x00;
inline constexpr std::uint8_t kBitmapExternalBmp = 0x80;
inline constexpr std::uint8_t kBitmapExternalJpeg = 0x82;
inline constexpr std::uint8_t kBitmapExternalGif = 0x83;
// The payload of an external image: width, height, bits, kind and the 64-byte file name.
inline constexpr std::uint32_t kExternalPayloadLength = 70;
inline constexpr std::size_t kExternalNameOffset = 6;
inline constexpr std::size_t kExternalNameSize = 64;

// One image of the bitmap section.
class CResBitmap {
public:
    CResBitmap(std::string_view path, std::uint32_t nID);

    // The payload length from the file, before decoding: 70 for an external
    // image, 6 + row bytes x height for an embedded one, 0 when the file holds
    // no usable image. A BMP header is read once per path (the header cache).
    std::uint32_t PayloadLength() const;
    // Writes the payload into `payload` (its size is the capacity): 1 on
    // success, 0 otherwise (also for every external image).
    int FillPayload(LeWriter& payload, const CTarvikApp& app) const;
    // Whether the file decodes completely as the image its extension names.
    bool Decodes() const;

    // How often the BMP header was read from the file.
    std::uint32_t HeaderReads() const { return m_nHeaderReads; }

    std::string m_strPath;  // trimmed, upper-cased
    std::string m_strName;  // file name without folder and extension, at most 31 characters
    std::uint32_t m_nID = 0;

private:
    // Reads the header for m_strPath unless the cache holds it; false when the file cannot be opened.
    bool ReadHeader() const;

    // The header cache: the path whose header was read last and its info header.
    mutable std::string m_strHeaderPath;
    mutable std::array<std::uint8_t, 40> m_abHeader{};
    mutable bool m_bHeaderOpened = false;  // the file could be opened
    mutable bool m_bHeaderUsable = false;  // the header promises a readable image
    mutable std::uint32_t m_nHeaderReads = 0;
};

// The bitmap list: the section generator.
class CResBitmapList : public CSectionGenerator {
public:
    // `app` gives the header template, the device folder, the bitmap ID offset and
    // the project, and records the bitmaps that have a logical ID as used.
    CResBitmapList(CTarvikApp& app, CLogIDTableReader& logIds);

    // Runs the keypad layouts, then reads the project's bitmap table; 1.
    int Generate() override;
    int Generate(ProjectModel& project);
    // Drops, last to first, every image whose project ID is not in `used`.
    void DropUnusedBitmaps(const CIdSet& used);
    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    // The resource IDs (bitmap ID offset applied) of the accepted images, in array order.
    std::vector<std::uint32_t> BitmapIds() const;
    // Whether an accepted image has this project bitmap ID.
    bool HasBitmap(std::uint32_t nProjectId) const;
    const std::vector<CResBitmap>& Bitmaps() const { return m_aBitmaps; }
    std::string_view Name() const { return "bitmaps"; }

private:
    // The first of the three search folders that holds the file, as "folder + name"; empty when none does.
    std::string FindImage(const std::string& strFileName) const;
    void Accept(CResBitmap bitmap, std::uint32_t nLength);

    CTarvikApp& m_app;
    CLogIDTableReader& m_LogIds;
    std::array<std::string, 3> m_astrFolders;  // BITMAPS, KEYPADS, HARDWARE of the device folder
    std::vector<std::uint32_t> m_adwSizes;     // payload lengths, descending
    std::vector<CResBitmap> m_aBitmaps;        // in the order of m_adwSizes
};

}  // namespace tarvik
