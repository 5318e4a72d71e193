// The cross-reference files of the device folder: which mask element uses which
// font (xref_fnt.txt) and which text (xref_txt.txt). Recording a use also marks
// the font or text as used for the thinning of the project tables. And the
// entries of the download list, in the forms the pipeline's download.txt expects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

class CTarvikApp;

// Records that element `elementNumber` of mask `maskName` uses the font `fontId`,
// a project font ID or a font resource ID: an ID above the font ID offset of
// `app` has the offset subtracted. Marks the project font ID in app.m_mapUsedFonts
// and adds the line to xref_fnt.txt in app's device folder (skipped when the file
// cannot be opened).
void RecordFontUse(CTarvikApp& app, std::string_view maskName, int elementNumber, std::uint32_t fontId);
// The same for the project text `textId` (used as it is): m_mapUsedTexts and xref_txt.txt.
void RecordTextUse(CTarvikApp& app, std::string_view maskName, int elementNumber, std::uint32_t textId);

// The two files stay open from their first line to the end of the run. Lines
// are gathered and written out in whole lines when 64 KiB are gathered, when the
// device folder changes, and at a flush or close; a file removed or replaced
// meanwhile is made anew with its header at the next write. A line lost to a
// full disk is skipped whole and reported once per run. The pipeline closes
// the files when the run ends, before the final lines. Recording after closing
// opens them again (appending, as a new open would).
void CloseCrossReferenceFiles();
// Writes the gathered lines out now (for a reader in the middle of a run).
void FlushCrossReferenceFiles();
// The start of a run in the device folder: its two files are taken away (the
// run makes them anew), kept aside under a hidden name until the files are
// closed; a new file with the same bytes as the one set aside is then given
// back the earlier file (its time stamps unchanged), else the earlier one goes.
void SetAsideCrossReferenceFiles(const std::string& deviceFolder);

// Entries of the download list (app.m_astrDownloadFiles), appended in the order of the run:
// the resource file (set-up) and keypad layout files, as "path\n";
void AddDownloadFile(CTarvikApp& app, std::string_view path);
// external image files of the bitmaps, as the lower-cased path and "\n";
void AddDownloadImageFile(CTarvikApp& app, std::string_view path);
// TrueType font files, as "path;Fonts\n" (the part after ";" is the entry's category).
void AddDownloadFontFile(CTarvikApp& app, std::string_view path);

}  // namespace tarvik
