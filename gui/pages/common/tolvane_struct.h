// The selection defaults of tolvane, typed: the extraction checks of the picking pages, the name
// part of the selection runs' output, and the numbers the reference and MSA pages read. Built once
// from the rows of "tolvane.auto" (tolvaneAutoValues) after the start-up's loadAutoValues.
#pragma once

#include <cstdint>
#include <string>

#include "shell/auto_values.h"

struct TolvaneStruct {
    std::string OUTPUT_APPENDIX;            // name part of the selection runs' output
    std::string USE_SIGMA_P = "YES";        // check "too extreme sigma of densities"
    std::string USE_DENSMINMAX_P = "NO";    // check "too extreme min/max difference of densities"
    std::string USE_CCC = "YES";            // check "too small peak height"
    double SELECT_USE_SIGMA = 1.5;          // times sigma away from the mean value
    std::int32_t NUMCLS = 25;
    // No key in the file: both stay empty, which the MSA pages read as "on".
    std::string tooFewMembersOption;
    std::string tooBadQualityOption;

    bool operator==(const TolvaneStruct&) const = default;
};

// A check preset is on exactly when its text is "YES".
inline bool tolvaneCheckOn(const std::string& preset) { return preset == "YES"; }

// The typed view of a record's rows.
TolvaneStruct tolvaneStructOf(const AutoValuesRecord& record);

// The typed view of tolvaneAutoValues, built at the first call after the file was loaded (the
// built-in values before).
const TolvaneStruct& tolvaneValues();
