/*
 * Reads and patches the words of image header records in files of either byte order. The order is
 * decided per record from its type word, which stays as stored everywhere, so that it can be asked
 * again after decoding. HeaderAccess finds the record length from the first header, checks record
 * and word numbers with usable(), and passes the words through toHost in both directions. Vax
 * records are recognised but refused, and failures leave their text in error_.
 */
#include "shell/header_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "shell/file_door.h"

// Words are read from the file straight into integers, so "host order" in this code means
// little-endian.
static_assert(std::endian::native == std::endian::little, "the front end reads pairs on little-endian hosts");

const char* const kVaxRefused = "KORVEX number format VAX currently not supported";

// The type word is compared exactly as stored. Any value other than the two known ones, 0
// included, counts as host order.
WordOrder wordOrderOf(std::uint32_t realType) {
    if (realType == kRealTypeBig) return WordOrder::Reversed;
    if (realType == kRealTypeVax) return WordOrder::Vax;
    return WordOrder::Host;
}

// These words hold characters, whose sequence is the same on every machine, so they must not be
// turned.
bool isTextWord(int n) { return n == 15 || (n >= 30 && n <= 49) || (n >= 200 && n <= 256); }

// 0x11223344 becomes 0x11 | 0x2200 | 0x330000 | 0x44000000, which is 0x44332211.
std::uint32_t reverseBytes32(std::uint32_t w) {
    return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
}

std::uint16_t reverseBytes16(std::uint16_t w) { return static_cast<std::uint16_t>((w >> 8) | (w << 8)); }

namespace {

// Word n (1-based) of a block of words: numeric words of a reversed record turn round.
std::uint32_t toHost(std::uint32_t stored, int n, WordOrder order) {
    // The choice depends on the word's number and the order, never on its value, so applying the
    // function twice gives back the stored word. Text words exist only in a record's first block;
    // later blocks are turned throughout.
    if (order != WordOrder::Reversed || n == kRealTypeWord || (n <= kHeaderRecordWords && isTextWord(n))) return stored;
    return reverseBytes32(stored);
}

}  // namespace

int decodeHeaderWords(std::uint32_t* words, std::size_t size) {
    if (size < static_cast<std::size_t>(kHeaderRecordWords)) return 1;
    const WordOrder first = wordOrderOf(words[kRealTypeWord - 1]);
    // The block count is itself a numeric word, so it is turned before use. It sets the stride for
    // the whole buffer, and a value below 1 counts as 1.
    std::int64_t blocks = first == WordOrder::Vax ? 1 : static_cast<std::int32_t>(toHost(words[kBlocksWord - 1], kBlocksWord, first));
    if (blocks < 1) blocks = 1;
    const std::size_t recordWords = static_cast<std::size_t>(blocks) * kHeaderRecordWords;
    for (std::size_t start = 0; start < size; start += recordWords) {
        const std::size_t end = size - start > recordWords ? start + recordWords : size;
        const WordOrder order =
            end - start >= static_cast<std::size_t>(kHeaderRecordWords) ? wordOrderOf(words[start + kRealTypeWord - 1]) : first;
        // Vax records stay as they are stored; the caller has to recognise them by their type
        // word.
        if (order == WordOrder::Vax) continue;
        for (std::size_t i = start; i < end; ++i) words[i] = toHost(words[i], static_cast<int>(i - start) + 1, order);
    }
    return static_cast<int>(blocks);
}

// Divides instead of multiplying, so huge counts cannot overflow. With 1000 bytes and 300 per
// image there are 3 images: first 1 with count 2 fits (2 <= 3 - 1), first 2 with count 2 does not
// (2 > 3 - 2).
bool imagesWithinFile(std::int64_t first, std::int64_t count, std::int64_t bytesPerImage, std::int64_t fileSize) {
    if (first < 0 || count < 0 || bytesPerImage < 0 || fileSize < 0) return false;
    if (count == 0 || bytesPerImage == 0) return first == 0 || bytesPerImage == 0 || first <= fileSize / bytesPerImage;
    const std::int64_t images = fileSize / bytesPerImage;
    return first <= images && count <= images - first;
}

HeaderAccess::HeaderAccess(const std::string& headerPath, bool patching) : path_(headerPath) {
    // Without blocking and a regular file only, also for patching: a FIFO or a device in the
    // header's place is never waited on or written.
    FileFault fault = FileFault::none;
    std::int64_t size = 0;
    if (patching) {
        fd_ = openRegularForPatching(headerPath, fault, &size);
    } else {
        InputFile in(headerPath);
        fault = in.fault();
        size = in.size();
        // The descriptor has to be taken out before in goes out of scope, or its destructor would
        // close it.
        fd_ = in.release();
    }
    if (fd_ < 0) {
        error_ = "Error opening file: " + (fault == FileFault::missing ? headerPath : fileFaultMessage(headerPath, fault));
        return;
    }
    size_ = size;
    // The file stays open, but recordCount() is 0, so usable() refuses each access to a record.
    if (size_ < kHeaderRecordBytes) return;
    std::uint32_t raw[kHeaderRecordWords];
    if (::pread(fd_, raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) return;
    const WordOrder order = wordOrderOf(raw[kRealTypeWord - 1]);
    if (order == WordOrder::Vax) return;
    const auto b = static_cast<std::int32_t>(toHost(raw[kBlocksWord - 1], kBlocksWord, order));
    // At least 1, because recordCount() divides by it.
    blocks_ = b < 1 ? 1 : b;
}

HeaderAccess::~HeaderAccess() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t HeaderAccess::recordCount() const {
    if (size_ < kHeaderRecordBytes) return 0;
    // A last record counts as soon as its first block is complete. With two blocks per record, a
    // file of 5 blocks gives (5 - 1) / 2 + 1 = 3 records, one of 4 blocks gives 2.
    return (size_ - kHeaderRecordBytes) / (static_cast<std::int64_t>(blocks_) * kHeaderRecordBytes) + 1;
}

bool HeaderAccess::hasRecord(std::int64_t k) const { return k >= 1 && k <= recordCount(); }

std::int64_t HeaderAccess::recordOffset(std::int64_t k) const { return (k - 1) * blocks_ * kHeaderRecordBytes; }

// Sets no error text; the callers that report a failure add their own.
std::optional<WordOrder> HeaderAccess::order(std::int64_t k) const {
    if (!isOpen() || !hasRecord(k)) return std::nullopt;
    std::uint32_t raw = 0;
    if (::pread(fd_, &raw, 4, recordOffset(k) + (kRealTypeWord - 1) * 4) != 4) return std::nullopt;
    return wordOrderOf(raw);
}

std::vector<std::optional<WordOrder>> HeaderAccess::orders(std::int64_t first, std::int64_t count) const {
    // At most 1024 records are looked at in one call, which bounds the buffer; the result may thus
    // be shorter than the count asked for.
    count = std::clamp<std::int64_t>(count, 0, 1024);
    std::vector<std::optional<WordOrder>> out(static_cast<std::size_t>(count));
    if (!isOpen() || count == 0 || first < 1) return out;
    // The records wholly within the file, read from word 69 of the first to word 69 of the last.
    const std::int64_t last = std::min(first + count - 1, recordCount());
    if (last < first) return out;
    const std::int64_t stride = static_cast<std::int64_t>(blocks_) * kHeaderRecordBytes;
    const std::int64_t start = recordOffset(first) + (kRealTypeWord - 1) * 4;
    const std::int64_t bytes = (last - first) * stride + 4;
    std::vector<unsigned char> span(static_cast<std::size_t>(bytes));
    std::int64_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd_, span.data() + done, static_cast<std::size_t>(bytes - done), start + done);
        // If the read breaks off, no partial answer is given: all entries stay empty.
        if (got <= 0) return out;
        done += got;
    }
    for (std::int64_t k = first; k <= last; ++k) {
        std::uint32_t raw = 0;
        // The span begins at the type word of the first record, so the one of record k lies
        // exactly (k - first) strides further on.
        std::memcpy(&raw, span.data() + (k - first) * stride, 4);
        out[static_cast<std::size_t>(k - first)] = wordOrderOf(raw);
    }
    return out;
}

bool HeaderAccess::usable(std::int64_t k, int n) const {
    // error_ is left alone here, so the constructor's reason for the failed open is still there.
    if (!isOpen()) return false;
    if (n < 1 || n > kHeaderRecordWords || !hasRecord(k)) {
        error_ = "Header word " + std::to_string(n) + " of record " + std::to_string(k) + " is not in file: " + path_;
        return false;
    }
    return true;
}

// Does no range check of its own; usable() must have accepted k and n before.
std::optional<std::uint32_t> HeaderAccess::stored(std::int64_t k, int n) const {
    std::uint32_t raw = 0;
    if (::pread(fd_, &raw, 4, recordOffset(k) + (n - 1) * 4) != 4) {
        error_ = "Error reading from file: " + path_;
        return std::nullopt;
    }
    return raw;
}

std::optional<std::uint32_t> HeaderAccess::word(std::int64_t k, int n) const {
    if (!usable(k, n)) return std::nullopt;
    const auto o = order(k);
    if (!o) {
        error_ = "Error reading from file: " + path_;
        return std::nullopt;
    }
    if (*o == WordOrder::Vax) {
        error_ = kVaxRefused;
        return std::nullopt;
    }
    const auto raw = stored(k, n);
    if (!raw) return std::nullopt;
    return toHost(*raw, n, *o);
}

std::optional<std::int32_t> HeaderAccess::intWord(std::int64_t k, int n) const {
    const auto w = word(k, n);
    if (!w) return std::nullopt;
    return static_cast<std::int32_t>(*w);
}

std::optional<float> HeaderAccess::realWord(std::int64_t k, int n) const {
    const auto w = word(k, n);
    if (!w) return std::nullopt;
    return std::bit_cast<float>(*w);
}

std::optional<std::string> HeaderAccess::textWord(std::int64_t k, int n) const {
    const auto w = word(k, n);
    if (!w) return std::nullopt;
    char c[4];
    std::memcpy(c, &*w, 4);
    // The length is given explicitly, so blanks and null bytes in the word are kept.
    return std::string(c, 4);
}

// Needs an object opened for patching, since writing through a read-only descriptor fails. The
// word is turned to suit the record's present order, except the type word, which is written as
// given.
bool HeaderAccess::patchWord(std::int64_t k, int n, std::uint32_t value) {
    if (!usable(k, n)) return false;
    const auto o = order(k);
    if (!o) {
        error_ = "Error reading from file: " + path_;
        return false;
    }
    if (*o == WordOrder::Vax) {
        error_ = kVaxRefused;
        return false;
    }
    const std::uint32_t raw = toHost(value, n, *o);  // the reversal is its own inverse
    if (::pwrite(fd_, &raw, 4, recordOffset(k) + (n - 1) * 4) != 4) {
        error_ = "Error writing to file: " + path_;
        return false;
    }
    return true;
}

bool HeaderAccess::patchInt(std::int64_t k, int n, std::int32_t value) {
    return patchWord(k, n, static_cast<std::uint32_t>(value));
}

bool HeaderAccess::patchReal(std::int64_t k, int n, float value) { return patchWord(k, n, std::bit_cast<std::uint32_t>(value)); }

bool HeaderAccess::readRecord(std::int64_t k, RecordWords& words) const {
    if (!usable(k, 1)) return false;
    // Reading into a local copy leaves words untouched on any failure. Only the record's first
    // block is read.
    RecordWords raw{};
    if (::pread(fd_, raw.data(), sizeof raw, recordOffset(k)) != static_cast<ssize_t>(sizeof raw)) {
        error_ = "Error reading from file: " + path_;
        return false;
    }
    const WordOrder o = wordOrderOf(raw[kRealTypeWord - 1]);
    if (o == WordOrder::Vax) {
        error_ = kVaxRefused;
        return false;
    }
    for (int n = 1; n <= kHeaderRecordWords; ++n) words[n - 1] = toHost(raw[n - 1], n, o);
    return true;
}

bool HeaderAccess::patchRecord(std::int64_t k, const RecordWords& words) {
    if (!usable(k, 1)) return false;
    // The order comes from the words handed in, not from the file, so the type word must be the
    // one the record is meant to have; words from readRecord() carry it unchanged.
    const WordOrder o = wordOrderOf(words[kRealTypeWord - 1]);
    if (o == WordOrder::Vax) {
        error_ = kVaxRefused;
        return false;
    }
    RecordWords raw{};
    for (int n = 1; n <= kHeaderRecordWords; ++n) raw[n - 1] = toHost(words[n - 1], n, o);  // its own inverse
    if (::pwrite(fd_, raw.data(), sizeof raw, recordOffset(k)) != static_cast<ssize_t>(sizeof raw)) {
        error_ = "Error writing to file: " + path_;
        return false;
    }
    return true;
}

bool HeaderAccess::patchRecords(std::int64_t first, std::int64_t count,
                                const std::function<void(std::int64_t, RecordWords&)>& change) {
    if (count <= 0) return true;
    // Records are numbered without gaps, so checking both ends covers those between.
    if (!usable(first, 1) || !usable(first + count - 1, 1)) return false;
    const std::int64_t stride = static_cast<std::int64_t>(blocks_) * kHeaderRecordWords;  // words per record
    // A piece holds about 2^18 words, or 1 MiB: a stride of 512 words gives 512 records per piece.
    // A larger stride still gets one record at a time.
    const std::int64_t perPiece = std::max<std::int64_t>(1, (std::int64_t{1} << 18) / stride);
    std::vector<std::uint32_t> piece;
    // The words from record k's start to the end of the first block of record k + n - 1.
    const auto readPiece = [&](std::int64_t k, std::int64_t n) {
        // The last record of a piece is read only to the end of its first block, because the file
        // may stop there.
        const std::int64_t words = (n - 1) * stride + kHeaderRecordWords;
        piece.resize(static_cast<std::size_t>(words));
        const auto bytes = static_cast<ssize_t>(words * 4);
        if (::pread(fd_, piece.data(), static_cast<std::size_t>(bytes), recordOffset(k)) == bytes) return true;
        error_ = "Error reading from file: " + path_;
        return false;
    };
    // This first pass only looks, so a Vax record anywhere in the range is refused before a single
    // word is written.
    for (std::int64_t k = first; k < first + count; k += perPiece) {
        const std::int64_t n = std::min(perPiece, first + count - k);
        if (!readPiece(k, n)) return false;
        for (std::int64_t i = 0; i < n; ++i)
            if (wordOrderOf(piece[static_cast<std::size_t>(i * stride + kRealTypeWord - 1)]) == WordOrder::Vax) {
                error_ = kVaxRefused;
                return false;
            }
    }
    RecordWords words{};
    for (std::int64_t k = first; k < first + count; k += perPiece) {
        const std::int64_t n = std::min(perPiece, first + count - k);
        if (!readPiece(k, n)) return false;
        for (std::int64_t i = 0; i < n; ++i) {
            std::uint32_t* raw = piece.data() + i * stride;
            const WordOrder o = wordOrderOf(raw[kRealTypeWord - 1]);
            for (int w = 1; w <= kHeaderRecordWords; ++w) words[w - 1] = toHost(raw[w - 1], w, o);
            change(k + i, words);
            // The type word is put back after the callback, since the words are turned back with
            // the old order o and must still match it.
            words[kRealTypeWord - 1] = raw[kRealTypeWord - 1];
            for (int w = 1; w <= kHeaderRecordWords; ++w) raw[w - 1] = toHost(words[w - 1], w, o);
        }
        const auto write = [&](const std::uint32_t* from, std::size_t bytes, std::int64_t at) {
            if (::pwrite(fd_, from, bytes, at) == static_cast<ssize_t>(bytes)) return true;
            error_ = "Error writing to file: " + path_;
            return false;
        };
        // With one block per record the piece is nothing but headers and goes out in one write.
        // Otherwise only the first blocks are written, and the blocks between them are not
        // touched.
        if (blocks_ == 1) {
            if (!write(piece.data(), piece.size() * 4, recordOffset(k))) return false;
        } else {
            for (std::int64_t i = 0; i < n; ++i)
                if (!write(piece.data() + i * stride, kHeaderRecordBytes, recordOffset(k + i))) return false;
        }
    }
    return true;
}
