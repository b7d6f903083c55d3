// The interactive-picking page's defaults (root/zuno/pirellon.auto, which no program reads: the
// page alone), typed from the frame's untyped record `interactiveAutoValues`. Every field is a text
// and empty until the file is read.
#pragma once

#include <string>

#include "shell/auto_values.h"

struct PirellonStruct {
    std::string PREFIX_APPENDIX;        // iPrefix + this: the run prefix of both runs
    std::string PLT_PEAKS_SUFFIX;       // run prefix + this + ".plt": the coordinates file
    std::string PLT_PEAKS_APPENDIX;
    std::string OUT_SUBFILE_SUFFIX;
    std::string OUT_SUBFILE_APPENDIX;   // run prefix + this + ".plt": the marked-list file
    std::string OUT_EXTRACT_SUFFIX;
    std::string OUT_EXTRACT_APPENDIX;
    std::string PLT_PEAKS_EXTRACT_SUFFIX;
    std::string OUT_CENT_REF_SUFFIX;
    std::string OUT_CLS_REF_SUFFIX;

    bool operator==(const PirellonStruct&) const = default;
};
PirellonStruct pirellonStructOf(const AutoValuesRecord& record);
// The typed view of interactiveAutoValues (empty fields before the file is loaded).
const PirellonStruct& pirellonValues();

// The page's files: the run prefix, the coordinates file and the marked-list file.
std::string interactiveRunPrefix(const std::string& iPrefix, const PirellonStruct& p);
std::string interactivePicksFile(const std::string& iPrefix, const PirellonStruct& p);
std::string interactiveMarkedListFile(const std::string& iPrefix, const PirellonStruct& p);
