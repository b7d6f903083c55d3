// The grey range of one volume of an image pair, read straight from its data file: the FSC pages'
// galleries of volumes whose header gives no density range.
#pragma once

#include <cstdint>

struct imFile;

struct VolumeRange {
    double minimum = 0, maximum = 0;
    bool found = false;   // at least one finite value was read
};

// The smallest and largest finite value of volume `volume` (from 0) of `sections` sections: every
// section of it, in every element type (COMP as amplitudes) and number format of the pair. The
// sections must lie within the data file; a file that cannot be opened gives (0, 0) silently,
// other failures (a size of 0, sections beyond the file's end, a failed read, VAX numbers) alert
// and give what was gathered before (or (0, 0)).
VolumeRange FSCGet3DVolumeMinMaxValues(const imFile& header, std::int64_t volume, std::int64_t sections);
