// Additional header blocks: the mode directory, the data of one mode, copying between pairs,
// re-laying the header file, and single raw files.
#include "imagefile/addhead_lib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

// Keeps data of several kinds in the extra header blocks of each location, found through a small
// directory at the start of the location's area. Reading goes from the directory, decoded and held
// in range, to start and end indices and then to the data words. Writing reads the old directory,
// chooses a place, re-lays the header file for the needed block count, and only then writes
// directory and data, because word positions depend on that count. The MSA and take-over routines
// build on these steps and turn volume numbers into locations first. Failures come back as a unit
// of 0, so many calls work on a copy of the unit.
constexpr std::int64_t kTerm = 6;
constexpr std::int64_t kSlotImn = 1;
constexpr std::int64_t kSlotNblocks = 4;
constexpr std::int64_t kSlotIzlp = 61;
constexpr std::int64_t kSlotNumhead = 97;
constexpr std::int64_t kWords = kHeaderBlockWords;  // 256

// The converted text fills a blank buffer of 24 characters and is cut to the length that the
// conversion returns.
std::string num_text(std::int64_t value) {
    std::string text(24, ' ');
    std::int64_t length = 0, ierr = 0;
    integer_to_text(value, text, length, ierr);
    return text.substr(0, static_cast<std::size_t>(length));
}

void report(std::initializer_list<std::string> lines) {
    write_empty(kTerm);
    for (const std::string& line : lines) write_free(kTerm, line);
}

// Both helpers return true when the result fits. After false, `out` holds a wrapped value and must
// not be used. The operands are passed by value, so `out` may be the same variable as one of them.
bool mul_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// A count of 0 in the header is taken as 1, which also keeps the division that counts the file's
// locations away from zero.
std::int64_t blocks_of(const Idat& idat) { return std::max<std::int64_t>(1, idat.idat(kSlotNblocks)); }

// Words of the additional area with b blocks per location.
std::int64_t area_words(std::int64_t b) { return (std::max<std::int64_t>(1, b) - 1) * kWords; }

// The file word of area index 0 of location loc (area index i is this + i): b x 256 x (loc - 1) + 256.
bool area_origin(std::int64_t b, std::int64_t loc, std::int64_t& word) {
    // With b = 3 and loc = 2 this gives 3 x 256 x 1 + 256 = 1024, so area index 1 is file word
    // 1025. The value of `word` counts only when the result is true.
    std::int64_t t = 0;
    return loc >= 1 && mul_ok(b, kWords, t) && mul_ok(t, loc - 1, t) && add_ok(t, kWords, word);
}

// Size of an open unit in 4-byte words, 0 when it cannot be found.
std::int64_t size_in_words(std::int64_t unit) {
    // A size of 0 has a meaning for the callers: the directory reader takes the area as absent,
    // and the writer takes the pair as new.
    std::int64_t size = 0;
    get_size_of_open_file(unit, size);
    return std::max<std::int64_t>(size, 0);
}

// A directory word as an integer: rounded to nearest, NaN 0, held inside +-2^53.
std::int64_t word_index(double value) {
    // This test has to come before the clamp, which would let NaN through to llround. Infinite
    // values also become 0 and not the limit.
    if (!std::isfinite(value)) return 0;
    constexpr double kLimit = 9007199254740992.0;
    return static_cast<std::int64_t>(std::llround(std::clamp(value, -kLimit, kLimit)));
}

// Volume loc of a series of volumes: its first section.
std::int64_t first_section(const Idat& idat, std::int64_t loc) {
    // With 10 sections per volume, volume 3 starts at (3 - 1) x 10 + 1 = 21. For a single section,
    // or when the product overflows, loc is returned as it is.
    const std::int64_t izlp = idat.idat(kSlotIzlp);
    std::int64_t l = 0;
    if (izlp > 1 && mul_ok(loc - 1, izlp, l) && add_ok(l, 1, l)) return l;
    return loc;
}

// The directory, decoded.
struct Entry {
    // `start` is an area index counted from 1, and a length of 0 marks an entry without data.
    std::int64_t mode = 0, start = 0, length = 0;
};
struct Directory {
    std::int64_t n = 0;     // entries
    std::int64_t last = 0;  // last area index in use
    Entry entry[kAddHeadMaxEntries + 1];  // entry[1..n]
};

// Decodes the directory words and holds every entry inside an area of `area` words (data never
// overlapping the directory). False for a directory that cannot be sound: an entry count outside
// 0..20, or a word in use that is not a number.
bool decode_directory(AddHeadDirectory& words, std::int64_t area, Directory& dir) {
    // word_index turns NaN into 0, so without this test a damaged count would pass for an empty
    // directory.
    if (!std::isfinite(words[0])) return false;
    dir.n = word_index(words[0]);
    if (dir.n < 0 || dir.n > kAddHeadMaxEntries) return false;
    // The words are counted from 0 here and entry k uses 3k - 1, 3k and 3k + 1. With 20 entries
    // the last word in use is 61, inside the 64 of the array.
    for (std::int64_t i = 1; i <= 3 * dir.n + 1; ++i) {
        if (!std::isfinite(words[static_cast<std::size_t>(i)])) return false;
    }
    // The area must hold more than the 64 directory words, or the bounds of the clamps would
    // cross. Callers get here only with two or more blocks, which means at least 256 words.
    std::int64_t last = std::clamp<std::int64_t>(word_index(words[1]), kAddHeadDirectoryWords, area);
    for (std::int64_t k = 1; k <= dir.n; ++k) {
        Entry& e = dir.entry[k];
        e.mode = word_index(words[static_cast<std::size_t>(3 * k - 1)]);
        e.start = std::clamp<std::int64_t>(word_index(words[static_cast<std::size_t>(3 * k)]),
                                           kAddHeadFirstDataIndex, area);
        // With an area of 256 words and a start of 250, a stored length of 20 is held to 7. As the
        // start is never behind the area, the upper bound is at least 1.
        e.length = std::clamp<std::int64_t>(word_index(words[static_cast<std::size_t>(3 * k + 1)]), 0,
                                            area - e.start + 1);
        // A stored last index that is too small is raised to the end of the farthest entry, so
        // that new data placed behind it cannot land on existing data.
        if (e.length > 0) last = std::max(last, e.start + e.length - 1);
    }
    dir.last = last;
    // The held values go back into the words, because the query routines read those and not the
    // decoded structure.
    words[0] = static_cast<double>(dir.n);
    words[1] = static_cast<double>(dir.last);
    for (std::int64_t k = 1; k <= dir.n; ++k) {
        const Entry& e = dir.entry[k];
        words[static_cast<std::size_t>(3 * k - 1)] = static_cast<double>(e.mode);
        words[static_cast<std::size_t>(3 * k)] = static_cast<double>(e.start);
        words[static_cast<std::size_t>(3 * k + 1)] = static_cast<double>(e.length);
    }
    return true;
}

// Writes count REAL words from `values` at file word `word` of the header unit in format F.
bool write_reals(std::int64_t unit, std::span<const double> values, std::int64_t realtype, std::int64_t word) {
    // The transfer takes its unit and format by reference and marks a failure with a unit of 0.
    // The copies keep the caller's values intact.
    std::int64_t u = unit;
    std::int64_t rt = realtype;
    write_real_data_to_file(u, values, static_cast<std::int64_t>(values.size()), "REAL", false, rt, word);
    return u != 0;
}

}  // namespace

// ---- The directory ------------------------------------------------------------------------------

void get_add_head_info_block(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                             AddHeadDirectory& data, bool& exists, const bool& print) {
    constexpr std::string_view kWho = "(GET_ADD_HEAD_INFO_BLOCK)";
    exists = false;
    const std::int64_t unit = idat.idat(kSlotNumhead);
    const std::int64_t b = idat.idat(kSlotNblocks);
    if (b < 2) {
        data.fill(0.0);
        if (print) report({"**WARNING: No additional header block(s) specified " + std::string(kWho)});
        return;
    }
    std::int64_t origin = 0, needed = 0;
    // The whole location has to be in the file: with b = 3 and loc = 2 that is 1536 words.
    // area_origin has already checked b x 256 for overflow when the second product is formed. A
    // missing area leaves num as it was, since it is not a failure.
    if (!area_origin(b, loc, origin) || !mul_ok(b * kWords, loc, needed) || size_in_words(unit) < needed) {
        data.fill(0.0);
        if (print) report({"**WARNING: No additional header block(s) available " + std::string(kWho)});
        return;
    }
    std::int64_t u = unit;
    std::int64_t realtype = idat.idat(kIdatSlotRealtype);
    read_real_data_from_file(u, data, kAddHeadDirectoryWords, "REAL", false, realtype, origin + 1, false);
    Directory dir;
    if (u == 0 || !decode_directory(data, area_words(b), dir)) {
        if (u != 0) data.fill(0.0);
        if (print) report({"**ERROR: Cannot read additional header block info " + std::string(kWho)});
        num = 0;
        return;
    }
    // An empty directory counts as absent and keeps num, unlike the unreadable one above.
    if (dir.n == 0) {
        if (print) report({"**ERROR: No data in additional header blocks stored"});
        return;
    }
    exists = true;
}

void get_add_head_basic_info(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                             std::int64_t& count, std::int64_t& last, const bool& print) {
    AddHeadDirectory data{};
    bool exists = false;
    get_add_head_info_block(num, idat, loc, data, exists, print);
    // The words were already held in range by the directory reader, so converting them is enough.
    // A failed read also gives 0 for both, and only num tells it from an absent directory.
    count = exists ? word_index(data[0]) : 0;
    last = exists ? word_index(data[1]) : 0;
}

void get_add_head_mode_info(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                            const std::int64_t& mode, std::int64_t& start, std::int64_t& end,
                            const bool& print) {
    start = 0;
    end = 0;
    AddHeadDirectory data{};
    bool exists = false;
    get_add_head_info_block(num, idat, loc, data, exists, print);
    if (!exists) return;
    // The extent comes from the block count and not from the entries: 3 blocks give indices 1 to
    // 512.
    if (mode == kAddHeadModeWhole) {
        start = 1;
        end = area_words(idat.idat(kSlotNblocks));
        return;
    }
    const std::int64_t n = word_index(data[0]);
    // The loop does not stop at a match, which is what lets the last entry win. If that one has no
    // data the result is 0 and 0, even when an earlier entry of the same mode had some.
    for (std::int64_t k = 1; k <= n; ++k) {
        if (word_index(data[static_cast<std::size_t>(3 * k - 1)]) != mode) continue;
        const std::int64_t length = word_index(data[static_cast<std::size_t>(3 * k + 1)]);
        start = word_index(data[static_cast<std::size_t>(3 * k)]);
        end = start + length - 1;
        if (length < 1) start = end = 0;  // an entry without data
    }
}

// ---- Data of one mode ---------------------------------------------------------------------------

void read_data_from_add_head(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                             std::span<double> data, const std::int64_t& start, const std::int64_t& end) {
    const std::int64_t b = blocks_of(idat);
    std::int64_t origin = 0;
    const std::int64_t count = end - start + 1;
    // With one block the area has 0 words, so every range is refused. `origin` is computed last
    // and is used only when all the tests hold.
    const bool range_ok = start >= 1 && end >= start && end <= area_words(b) &&
                          count <= static_cast<std::int64_t>(data.size()) && area_origin(b, loc, origin);
    // The words come from the header unit. `num` serves only to signal a failure to the caller.
    std::int64_t u = idat.idat(kSlotNumhead);
    if (range_ok) {
        std::int64_t realtype = idat.idat(kIdatSlotRealtype);
        read_real_data_from_file(u, data.first(static_cast<std::size_t>(count)), count, "REAL", false, realtype,
                                 origin + start, false);
    }
    if (!range_ok || u == 0) {
        report({"**ERROR: Cannot read add. header data (READ_DATA_FROM_ADD_HEAD)"});
        num = 0;
    }
}

void write_data_to_add_head(std::int64_t& num, Idat& idat, const std::int64_t& loc,
                            std::span<const double> data, const std::int64_t& length,
                            const std::int64_t& mode, const bool& print) {
    constexpr std::string_view kWho = "(WRITE_DATA_TO_ADD_HEAD)";
    auto fail = [&](std::string_view text) {
        report({std::string(text) + " " + std::string(kWho)});
        num = 0;
    };
    if (mode < 1) {
        if (print) report({"**WARNING: No mode for add. header block specified " + std::string(kWho)});
        return;
    }
    if (length < 1) {
        if (print) report({"**WARNING: No additional data to store " + std::string(kWho)});
        return;
    }
    std::int64_t origin_check = 0;
    // The bound of 2^40 keeps the sums and block counts made from `length` far from overflow. The
    // origin itself is not needed yet; the call refuses a location below 1 before the file is
    // touched.
    if (length > static_cast<std::int64_t>(data.size()) || length > (std::int64_t{1} << 40) ||
        !area_origin(1, loc, origin_check)) {
        fail("**ERROR: Cannot write additional header");
        return;
    }

    // The blocks are written in the number format of the location's header, so that the header
    // and its blocks always agree; a header without a known format takes the local one.
    if (!is_known_realtype(idat.idat(kIdatSlotRealtype))) idat.idat(kIdatSlotRealtype) = kLocalRealType;
    const std::int64_t format = idat.idat(kIdatSlotRealtype);
    // `h` is a working copy that the first header of the file replaces below, so the caller's
    // header does not pick up the values of location 1.
    Idat h = idat;
    const std::int64_t w = mode == kAddHeadModeWhole ? length : length + kAddHeadDirectoryWords;
    // A length of 300 in mode 2 needs 364 words with the directory, which take 2 blocks, so b = 3
    // with the header itself. Mode 1 adds nothing, because its data include the directory.
    std::int64_t b = 1 + (w + kWords - 1) / kWords;

    const std::int64_t unit = idat.idat(kSlotNumhead);
    const std::int64_t size = size_in_words(unit);
    // Less than one block means that the file does not yet hold a complete first header.
    const bool new_pair = size < kWords;
    std::int64_t file_blocks = blocks_of(idat);
    std::int64_t locations = 0;
    bool new_location = true;
    if (!new_pair) {
        std::int64_t u = num;
        std::string type(4, ' '), name(static_cast<std::size_t>(kIdatTitleChars), ' '),
            history(static_cast<std::size_t>(kIdatHistoryChars), ' ');
        read_head(u, 1, h, type, name, history);
        if (u == 0) {
            fail("**ERROR: Cannot read first header");
            return;
        }
        // The layout on file is taken from the first header, not from the caller's. A file of 6144
        // words with 3 blocks per location holds 6144 / 768 = 8 locations, so loc 9 is a new one.
        file_blocks = blocks_of(h);
        locations = size / (file_blocks * kWords);
        new_location = loc > locations;
    }

    // Where the data go.
    std::int64_t start = 1, end = length;
    bool exact = false;  // write exactly `length` words (else pad with zeros to the end of the area)
    AddHeadDirectory words{};
    Directory dir;
    if (mode != kAddHeadModeWhole) {
        if (!new_pair) {
            // A new location takes the layout of location 1 as its template.
            Idat view = h;
            // A directory must be read in the number format it was written in: that of this
            // location if it exists, and that of location 1 when its directory serves as the
            // template.
            if (!new_location) view.idat(kIdatSlotRealtype) = format;
            std::int64_t u = unit;
            bool exists = false;
            get_add_head_info_block(u, view, new_location ? 1 : loc, words, exists, false);
            // A directory that is present but unreadable ends the call here. Only an absent or
            // empty one is started afresh below.
            if (u == 0) {
                fail("**ERROR: Cannot read old add. header information");
                return;
            }
            if (!exists || !decode_directory(words, area_words(file_blocks), dir)) dir = Directory{};
        }
        std::int64_t k = 0;
        // Nothing of another mode has to be kept here, so the layout restarts: 300 words go to
        // indices 65 to 364, and 364 becomes the last index in use.
        if (dir.n == 0 || (dir.n == 1 && dir.entry[1].mode == mode)) {
            dir.n = 1;
            k = 1;
            start = kAddHeadFirstDataIndex;
            end = length + kAddHeadDirectoryWords;
            dir.last = end;
        } else {
            for (std::int64_t j = 2; j <= dir.n; ++j) {
                if (dir.entry[j].mode == mode) k = j;
            }
            // The last entry may grow from its start only while its data lie behind those of
            // every other entry; one that was overtaken by a moved entry is treated as inner.
            std::int64_t others_end = kAddHeadDirectoryWords;
            // Suppose three entries lie at 65..164, 165..264 and 265..364, and the second is
            // stored again with 150 words. It moves to 365..514. The third is still the last in
            // the directory, but others_end is now 514, and growing it from 265 would run into the
            // moved data.
            for (std::int64_t j = 1; j <= dir.n; ++j) {
                if (j != k && dir.entry[j].length > 0)
                    others_end = std::max(others_end, dir.entry[j].start + dir.entry[j].length - 1);
            }
            if (k == dir.n && dir.entry[k].start > others_end) {
                start = dir.entry[k].start;
                end = start + length - 1;
                // The last index may also go down here, which gives the words behind a shortened
                // entry back for later use.
                dir.last = end;
                // At an existing location just the data are written. At a new one the rest of the
                // area behind them is filled too.
                exact = !new_location;
            } else if (k > 0 && dir.entry[k].length >= length) {
                start = dir.entry[k].start;
                end = start + length - 1;
                // The words behind an inner entry can belong to another mode, and padding up to
                // the end of the area would wipe them out. The entry takes the new length, so room
                // it gives up is not remembered: 60 words stored over 100 leave an entry of 60.
                exact = true;
            } else if (k > 0) {
                // The old place is simply left unused. With 364 as the last index, 150 words go to
                // 365..514, and as nothing lies behind them the rest of the area may be padded.
                start = dir.last + 1;
                end = dir.last + length;
                dir.last = end;
            } else {
                // The refusal comes before the header file is changed in any way.
                if (dir.n >= kAddHeadMaxEntries) {
                    report({"**ERROR: No room for another mode in add. header directory " + std::string(kWho),
                            "         Modes stored = " + num_text(dir.n)});
                    num = 0;
                    return;
                }
                k = ++dir.n;
                start = dir.last + 1;
                end = dir.last + length;
                dir.last = end;
            }
        }
        dir.entry[k] = Entry{mode, start, end - start + 1};
        // The first estimate knew only the new data, while the area has to reach the last index of
        // all entries. A last index of 514 needs 3 blocks of area, so b = 4.
        b = 1 + (dir.last + kWords - 1) / kWords;
        words[0] = static_cast<double>(dir.n);
        words[1] = static_cast<double>(dir.last);
        for (std::int64_t j = 1; j <= dir.n; ++j) {
            words[static_cast<std::size_t>(3 * j - 1)] = static_cast<double>(dir.entry[j].mode);
            words[static_cast<std::size_t>(3 * j)] = static_cast<double>(dir.entry[j].start);
            words[static_cast<std::size_t>(3 * j + 1)] = static_cast<double>(dir.entry[j].length);
        }
    }
    // Storing never reduces the block count, because other locations may use the larger area.
    // Fewer blocks are the task of shrink_header.
    b = std::max(b, file_blocks);
    h.idat(kSlotNblocks) = b;

    // Make room.
    if (new_pair) {
        // A new pair has no locations to move, so a first header that already carries the new
        // block count is written instead.
        std::int64_t u = num;
        std::string type(4, ' ');
        get_from_idat_type(h, type);
        std::string name = "INTERMEDIATE FIRST HEADER ONLY / EMPTY IMAGE";
        name.resize(static_cast<std::size_t>(kIdatTitleChars), ' ');
        const std::string history(static_cast<std::size_t>(kIdatHistoryChars), ' ');
        write_head(u, 1, h, type, name, " ", "NEW", history);
        if (u == 0) {
            fail("**ERROR: Cannot create intermediate first header");
            return;
        }
    } else {
        std::int64_t u = unit;
        // This has to precede the writes below, whose file positions are computed for the new
        // block count. It is given the number of locations that the file held before this call.
        enlarge_header(u, h, b, locations, false);
        if (u == 0) {
            fail("**ERROR: Cannot enlarge old header");
            return;
        }
    }

    std::int64_t origin = 0;
    // Computed again with the final count: when b grows from 2 to 4, index 0 of location 2 moves
    // from word 768 to word 1280.
    area_origin(b, loc, origin);
    const std::int64_t area = area_words(b);
    // Mode 1 skips this step, since its data bring their own directory at index 1.
    if (mode != kAddHeadModeWhole) {
        if (!write_reals(unit, words, format, origin + 1)) {
            fail("**ERROR: Cannot write add. header information");
            return;
        }
    }
    // With an area of 768 words and a start of 365, a padded write covers 404 words, of which the
    // first 150 might be data.
    const std::int64_t count = exact ? length : area - start + 1;
    std::vector<double> out;
    ea_alloc(out, count, "DATA_LOCAL", "WRITE_DATA_TO_ADD_HEAD");
    std::copy_n(data.begin(), static_cast<std::size_t>(length), out.begin());
    if (!write_reals(unit, out, format, origin + start)) {
        fail("**ERROR: Cannot write additional header");
        return;
    }
    // The caller's block count changes only after both writes have succeeded. On every error path
    // it keeps its old value.
    idat.idat(kSlotNblocks) = b;
}

void read_msa_from_add_head(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                            std::span<double> data, std::int64_t& count) {
    const std::int64_t l = first_section(idat, loc);
    // A copy of the header unit is passed on, so that a 0 coming back means a failed read, while 0
    // and 0 as indices means that there is nothing stored.
    std::int64_t unit = idat.idat(kSlotNumhead);
    std::int64_t start = 0, end = 0;
    get_add_head_mode_info(unit, idat, l, kAddHeadModeMsa, start, end, false);
    if (unit == 0) {
        report({"**ERROR: Cannot read add. header information of loc # " + num_text(l),
                "         (READ_MSA_FROM_ADD_HEAD)"});
        num = 0;
        count = 0;
        return;
    }
    if (start == 0 && end == 0) {
        count = 0;
        return;
    }
    // The smallest bound wins: 300 stored words, a count of 100 and room for 80 give 80. An array
    // without room gives a count of 0 and no error.
    std::int64_t wanted = end - start + 1;
    if (count > 0) wanted = std::min(wanted, count);
    wanted = std::min<std::int64_t>(wanted, static_cast<std::int64_t>(data.size()));
    if (wanted < 1) {
        count = 0;
        return;
    }
    read_data_from_add_head(num, idat, l, data, start, start + wanted - 1);
    count = num == 0 ? 0 : wanted;
}

void write_msa_to_add_head(std::int64_t& num, Idat& idat, const std::int64_t& loc,
                           std::span<const double> data, const std::int64_t& count) {
    const std::int64_t l = first_section(idat, loc);
    // Warnings are switched on here. A count below 1 is therefore reported but stores nothing and
    // leaves num unchanged.
    write_data_to_add_head(num, idat, l, data, count, kAddHeadModeMsa, true);
    if (num == 0) {
        report({"**ERROR: Cannot store MSA data in add. header loc # " + num_text(l),
                "         (WRITE_MSA_TO_ADD_HEAD)"});
    }
}

// ---- Copying between pairs ----------------------------------------------------------------------

void takeover_add_head_work(std::int64_t& num_in, Idat& idat_in, const std::int64_t& loc_in,
                            std::int64_t& num_out, Idat& idat_out, const std::int64_t& loc_out,
                            const std::int64_t& mode, std::int64_t& ierr) {
    ierr = 0;
    if (num_in == num_out) return;
    if (idat_in.idat(kSlotNblocks) < 2) {
        // A block count below 1 is set to 1 on both sides, so the output header does not claim
        // additional blocks either. An input count of exactly 1 leaves the output header alone.
        if (idat_in.idat(kSlotNblocks) < 1) {
            idat_in.idat(kSlotNblocks) = 1;
            idat_out.idat(kSlotNblocks) = 1;
        }
        return;
    }
    // Each side is translated with its own section count, so input and output may end up at
    // different locations for the same number.
    const std::int64_t l_in = first_section(idat_in, loc_in);
    const std::int64_t l_out = first_section(idat_out, loc_out);
    const std::string imn = num_text(idat_in.idat(kSlotImn));

    auto failed = [&](const std::string& text) {
        report({text});
        report({"**ERROR: TAKEOVER_ADD_HEAD_WORK did not terminate correctly"});
        ierr = 1;
    };
    std::int64_t unit = idat_in.idat(kSlotNumhead);
    std::int64_t start = 0, end = 0;
    get_add_head_mode_info(unit, idat_in, l_in, mode, start, end, false);
    if (unit == 0) {
        failed("**ERROR: Cannot read add. header info of loc " + imn);
        return;
    }
    // An input without data of this mode is a success: ierr stays 0 and the output pair is not
    // touched.
    if (start == 0 && end == 0) return;

    const std::int64_t count = end - start + 1;
    std::vector<double> values;
    ea_alloc(values, count, "DATA", "TAKEOVER_ADD_HEAD_WORK");
    std::int64_t in = num_in;
    // The values pass through memory as reals, read in the input's number format and written in
    // that of the output. For mode 1 an input with 3 blocks yields 512 values, so the output gets
    // at least 3 blocks as well.
    read_data_from_add_head(in, idat_in, l_in, values, start, end);
    if (in == 0) {
        failed("**ERROR: Cannot read add. header values of loc " + imn);
        return;
    }
    std::int64_t out = num_out;
    write_data_to_add_head(out, idat_out, l_out, values, count, mode, false);
    if (out == 0) {
        failed("**ERROR: Cannot write add. header values to loc " + imn);
        return;
    }
}

void takeover_add_head_msa(std::int64_t& num_in, Idat& idat_in, const std::int64_t& loc_in,
                           std::int64_t& num_out, Idat& idat_out, const std::int64_t& loc_out,
                           std::int64_t& ierr) {
    takeover_add_head_work(num_in, idat_in, loc_in, num_out, idat_out, loc_out, kAddHeadModeMsa, ierr);
}

void takeover_add_head(std::int64_t& num_in, Idat& idat_in, const std::int64_t& loc_in,
                       std::int64_t& num_out, Idat& idat_out, const std::int64_t& loc_out,
                       std::int64_t& ierr) {
    takeover_add_head_work(num_in, idat_in, loc_in, num_out, idat_out, loc_out, kAddHeadModeWhole, ierr);
}

// ---- Re-laying ----------------------------------------------------------------------------------

void shrink_header(std::int64_t& num, Idat& idat, const std::int64_t& nblocks, const std::int64_t& n2d) {
    const std::int64_t unit = idat.idat(kSlotNumhead);
    // The original unit is still needed for the cut below, so the re-laying works on a copy that
    // it may set to 0.
    std::int64_t u = unit;
    change_n_header_blocks(u, idat, nblocks, n2d);
    if (u == 0) {
        report({"**ERROR: SHRINK_HEADER did not terminate correctly"});
        num = 0;
        return;
    }
    // The words behind the last location of the new layout are left over from the old one.
    std::int64_t words = 0;
    // With n2d = 10 and nblocks = 2 the file is cut after 5120 words. A product that overflows or
    // is not positive skips the cut.
    if (mul_ok(n2d, nblocks, words) && mul_ok(words, kWords, words) && words > 0) truncim(unit, words, "HEAD");
}

// ---- Single raw files ---------------------------------------------------------------------------

void open_data_file(std::int64_t& unit, const std::string& file, const std::string& status,
                    const bool& readonly) {
    // The name is limited to kImfileNameCodes characters before it is shifted left, then shortened
    // to the length that len_ch finds.
    std::string name(file.substr(0, std::min<std::size_t>(file.size(), kImfileNameCodes)));
    lefttext(name);
    name.resize(static_cast<std::size_t>(len_ch(name)));
    std::string st = status;
    std::int64_t ro = readonly ? 1 : 0;
    std::int64_t action = -1, ierr = 0;
    // The status is resolved before a unit is requested, so a refused status does not use one up.
    get_iopen_action(name, st, ro, action, ierr);
    if (ierr != 0) {
        report({"**ERROR: Status check failed (OPEN_DATA_FILE)"});
        unit = 0;
        return;
    }
    nchannel(unit);
    if (unit != 0) open_imfile(unit, name, action, ierr);
    if (unit == 0 || ierr != 0) {
        report({"**ERROR: Cannot open " + name + " (OPEN_DATA_FILE)"});
        unit = 0;
        return;
    }
    // Registered last, when the unit is known to be nonzero and the file is open, so a failed open
    // leaves no entry here.
    korvex_files_module.of[static_cast<std::size_t>(unit)] = unit;
}

void close_data_file(std::int64_t& unit) { close_imfile(unit); }

void read_integer_data_from_file(std::int64_t& num, std::span<std::int64_t> ints,
                                 const std::int64_t& icount, std::string_view type,
                                 const bool& is_unsigned, std::int64_t& realtype,
                                 const std::int64_t& start, const bool& start_is_byte) {
    // The empty span with a count of 0 stands in for the real values, so the shared transfer
    // routine works on the integers alone. The writing counterpart below does the same.
    read_data_from_file(num, {}, 0, ints, icount, type, is_unsigned, realtype, start, start_is_byte);
}

void write_integer_data_to_file(std::int64_t& num, std::span<const std::int64_t> ints,
                                const std::int64_t& icount, std::string_view type,
                                const bool& is_unsigned, std::int64_t& realtype,
                                const std::int64_t& start) {
    write_data_to_file(num, {}, 0, ints, icount, type, is_unsigned, realtype, start);
}

}  // namespace kx
