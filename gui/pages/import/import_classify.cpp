// The classifiers of the first input file, from the viewers' direct file access.
#include "pages/import/import_answers.h"

ImportClassifiers viewerClassifiers() {
    ImportClassifiers c;
    // Until the viewers' MRC and TIFF readers are part of the build, no file is classified, so MRC
    // and TIFF imports are refused with their builders' messages rather than guessed.
    c.mrc = [](const std::string&) { return std::string(); };
    c.tiff = [](const std::string&) { return std::string(); };
    return c;
}
