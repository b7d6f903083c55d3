// The import page's answers to fx2fx: the page's values as they stand when the run starts, the
// checks of the input list, and one answer builder per input format.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The values of the import page's widgets that the run reads. Radio groups are kept as the number
// of the button that is on (1 for `_1`), 0 when none is.
struct ImportSettings {
    std::string format = "Select format";  // the format menu's label
    std::string inputText;                 // the input list, one name a line
    bool multipleFiles = false;
    std::string outputName;
    std::string fileOfFilenames;           // the file of input names of the run
    bool movieFrames = false;              // "Yes" of the movie-frames question
    double framesPerMovie = 10;
    double numberOfImages = 1;
    double imageLength = 512;              // vertical size
    double imageWidth = 512;               // horizontal size
    double imageHeight = 1;                // kept in the project, never typed
    std::string formatString;
    int dataFormat = 4;                    // PACK INTG LONG REAL SPACK UINTG ULONG
    bool flipImages = false;
    int cpuType = 8;                       // PC UNIX/Linux HP OSX SGI IBM PowerPC Little Big
    double offset = 0;
    int typeConflict = 2;                  // Threshold, Change type, Shift, Scale
    int dmVersion = 2;                     // DM2 or DMG, DM3, DM4
    int feiFormat = 3;                     // FEI_MRC (EPU), MRC_2000/2014, Unknown MRC, RAW Image
    int tvipsFormat = 1;                   // TIFF, EM
};

// The classifiers of the first input file: the MRC variant line ("FEI_EPU\n", "IMOD_MRC\n",
// "MRC_2000\n", "OLD_MRC\n", empty when none) and the TIFF colour kind ("GREYSCALE_IMAGE",
// "COLOUR_IMAGE", anything else when neither).
// headerPixelSize tells whether the header of an MRC file states one pixel size for its images,
// and which (the file's name, and whether it is read as the old MRC layout); fx2fx then takes that
// size of a single file and asks for none; a set is asked, and the page answers the size its
// files state.
struct ImportClassifiers {
    std::function<std::string(const std::string&)> mrc;
    std::function<std::string(const std::string&)> tiff;
    std::function<bool(const std::string&, bool, double&)> headerPixelSize;
};
// The viewers' classifiers.
ImportClassifiers viewerClassifiers();

// The 23 labels of the format menu, in menu order.
const std::vector<std::string>& importFormatLabels();

// One builder: appends its answers, returns an empty text or the refusal.
using ImportBuilder = std::string (*)(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);

std::string brookhavenStemConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string mrcConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string ccp4Conversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string dataOnlyConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string dmConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string emConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string feiConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string formattedConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string jpegConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string kontronConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string mdppConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string medipixConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string pifConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string pgmConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string protomoConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string shfConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string spiderConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string suprimConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string tiaEmiConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string tiffConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);
std::string tvipsConversion(const ImportSettings&, const ImportClassifiers&, std::vector<std::string>&);

// The builder of a format label: the first key of the selection table the label begins with (case
// and all), null when none.
ImportBuilder importBuilderFor(const std::string& label);

// The whole answer list of a run: the builder's answers, the project file, the file of input
// names and "*". Returns the builder's refusal (the list is then empty).
std::string importAnswers(const ImportSettings& s, const ImportClassifiers& c, const std::string& projectFile,
                          std::vector<std::string>& answers);

// The run's checks of the panes, in order; the first refusal's pop-up text, or empty. `exists`
// tells whether a file exists (the file system's status query).
std::string importCheckRefusal(const ImportSettings& s, const std::function<bool(const std::string&)>& exists);

// The input list as the run's error alert names it: the first line and ", ..." when a line end
// stands before the last character, else the whole text.
std::string importInputShown(const std::string& inputText);
// The run's error alert for a builder refusal.
std::string importBuilderAlert(const ImportSettings& s, const std::string& error);

// ---- the Digital Micrograph version from the names' extensions ----
// The extension of a name: from the last "." of its last path component, dot included; empty when
// there is none.
std::string dmExtension(const std::string& name);
// The version (1 DM2 or DMG, 2 DM3, 3 DM4) an extension names, 0 for none; case-sensitive.
int dmVersionOfExtension(const std::string& extension);
struct DmPreset {
    bool different = false;  // the names have different extensions
    int version = 0;         // the version the names give, 0: none
};
// The layout's preselection: a single name by its ending, several by the common extension of
// their lines (lines read at most 511 characters each, as the pane reads them).
DmPreset dmPresetOfList(const std::string& inputText, bool multipleFiles);

extern const char* const kDifferentDmFormats;   // "**ERROR: Different Digital Micrograph formats detected"
