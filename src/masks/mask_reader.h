// The mask compiler: every mask of the project (with the elements of its
// base-mask chain) becomes one mask record of type 8 in one ordered element
// list: head, background, elements, end element, mask after mask. It checks
// every reference an element makes and reports each broken one with code 1999,
// the mask name and the element ID, so that a double-click opens the element.
#pragma once

#include "graphics/font_name_map.h"
#include "image/section.h"
#include "masks/msk_base.h"
#include "plant/info_reader.h"
#include "services/project_records.h"
#include "support/text_map.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvik {

class CLogIDTableReader;
class CTarvikApp;
class ProjectModel;

inline constexpr std::string_view kDefaultGraphMask = "!DEFAULT_KESTAGRAPH";

// The compiler reads the application object it is given (ID offsets, firmware
// version, the device's keys, the project); its elements record what they use.
class CMaskReader final : public CSectionGenerator {
public:
    CMaskReader(CTarvikApp& app, CLogIDTableReader& logIds);
    ~CMaskReader() override;

    // Enters the built-in texts and formats and fills the missing list column
    // headers; before the texts are generated and the masks compiled.
    void AddBuiltinTexts();

    // Compiles every mask into the element list: 1 when the run may go on, 0
    // when an unsupported element type stops the resource generation. The
    // inputs serve the reference checks only: the font list's name map, the
    // bitmap resource IDs, the text resource IDs of the image and the names of
    // the data point section (keyed by "%ld" resource ID).
    int Compile(const FontNameMap& fontNames, std::span<const std::uint32_t> bitmapIds,
                std::span<const std::uint32_t> textIds, const CTextMap& dataPointNames);
    // The default masks the compilation found, for the system info.
    const DefaultMaskIds& DefaultMasks() const { return m_DefaultMasks; }

    int Generate() override { return 1; }  // the run calls Compile
    std::uint32_t Size() const override { return m_nSize; }
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    std::string_view Name() const { return "masks"; }
    const std::vector<std::unique_ptr<CMSKBase>>& Elements() const { return m_aElements; }

private:
    struct KnownIds;

    void CompileMask(const MaskStructure& mask);
    // An element of the chain (not the background): its checks, then its object.
    void CompileElement(const MaskStructure& s);
    // The background of the deepest chain member: closes the previous mask, registers the
    // logical ID, opens the head; false when the mask's elements are to be skipped.
    bool CompileBackground(MaskStructure& s, const std::string& ownName);
    // The key availability test: false for a key the device lacks (left out, and deleted from the project).
    bool KeyOnDevice(const MaskStructure& s, const std::string& maskName);
    // The rows of the reference table for the element's type; false when one refuses it.
    bool CheckReferences(const MaskStructure& s, const std::string& maskName);
    void CheckEeprom(const MaskStructure& s, const std::string& maskName, bool bSoftKey);
    void Append(std::unique_ptr<CMSKBase> element, const MaskStructure& s, const std::string& maskName);
    void CloseMask();
    void DeleteMissingKeys();

    CTarvikApp& m_app;
    CLogIDTableReader& m_LogIds;
    std::vector<std::unique_ptr<CMSKBase>> m_aElements;
    DefaultMaskIds m_DefaultMasks;
    std::uint32_t m_nSize = 0;

    // Per compile run.
    std::unique_ptr<KnownIds> m_pKnown;
    std::vector<std::string> m_astrChain;
    std::ptrdiff_t m_nHeadIndex = -1;
    std::string m_strOpenMask;  // name and ID of the mask the open head belongs to
    std::uint32_t m_nOpenMaskId = 0;
    bool m_bAcceptElements = false;  // the current mask has its head: its elements are compiled
    bool m_bAbort = false;
    std::unordered_map<std::string, std::uint32_t> m_mapEeprom;  // "%X" address -> data point ID
    std::vector<std::string> m_astrDeletions;
};

}  // namespace tarvik
