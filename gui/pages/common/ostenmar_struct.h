// The defaults of ostenmar ("ostenmar.auto"), typed: the fields the front end reads, the
// modulation-picking page's and the name parts of the reference page. Built once from the rows of
// modulationAutoValues after the start-up's loadAutoValues.
#pragma once

#include <cstdint>
#include <string>

#include "shell/auto_values.h"

struct OstenmarStruct {
    std::string PREFIX_APPENDIX;        // after iPrefix: the stem of the page's run files
    std::string PLT_PEAKS_SUFFIX;       // name part of the selection's coordinates
    std::string OUT_CENT_REF_SUFFIX;    // name parts of the reference page
    std::string OUT_CLS_REF_SUFFIX;
    std::int32_t N_PARTICLES_WANTED = 50;

    bool operator==(const OstenmarStruct&) const = default;
};

// The typed view of a record's rows.
OstenmarStruct ostenmarStructOf(const AutoValuesRecord& record);

// The typed view of modulationAutoValues (built-in values before the file is loaded).
const OstenmarStruct& ostenmarValues();
