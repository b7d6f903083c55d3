// Word access to the header file (".hed") of an image pair, for every reader and page of the front
// end. The file is a run of records, one per location: record k starts at byte
// (k - 1) x NBLOCKS x 1024 and its first 256 four-byte words are the location's header (word n at
// byte (n - 1) x 4); the further NBLOCKS - 1 blocks are additional header words. NBLOCKS is word 4
// of record 1 (below 1 counts as 1). Word 69 (REALTYPE, stored as a little-endian word) names the
// number format of its record: the numeric words of a big-endian record are byte-reversed, its
// text words (TYPE, the title and the history) never; 0 or an unknown value means the host's own
// format; VAX records are refused. Words handed out are in the host's order, and a patched word is
// written back in its record's order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr std::int64_t kHeaderRecordBytes = 1024;
constexpr int kHeaderRecordWords = 256;
constexpr int kBlocksWord = 4;     // NBLOCKS
constexpr int kRealTypeWord = 69;  // REALTYPE

constexpr std::uint32_t kRealTypeVax = 0x01000000u;     // VAX integers and F-floats
constexpr std::uint32_t kRealTypeLittle = 0x02020202u;  // little-endian IEEE
constexpr std::uint32_t kRealTypeBig = 0x04040404u;     // big-endian IEEE

extern const char* const kVaxRefused;  // "KORVEX number format VAX currently not supported"

enum class WordOrder { Host, Reversed, Vax };

// The order a REALTYPE word names (0 and unknown values: the host's own).
WordOrder wordOrderOf(std::uint32_t realType);
// Words 15 (TYPE), 30 to 49 (title) and 200 to 256 (history) hold characters.
bool isTextWord(int n);
std::uint32_t reverseBytes32(std::uint32_t word);
std::uint16_t reverseBytes16(std::uint16_t word);

// Whole-file decoding, as the header readers hold a header file in memory: `words` (the file's
// four-byte words as stored) is turned into host order in place, record by record with each
// record's own REALTYPE; words beyond the last whole record follow record 1. VAX records are left
// as stored. Returns NBLOCKS (at least 1) of record 1.
int decodeHeaderWords(std::uint32_t* words, std::size_t count);
inline int decodeHeaderWords(std::vector<std::uint32_t>& words) { return decodeHeaderWords(words.data(), words.size()); }

// Whether `count` images of `bytesPerImage` bytes starting at image `first` (0-based) lie within a
// file of `fileSize` bytes, without overflowing.
bool imagesWithinFile(std::int64_t first, std::int64_t count, std::int64_t bytesPerImage, std::int64_t fileSize);

class HeaderAccess {
public:
    // Opens the header file for reading, or with `patching` for reading and writing.
    explicit HeaderAccess(const std::string& headerPath, bool patching = false);
    ~HeaderAccess();
    HeaderAccess(const HeaderAccess&) = delete;
    HeaderAccess& operator=(const HeaderAccess&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    std::int64_t fileSize() const { return size_; }
    int blocks() const { return blocks_; }
    std::int64_t recordCount() const;           // records lying wholly within the file
    bool hasRecord(std::int64_t k) const;       // record k lies wholly within the file
    std::int64_t recordOffset(std::int64_t k) const;  // only for records that exist
    std::optional<WordOrder> order(std::int64_t k) const;
    // The orders of records first to first + count - 1 in one read of the records' span (at most
    // 1024 records); a record not in the file, or a failed read, gives none for it.
    std::vector<std::optional<WordOrder>> orders(std::int64_t first, std::int64_t count) const;

    // Word n (1 to 256) of record k in the host's order; none when the record is not in the file,
    // n is out of range or the record is in VAX format (error() then tells which).
    std::optional<std::uint32_t> word(std::int64_t k, int n) const;
    std::optional<std::int32_t> intWord(std::int64_t k, int n) const;
    std::optional<float> realWord(std::int64_t k, int n) const;
    std::optional<std::string> textWord(std::int64_t k, int n) const;  // the four characters

    // Writes word n of record k, given in the host's order, in the record's order.
    bool patchWord(std::int64_t k, int n, std::uint32_t value);
    bool patchInt(std::int64_t k, int n, std::int32_t value);
    bool patchReal(std::int64_t k, int n, float value);

    // The first 256 words of record k in the host's order, read at once, and their rewrite in the
    // order their REALTYPE word (kept as stored) names; false as with word and patchWord.
    using RecordWords = std::array<std::uint32_t, kHeaderRecordWords>;
    bool readRecord(std::int64_t k, RecordWords& words) const;
    bool patchRecord(std::int64_t k, const RecordWords& words);
    // Records first to first + count - 1 changed in place, read and written in pieces of about
    // 1 MiB: `change` gets each record's first 256 words in the host's order, and they go back in
    // the record's order; additional header blocks are never written. Any VAX record refuses the
    // whole run before the first write (error() is then kVaxRefused); after a failed write the
    // records before stay changed.
    bool patchRecords(std::int64_t first, std::int64_t count, const std::function<void(std::int64_t, RecordWords&)>& change);

    const std::string& error() const { return error_; }

private:
    std::optional<std::uint32_t> stored(std::int64_t k, int n) const;
    bool usable(std::int64_t k, int n) const;

    std::string path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    int blocks_ = 1;
    mutable std::string error_;
};
