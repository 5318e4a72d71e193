// A project model record by record: what the JSON reader hands on as soon as a
// record is read and checked (a streaming import), and what it asks about the
// records before for the keys that must be unique.
#pragma once

#include "services/project_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Receives the records in the order of the file. A mask arrives as its
// background followed by its elements; the default language once, at the end.
class ProjectRecordSink : public ProjectKeys {
public:
    virtual void add(const ProjectDriver& driver) = 0;
    virtual void add(const ProjectDevice& device) = 0;
    virtual void add(const ProjectDataPoint& point) = 0;
    virtual void add(const ProjectText& text) = 0;
    virtual void add(ProjectSection files, const ProjectFileEntry& entry) = 0;  // Bitmaps, Fonts or Menus
    virtual void add(const ProjectCalendar& calendar) = 0;
    virtual void add(const ProjectMaskElement& row) = 0;
    virtual void setDefaultLanguage(std::uint16_t language) = 0;
    // A section the file gives a second time replaces the first (the later
    // value of a key counts): the records it delivered so far are dropped.
    virtual void clear(ProjectSection section) = 0;
    // The place among the masks delivered so far of the mask with that name;
    // nothing for a name not delivered yet.
    virtual std::optional<std::size_t> maskPosition(std::string_view name) = 0;
};

}  // namespace tarvik
