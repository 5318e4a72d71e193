// A project model record by record: what the JSON reader hands on as soon as a
// record is read and checked (a streaming import), what it asks about the
// records before for the keys that must be unique, and what the model hands on
// as it reads its tables (a streaming export).
#pragma once

#include "services/project_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

// The lists of records of a project file, in the order of its keys.
enum class ProjectSection { Drivers, Devices, DataPoints, Texts, Bitmaps, Fonts, Menus, Calendars, Masks };

// The keys that are unique in a project. MaskField pairs a field number with
// the mask's name (field 0: the background).
enum class ProjectKey { Driver, Device, DataPointId, DataPointName, Text, Bitmap, Font, Menu, Calendar, MaskId, MaskField };

// What the checks ask about the records delivered before.
class ProjectKeys {
public:
    virtual ~ProjectKeys() = default;
    // True when a record delivered before holds the key (`name`: the data
    // point name, or the mask of a mask field).
    virtual bool holds(ProjectKey key, std::int64_t number, std::string_view name = {}) = 0;
};

// Receives the records of a project section by section, in the order of the
// file's keys; a mask as its background followed by its elements.
class ProjectRecordReceiver {
public:
    virtual ~ProjectRecordReceiver() = default;
    virtual void add(const ProjectDriver& driver) = 0;
    virtual void add(const ProjectDevice& device) = 0;
    virtual void add(const ProjectDataPoint& point) = 0;
    virtual void add(const ProjectText& text) = 0;
    virtual void add(ProjectSection files, const ProjectFileEntry& entry) = 0;  // Bitmaps, Fonts or Menus
    virtual void add(const ProjectCalendar& calendar) = 0;
    virtual void add(const ProjectMaskElement& row) = 0;
    virtual void setDefaultLanguage(std::uint16_t language) = 0;
};

// The records in memory.
class ProjectDataReceiver final : public ProjectRecordReceiver {
public:
    ProjectData data;

    void add(const ProjectDriver& x) override { data.drivers.push_back(x); }
    void add(const ProjectDevice& x) override { data.devices.push_back(x); }
    void add(const ProjectDataPoint& x) override { data.dataPoints.push_back(x); }
    void add(const ProjectText& x) override { data.texts.push_back(x); }
    void add(ProjectSection files, const ProjectFileEntry& x) override { list(files).push_back(x); }
    void add(const ProjectCalendar& x) override { data.calendars.push_back(x); }
    void add(const ProjectMaskElement& x) override { data.maskElements.push_back(x); }
    void setDefaultLanguage(std::uint16_t language) override { data.nDefaultLanguage = language; }

    // The list of bitmaps, fonts or menus.
    std::vector<ProjectFileEntry>& list(ProjectSection files) {
        return files == ProjectSection::Bitmaps ? data.bitmaps : files == ProjectSection::Fonts ? data.fonts : data.menus;
    }
};

// Receives the records of an import in the order of the file, checked against
// the records before. The default language arrives once, at the end.
class ProjectRecordSink : public ProjectKeys, public ProjectRecordReceiver {
public:
    // A section the file gives a second time replaces the first (the later
    // value of a key counts): the records it delivered so far are dropped.
    virtual void clear(ProjectSection section) = 0;
    // The place among the masks delivered so far of the mask with that name;
    // nothing for a name not delivered yet.
    virtual std::optional<std::size_t> maskPosition(std::string_view name) = 0;
};

}  // namespace tarvik
