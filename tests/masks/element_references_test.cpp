// The reference table of the element types: every row names fields the catalogue
// declares for its type, conditions read nothing else, rows stand grouped by type,
// the compiler's messages exist in the string table, and the walk visits entries in
// the order of the rows (two rows in turn, entry by entry, where a row says so).
#include "masks/element_references.h"
#include "services/localisation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

// A structure of the type with every byte 1 but type and kind: every switch is set.
MaskStructure StructureOf(std::uint32_t type, std::uint32_t kind) {
    MaskStructure s;
    LeWriter w = s.writer();
    for (std::size_t i = 0; i < MaskStructure::kSize; ++i) {
        w.u8(i, 1);
    }
    w.u32(0x30, type);
    w.u32(0x44, kind);
    return s;
}

TEST(ElementReferencesTest, EveryRowNamesFieldsOfItsTypesCatalogue) {
    for (const ElementReference& r : ElementReferences()) {
        SCOPED_TRACE(std::to_string(r.nType) + " " + (r.pszField ? r.pszField : "(no field)"));
        ASSERT_NE(FindElementType(r.nType), nullptr);
        if (r.pszField == nullptr) {
            EXPECT_EQ(r.kind, RefKind::Refusal);
            continue;
        }
        if (std::string_view(r.pszField) != "kind") {
            const CatalogueField* f = FindField(r.nType, r.pszField);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->nCount, r.nEntries);
        } else {
            EXPECT_EQ(r.nEntries, 1);
        }
        if (r.pszCount != nullptr) {
            EXPECT_NE(FindField(r.nType, r.pszCount), nullptr);
        }
        // The conditions read only fields of the type, whatever the kind.
        for (const std::uint32_t kind : {0u, 1u, 2u, 4u, 12u}) {
            const MaskStructure s = StructureOf(r.nType, kind);
            const StructureView view(s);
            RowHolds(r, view, kEveryFirmware);
            EntriesOf(r, view);
            EXPECT_EQ(view.UnknownField(), "") << "kind " << kind;
        }
        const bool bChecked = r.kind != RefKind::Menu && r.kind != RefKind::EepromAddress;
        if (bChecked && r.nMessage != 0) {
            EXPECT_FALSE(LocalString(r.nMessage).empty()) << r.nMessage;
        }
        if (r.kind != RefKind::Menu && r.kind != RefKind::EepromAddress && r.kind != RefKind::Refusal) {
            EXPECT_NE(r.nMessage, 0) << "a reference the compiler checks has its message";
        }
    }
}

TEST(ElementReferencesTest, RowsStandGroupedByTypeAndInTurnRowsPair) {
    std::size_t total = 0;
    for (std::uint32_t t = 0; t <= kElementListBox; ++t) {
        const auto rows = ReferencesOf(t);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].nType, t);
            if (rows[k].bInTurnWithNext) {
                ASSERT_LT(k + 1, rows.size());
                EXPECT_EQ(rows[k + 1].nEntries, rows[k].nEntries);
            }
        }
        total += rows.size();
    }
    EXPECT_EQ(total, ElementReferences().size());
    EXPECT_TRUE(ReferencesOf(kElementListBox + 1).empty());
}

struct Visited {
    std::string strField;
    std::size_t nIndex;
    std::uint32_t nId;
    bool operator==(const Visited&) const = default;
};

std::vector<Visited> Walk(const ProjectMaskElement& e, int firmware, bool* kept = nullptr) {
    std::vector<Visited> visited;
    const RowView view(e);
    const bool bKept =
        ForEachReference(view, firmware, [&](const ElementReference& r, std::size_t i, std::uint32_t id) {
            visited.push_back({r.pszField ? r.pszField : "", i, id});
        });
    if (kept != nullptr) {
        *kept = bKept;
    }
    return visited;
}

TEST(ElementReferencesTest, TheWalkFollowsRowsEntriesAndFirmware) {
    // A list box: texts and bitmaps in turn, zeros left out; before its firmware refused.
    ProjectMaskElement box;
    box.nType = kElementListBox;
    box.nKind = 5;
    box.fields["font"] = {3};
    box.fields["entryTexts"] = std::vector<std::int64_t>(30, 0);
    box.fields["entryBitmaps"] = std::vector<std::int64_t>(30, 0);
    box.fields["entryTexts"][0] = 7;
    box.fields["entryTexts"][21] = 8;
    box.fields["entryBitmaps"][0] = 9;
    bool kept = false;
    EXPECT_EQ(
        Walk(box, 220, &kept),
        (std::vector<Visited>{
            {"font", 0, 3}, {"kind", 0, 5}, {"entryTexts", 0, 7}, {"entryBitmaps", 0, 9}, {"entryTexts", 21, 8}}));
    EXPECT_TRUE(kept);
    EXPECT_EQ(Walk(box, kFwListBox - 1, &kept), (std::vector<Visited>{{"", 0, 0}}));
    EXPECT_FALSE(kept);

    // A bitmap: the ranges in use only; the visibility data point from its firmware on.
    ProjectMaskElement bitmap;
    bitmap.nType = kElementBitmap;
    bitmap.nKind = 4;
    bitmap.fields["rangeSwitch"] = {1};
    bitmap.fields["rangeCount"] = {12};  // more than the array holds: all ten
    bitmap.fields["visibilityDataPoint"] = {6};
    const std::vector<Visited> ranges = Walk(bitmap, kFwElementDataPoints);
    ASSERT_EQ(ranges.size(), 1u + 1u + 1u + 10u);  // dataPoint (a zero counts), visibility, kind, ten ranges
    EXPECT_EQ(ranges[1], (Visited{"visibilityDataPoint", 0, 6}));
    EXPECT_EQ(ranges.back(), (Visited{"rangeBitmaps", 9, 0}));
    const std::vector<Visited> before = Walk(bitmap, kFwElementDataPoints - 1);
    EXPECT_EQ(before.size(), ranges.size() - 1);

    // A data logger's graph: refused before its firmware, a data point from it on.
    ProjectMaskElement logger;
    logger.nType = kElementDataLogger;
    logger.fields["displayKind"] = {2};
    EXPECT_EQ(Walk(logger, kFwGraph - 1, &kept), (std::vector<Visited>{{"displayKind", 0, 0}}));
    EXPECT_FALSE(kept);
    EXPECT_EQ(Walk(logger, kFwGraph, &kept), (std::vector<Visited>{{"kind", 0, 0}}));
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace tarvik
