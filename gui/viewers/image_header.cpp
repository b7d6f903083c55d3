/*
 * Loads the header of a .hed/.img pair into host-order words, decodes record 1 into an imFile and
 * checks whether both files hold the images that the header promises. GetHeader and ReadHeader
 * share loadWords and decodeRecordOne, and both set valid as their last step, so the decoded
 * fields count only once it is set. The checks work on the loaded words or read record 1
 * themselves, and turn what they find into a message. These messages pass through one set of texts
 * already named and one hold flag, both kept for the whole process and used without a lock.
 */
#include "viewers/image_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <set>

#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"
#include "shell/header_access.h"

// Compares exactly four bytes, so type needs no terminating zero but must have four readable
// bytes. 0 stands for an unsupported type, and callers test for it.
int elementSize(const char* type) {
    static const struct {
        const char* name;
        int size;
    } kTypes[] = {{"PACK", 1}, {"INTG", 2}, {"LONG", 4}, {"REAL", 4}, {"COMP", 8}};
    for (const auto& t : kTypes) {
        if (std::memcmp(type, t.name, 4) == 0) return t.size;
    }
    return 0;
}

// The result saturates instead of overflowing and keeps the sign of the product. With width and
// height both 2^31 - 1 and size 8, the pixels come to nearly 2^62, above the limit of about 2^60,
// so the largest 64-bit value is returned. The test for size 0 must come first because size is a
// divisor below.
std::int64_t imageBytes(std::int32_t width, std::int32_t height, int size) {
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;  // within +-2^62
    if (size == 0 || pixels == 0) return 0;
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / size;
    if (pixels > limit) return std::numeric_limits<std::int64_t>::max();
    if (pixels < -limit) return std::numeric_limits<std::int64_t>::min();
    return pixels * size;
}

// Record k and word n both count from 1, and anything outside the loaded words reads as 0, so a
// caller cannot tell an absent word from a stored zero. A record spans headerBlocks blocks, which
// must be at least 1 because perRecord is a divisor. With one block per record, k = 2 and n = 1
// give index kHeaderRecordWords.
std::uint32_t headerWord(const imFile& file, std::int64_t k, int n) {
    if (!file.headerWords || k < 1 || n < 1 || n > kHeaderRecordWords) return 0;
    const std::int64_t perRecord = static_cast<std::int64_t>(file.headerBlocks) * kHeaderRecordWords;
    // Tested by division so that a huge k is refused before the multiplication below could
    // overflow.
    if (k - 1 > (file.headerWordCount - n) / perRecord) return 0;
    const std::int64_t i = (k - 1) * perRecord + (n - 1);
    // If n lies beyond the loaded words, the quotient above can truncate to 0 and let k = 1
    // through, so the index itself is checked as well.
    return i < file.headerWordCount ? file.headerWords[i] : 0;
}

std::int32_t headerInt(const imFile& file, std::int64_t k, int n) { return static_cast<std::int32_t>(headerWord(file, k, n)); }

// Reinterprets the 32 bits as a float; no numeric conversion takes place.
float headerReal(const imFile& file, std::int64_t k, int n) { return std::bit_cast<float>(headerWord(file, k, n)); }

namespace {

enum class Load { Ok, Open, TooSmall, Read, Vax };

// Reads the header file (or only its first record) into host-order words, straight into the
// array that the record keeps. `fault` says why a file could not be opened (Load::Open).
Load loadWords(const std::string& path, imFile& f, bool firstRecordOnly, FileFault* fault = nullptr) {
    // The imFile is changed only after every check has passed, so any result but Ok leaves it as
    // it was.
    InputFile in(path);
    if (fault != nullptr) *fault = in.fault();
    if (!in.isOpen()) return Load::Open;
    if (in.size() < kHeaderRecordBytes) return Load::TooSmall;
    // With only the first record loaded, headerWord gives 0 for every k above 1. For a whole file,
    // up to three trailing bytes that fill no word are dropped.
    const std::int64_t count = firstRecordOnly ? kHeaderRecordWords : in.size() / 4;
    std::shared_ptr<std::uint32_t[]> words(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count)]);
    if (!words) return Load::Read;
    const std::int64_t done = in.readSome(words.get(), static_cast<std::size_t>(count * 4), 0);
    // A short read is accepted as long as record 1 is complete; headerWordCount then covers only
    // the words really read, not the size of the array.
    if (done < kHeaderRecordBytes) return Load::Read;
    const std::int64_t read = done / 4;
    if (wordOrderOf(words[kRealTypeWord - 1]) == WordOrder::Vax) return Load::Vax;
    // Taken before the words are decoded, so realType keeps the value as the file holds it.
    f.realType = words[kRealTypeWord - 1];
    f.headerBlocks = decodeHeaderWords(words.get(), static_cast<std::size_t>(read));
    f.headerWords = std::move(words);
    f.headerWordCount = read;
    return Load::Ok;
}

void dropWords(imFile& f) {
    f.headerWords.reset();
    f.headerWordCount = 0;
}

void decodeRecordOne(imFile& f) {
    // Word 2 holds the number of images less one, so 4 means 5 images. The sum is unsigned because
    // 2^31 - 1 would overflow a signed one; it wraps to a negative count instead, which ReadHeader
    // refuses.
    f.imageCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(headerInt(f, 1, 2)) + 1u);
    f.width = headerInt(f, 1, 14);
    f.height = headerInt(f, 1, 13);
    f.sections = headerInt(f, 1, 61);
    f.objects = headerInt(f, 1, 62);
    f.pixelSize = headerReal(f, 1, 123);
    const std::uint32_t type = headerWord(f, 1, 15);
    std::memset(f.type, 0, sizeof f.type);
    std::memcpy(f.type, &type, 4);
}

}  // namespace

namespace {
// A damaged header met: counted with the damaged pairs, its message kept so that the viewers
// that open the pair after the field do not name it again.
void countDamagedHeader(const std::string& message);
}  // namespace

// If either file is missing it returns without an alert, with the names filled in only as far as
// it got. Other failures do alert, and all of them leave before valid is set.
GetHeader::GetHeader(const char* fileName, int /*unused*/) {
    const std::string base = cutExtension(fileName != nullptr ? fileName : "");
    file.headerFileName = base + ".hed";
    struct stat st {};
    if (base.empty() || ::stat(file.headerFileName.c_str(), &st) != 0) return;
    file.imageFileName = base + ".img";
    if (::stat(file.imageFileName.c_str(), &st) != 0) return;
    // Record 1 only: the field checks the pair at every change of its text.
    FileFault fault = FileFault::none;
    switch (loadWords(file.headerFileName, file, true, &fault)) {
    case Load::Ok:
        break;
    case Load::Open:
        dialogs().alert("Error opening file: " + (fault == FileFault::missing ? file.headerFileName
                                                                             : fileFaultMessage(file.headerFileName, fault)));
        return;
    case Load::TooSmall:
        // The text must match that of nameUnreadableHeader letter for letter, since the set of
        // named messages compares whole texts; otherwise the same damage would be alerted a second
        // time.
        countDamagedHeader("Too small file: " + file.headerFileName);
        dialogs().alert("Too small file: " + file.headerFileName);
        return;
    case Load::Read:
        countDamagedHeader("Error reading from file: " + file.headerFileName);
        dialogs().alert("Error reading from file: " + file.headerFileName);
        return;
    case Load::Vax:
        dialogs().alert(kVaxRefused);
        return;
    }
    decodeRecordOne(file);
    const int size = elementSize(file.type);
    if (size == 0) {
        // Going through c_str() ends the type at its first zero byte, so none gets into the
        // message.
        dialogs().alert(std::string("KORVEX type ") + std::string(file.type, 4).c_str() + " currently not supported");
        return;
    }
    // Width and height are not checked here, so bytesPerImage can be zero or negative even when
    // valid is set; holdingOf tests for that before dividing.
    file.bytesPerImage = imageBytes(file.width, file.height, size);
    file.densMin = headerReal(file, 1, 23);
    file.densMax = headerReal(file, 1, 22);
    file.valid = true;
}

GetHeader::~GetHeader() = default;

// Apart from a failed allocation, failures are silent and show only in valid. After a failed
// allocation file is null, so users must test the pointer first.
ReadHeader::ReadHeader(const std::string& fileName, int /*unused*/, bool firstRecordOnly) {
    file = new (std::nothrow) imFile;
    if (file == nullptr) {
        dialogs().alert("**ERROR: Can not allocate memory to store KORVEX header values.");
        return;
    }
    if (fileName.empty()) return;
    const std::string base = cutExtension(fileName);
    // If cutExtension took something off, that part must be exactly ".hed"; a name it leaves whole
    // is taken as the base.
    if (base.size() != fileName.size() && fileName.compare(base.size(), std::string::npos, ".hed") != 0) return;
    imFile& f = *file;
    if (loadWords(base + ".hed", f, firstRecordOnly) != Load::Ok) return;
    f.headerFileName = base + ".hed";
    f.imageFileName = base + ".img";
    decodeRecordOne(f);
    const int size = elementSize(f.type);
    // A count of 0 passes here; namePairWithoutImages reports it. After dropWords the header words
    // all read as 0, though the decoded fields keep their values.
    if (f.imageCount < 0 || f.width < 1 || f.height < 1 || size == 0) {
        dropWords(f);
        return;
    }
    if (f.sections <= 0) f.sections = 1;
    if (f.objects <= 0) f.objects = 1;
    f.bytesPerImage = imageBytes(f.width, f.height, size);
    f.densMin = headerReal(f, 1, 23);
    f.densMax = headerReal(f, 1, 22);
    f.valid = true;
}

ReadHeader::~ReadHeader() { delete file; }

namespace {

// Compares the promised images with the data file first and the header's records second. A
// negative promise counts as 0.
PairHolding holdingOf(std::int64_t promised, std::int64_t bytesPerImage, const std::string& imageFile,
                      const std::string& headerFile, std::int64_t blocks) {
    PairHolding h;
    h.promised = promised < 0 ? 0 : promised;
    if (bytesPerImage <= 0 || imageFile.empty()) return h;
    // Opened, not looked at: a file whose size can be seen may still be one the user may not
    // read, and then it holds nothing the viewers could show.
    const InputFile data(imageFile);
    if (!data.isOpen()) {
        h.fault = data.fault();
        return h;
    }
    // Only complete images count: data for two and a half images gives 2.
    const std::int64_t images = data.size() / bytesPerImage;
    h.held = std::min<std::int64_t>(h.promised, images);
    // One header record of `blocks` blocks for each image. A header short of the promised images'
    // records (cut by a full disk), or with records far beyond them and beyond the images the
    // data file holds (a sparse file of gigabytes behind intact first records), is no header of
    // these images, whatever its first records say. A pair being written may hold a record and
    // an image more than its first record counts until it is closed.
    struct stat st {};
    const std::int64_t recordBytes = std::max<std::int64_t>(blocks, 1) * kHeaderRecordBytes;
    // The header is looked at only while nothing else is short, because pairShortfallMessage puts
    // headerRecords before the count of held images and would hide a short data file.
    if (h.whole() && h.promised >= 1 && !headerFile.empty() && ::stat(headerFile.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        const std::int64_t records = st.st_size / recordBytes;
        const std::int64_t started = images + (data.size() % bytesPerImage != 0 ? 1 : 0);
        // With 10 images promised and a data file of 12 and a part of a 13th, started is 13, so 10
        // to 14 records are accepted, and 9 or 15 are reported.
        if (records < h.promised || records > std::max(h.promised, started) + 1) {
            h.headerRecords = records;
            h.dataImages = images;
        }
    }
    return h;
}

}  // namespace

// Adds in 64 bits, so a stored 2^31 - 1 gives 2^31 images rather than the wrapped imageCount. The
// words must still be loaded: without them headerInt returns 0 and the promise reads as 1.
PairHolding pairHolding(const imFile& file) {
    return holdingOf(static_cast<std::int64_t>(headerInt(file, 1, 2)) + 1, file.bytesPerImage, file.imageFileName,
                     file.headerFileName, file.headerBlocks);
}

// Other faults, a missing file among them, fall through to the last message, which gives the
// number of images held.
std::string pairShortfallMessage(const imFile& file, const PairHolding& h) {
    if (h.fault == FileFault::notRegular || h.fault == FileFault::notReadable)
        return "**ERROR: The image file " + shownValue(file.imageFileName) + " of the pair " +
               shownValue(file.headerFileName) + " cannot be read: " + fileFaultText(h.fault);
    if (h.headerRecords >= 0)
        return "**ERROR: The header " + shownValue(file.headerFileName) + " holds " + std::to_string(h.headerRecords) +
               " records, where it promises " + std::to_string(h.promised) + " images and the image file " +
               shownValue(file.imageFileName) + " holds " + std::to_string(h.dataImages);
    return "**ERROR: The image file " + file.imageFileName + " holds " + std::to_string(h.held) + " of the " +
           std::to_string(h.promised) + " images of " + std::to_string(file.width) + " x " +
           std::to_string(file.height) + " pixels that its header " + file.headerFileName + " promises";
}

namespace {
// Counts every finding, including repeats whose alert is suppressed, and is never reset.
std::int64_t shortfallsNamed = 0;
std::set<std::string>& namedShortfalls() {
    static std::set<std::string> named;
    return named;
}
bool pairAlertsHeld = false;
std::vector<std::string>& heldPairAlerts() {
    static std::vector<std::string> held;
    return held;
}
// A damaged pair's alert, once for one damage; kept back while alerts are held.
void namePairOnce(const std::string& message) {
    // The text is the key, so the same pair with different numbers is alerted anew. It is entered
    // before the hold is tested, so a held message is not queued twice.
    if (!namedShortfalls().insert(message).second) return;
    if (pairAlertsHeld) {
        heldPairAlerts().push_back(message);
    } else {
        dialogs().alert(message);
    }
}
}  // namespace

// Switching the hold off shows nothing by itself; messages already held wait for
// takeHeldPairAlerts.
void holdPairAlerts(bool on) { pairAlertsHeld = on; }

std::vector<std::string> takeHeldPairAlerts() {
    std::vector<std::string> held;
    held.swap(heldPairAlerts());
    return held;
}

void namePairShortfall(const imFile& file, const PairHolding& holding) {
    ++shortfallsNamed;
    namePairOnce(pairShortfallMessage(file, holding));
}

std::int64_t pairShortfallsNamed() { return shortfallsNamed; }

namespace {
// Shows no alert, because GetHeader raises its own beside each call.
void countDamagedHeader(const std::string& message) {
    ++shortfallsNamed;
    namedShortfalls().insert(message);
}
}  // namespace

// A stored -1 promises 0 images and is named; a stored 0 promises one and is not. The result is
// true even when the alert was already given earlier.
bool namePairWithoutImages(const imFile& file) {
    const std::int64_t promised = static_cast<std::int64_t>(headerInt(file, 1, 2)) + 1;
    if (promised >= 1) return false;
    const std::string message = "**ERROR: The header " + file.headerFileName + " promises " + std::to_string(promised) +
                                " images of " + file.imageFileName;
    ++shortfallsNamed;
    namePairOnce(message);
    return true;
}

// True means the header was found unreadable, whether or not an alert appeared this time. A
// missing header and a VAX one both return false.
bool nameUnreadableHeader(const std::string& name, bool unopenedOnly) {
    const std::string base = cutExtension(name);
    if (base.empty()) return false;
    const std::string hed = base + ".hed";
    imFile f;
    FileFault fault = FileFault::none;
    const Load load = loadWords(hed, f, true, &fault);
    // A header that is not there at all is the page's to report.
    const bool unopened = load == Load::Open && (fault == FileFault::notRegular || fault == FileFault::notReadable);
    if (unopenedOnly && !unopened) return false;
    if (load != Load::TooSmall && load != Load::Read && !unopened) return false;
    const std::string message = unopened ? "Error opening file: " + fileFaultMessage(hed, fault)
                                         : (load == Load::TooSmall ? "Too small file: " : "Error reading from file: ") + hed;
    ++shortfallsNamed;
    namePairOnce(message);
    return true;
}

// True only if exactly one file of the pair is missing. With a readable .hed and an .img that
// links to nothing, lstat finds both names but opening the .img reports it missing, so the pair is
// named. Two missing targets return false.
bool nameHalfPair(const std::string& name) {
    const std::string base = cutExtension(name);
    if (base.empty()) return false;
    // Looked at without following a link: a link to nothing is a file of the pair that is missing.
    struct stat st {};
    const std::string hed = base + ".hed", img = base + ".img";
    const bool header = ::lstat(hed.c_str(), &st) == 0, data = ::lstat(img.c_str(), &st) == 0;
    if (!header && !data) return false;
    const InputFile h(hed), i(img);
    const bool hedGone = h.fault() == FileFault::missing, imgGone = i.fault() == FileFault::missing;
    if (hedGone == imgGone) return false;
    ++shortfallsNamed;
    namePairOnce("**ERROR: The pair " + shownValue(base) + " is not whole: " +
                 fileFaultMessage(hedGone ? hed : img, FileFault::missing));
    return true;
}

// The next finding of the same damage alerts again; the count and any held messages stay.
void forgetNamedPairs() { namedShortfalls().clear(); }

// True also covers pairs it cannot judge: an unreadable record 1, an unsupported type or a size
// below 1. Only a shortfall actually found gives false, and it is named on the way.
bool pairHoldsItsImages(const std::string& name) {
    // Record 1 as it stands, also where its count does not fit the reader's record (IFOL + 1
    // beyond 2^31 - 1).
    const std::string base = cutExtension(name);
    HeaderAccess header(base + ".hed");
    HeaderAccess::RecordWords w{};
    if (!header.isOpen() || !header.hasRecord(1) || !header.readRecord(1, w)) return true;
    imFile f;
    f.headerFileName = base + ".hed";
    f.imageFileName = base + ".img";
    // The array counts from 0, so w[12] is the word that headerInt calls 13.
    f.height = static_cast<std::int32_t>(w[12]);
    f.width = static_cast<std::int32_t>(w[13]);
    std::memcpy(f.type, &w[14], 4);
    f.bytesPerImage = imageBytes(f.width, f.height, elementSize(f.type));
    if (f.width < 1 || f.height < 1 || f.bytesPerImage <= 0) return true;
    // The cast to signed 32 bits keeps a negative count negative, and widening before the addition
    // keeps 2^31 - 1 from wrapping.
    const PairHolding h = holdingOf(static_cast<std::int64_t>(static_cast<std::int32_t>(w[1])) + 1, f.bytesPerImage,
                                    f.imageFileName, f.headerFileName, header.blocks());
    if (h.whole()) return true;
    namePairShortfall(f, h);
    return false;
}

bool pictureSizeFits(std::int64_t width, std::int64_t height) {
    // Dividing avoids an overflow of width times height, and the earlier test of height rules out
    // a zero divisor. If the limit were 100 and the height 30, the quotient would be 3: width 3
    // (90 pixels) fits, width 4 (120) does not.
    return width >= 1 && height >= 1 && width <= kMaxPicturePixels / height;
}
