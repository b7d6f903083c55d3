// The header summary of an image pair and its two readers. Both read record 1 of the header file
// into host-order words (through its number format, see header_access.h) and decode it into an
// imFile; the other records are read where they are needed, through the accessor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/file_door.h"

struct imFile {
    std::int64_t bytesPerImage = 0;   // width x height x element size
    std::int32_t imageCount = 0;      // IFOL + 1
    std::int32_t width = 0;           // IYLP, pixels per line
    std::int32_t height = 0;          // IXLP, lines per image
    std::int32_t sections = 0;        // IZLP
    std::int32_t objects = 0;         // I4LP
    char type[8] = {};                // the four TYPE characters, NUL-terminated
    double pixelSize = 0;             // PIXSIZE
    std::string headerFileName;       // base + ".hed"
    std::string imageFileName;        // base + ".img"
    bool resized = false;             // width/height hold the shown size, dataWidth/dataHeight the real one
    std::int32_t dataWidth = 0;
    std::int32_t dataHeight = 0;
    double densMin = 0;               // DENSMIN of record 1, later the global minimum
    double densMax = 0;               // DENSMAX of record 1, later the global maximum
    double greyMinimum = 0;
    double greyMaximum = 0;
    std::int32_t widgetValue = 0;
    bool valid = false;
    // The words of record 1 in the host's order (256, or all of a header file that holds more
    // only when asked for). Word n of record k is element (k - 1) x headerBlocks x 256 + (n - 1).
    // Shared by every copy of the record.
    std::shared_ptr<std::uint32_t[]> headerWords;
    std::int64_t headerWordCount = 0;
    std::int32_t headerBlocks = 1;    // NBLOCKS of record 1 (at least 1)
    std::uint32_t realType = 0;       // REALTYPE of record 1, as stored
};

// Element size of a TYPE (PACK 1, INTG 2, LONG 4, REAL 4, COMP 8; exact compare), 0 for others.
int elementSize(const char* type);
// width x height x element size, saturated at the largest 64-bit value (never wrapping).
std::int64_t imageBytes(std::int32_t width, std::int32_t height, int elementSize);
// Word n of record k of a record's words in host order; 0 when outside them.
std::uint32_t headerWord(const imFile& file, std::int64_t k, int n);
std::int32_t headerInt(const imFile& file, std::int64_t k, int n);
float headerReal(const imFile& file, std::int64_t k, int n);

// The images a pair's header promises against those its data file holds. A damaged pair (a data
// file cut short, a header that promises more than any file holds) is shown for what it holds and
// named once; a count or size from a header reaches no allocation, offset or picture unchecked.
struct PairHolding {
    std::int64_t promised = 0;   // IFOL + 1 of record 1, in 64 bits
    std::int64_t held = 0;       // whole images in the data file, at most `promised`
    FileFault fault = FileFault::none;   // why the data file could not be opened
    // The whole records of a header that does not fit its images (short of the promised ones, or
    // far beyond them and those of the data file: a sparse file of gigabytes behind intact first
    // records), else -1; such a pair is damaged whatever its data file holds. `dataImages`: the
    // whole images of the data file then.
    std::int64_t headerRecords = -1;
    std::int64_t dataImages = 0;
    bool whole() const { return held >= promised && headerRecords < 0; }
};
// Of a record read by GetHeader or ReadHeader (an unreadable data file holds nothing).
PairHolding pairHolding(const imFile& file);
// The alert that names a pair whose data file holds fewer images than its header promises, whose
// data file cannot be read (another user's file, something that is no regular file), or whose
// header does not hold its images' records.
std::string pairShortfallMessage(const imFile& file, const PairHolding& holding);
// That alert, counted: a Load that met a damaged pair while showing its results reports failure.
// A pair is named once for one damage (every viewer that opens it counts it again, silently),
// until forgetNamedPairs: a Load names each damaged pair it meets once.
void namePairShortfall(const imFile& file, const PairHolding& holding);
std::int64_t pairShortfallsNamed();   // the pairs met so far
// A viewer given the pair `name` whose header file is there but too short for one record, or
// unreadable: named once ("Too small file: ...", "Error reading from file: ..." or, for one that
// cannot be opened, "Error opening file: <name>: <reason>") and counted as a damaged pair met;
// true then. False when the header reads, or is not there at all (the
// page that names the pair reports a missing one).
// With `unopenedOnly` only a header that cannot be opened is named (a check of names a page
// keeps, where a short header is its viewers' to name).
bool nameUnreadableHeader(const std::string& name, bool unopenedOnly = false);
// A pair `name` (any extension) of which one file is there and the other is not (removed, or a
// link to nothing): named once ("**ERROR: The pair <base> is not whole: <file>: missing") and
// counted as a damaged pair met; true then. False when both files or neither are there.
bool nameHalfPair(const std::string& name);
// A viewer given a pair whose header promises no image (IFOL + 1 below 1): named once and counted
// as a damaged pair met; true then.
bool namePairWithoutImages(const imFile& file);
void forgetNamedPairs();
// While held (holdPairAlerts(true)), the alerts that name damaged pairs are kept back instead of
// shown, so that a viewer builds its gallery whole before a modal alert runs the event loop over
// it; takeHeldPairAlerts gives them (and forgets them). Counting is not held.
void holdPairAlerts(bool on);
std::vector<std::string> takeHeldPairAlerts();
// Whether the data file of the pair `name` (any extension) holds every image its header promises;
// false after one alert naming the pair when not. A header that cannot be read passes: the
// readers of the pair name it.
bool pairHoldsItsImages(const std::string& name);

// The largest number of pixels one picture of the toolkit holds: its bytes (up to four a pixel)
// are counted in an int.
constexpr std::int64_t kMaxPicturePixels = (std::int64_t{1} << 31) / 4 - 1;
// A picture size that is positive and within kMaxPicturePixels.
bool pictureSizeFits(std::int64_t width, std::int64_t height);

// Reads record 1 of the pair named by any name (its extension is replaced), with alerts on failure.
class GetHeader {
public:
    GetHeader(const char* fileName, int unused);
    virtual ~GetHeader();
    imFile file;
};

// Reads record 1 of the header file named without extension or with ".hed", silently. With
// firstRecordOnly false the record keeps the words of the whole header file (no reader of the
// front end needs them: a header of a gigabyte would be read whole).
class ReadHeader {
public:
    ReadHeader(const std::string& fileName, int unused, bool firstRecordOnly = true);
    ~ReadHeader();
    ReadHeader(const ReadHeader&) = delete;
    ReadHeader& operator=(const ReadHeader&) = delete;
    imFile* file = nullptr;   // owned; null only when it could not be allocated
};
