// The TIFF layer between libtiff and the conversion.
#include "formats/em_tiff_clib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/cpu_clones.h"
#include "base/utility_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

// Moves images between libtiff and arrays of densities, with at most one input and one output open
// at a time, held in `reader` and `writer`. Either file goes through open, head, data for each
// image and close. The input's head lists the image directories and fixes the sizes and sample
// type that the images read later must match; the output's head fixes the sizes for the images
// written later. Pixels read are decoded by libtiff and widened to doubles, while pixels written
// are converted here and passed on as raw strips. The functions at the end forward to the c_ ones
// and map their status.
constexpr double kDefaultWeights[3] = {0.299, 0.587, 0.114};

// The fields of one image directory that the reader relies on.
struct TiffFields {
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_length = 0;
    std::uint16_t bits = 0;
    std::uint16_t samples = 0;
    std::uint16_t compression = 0;
    std::uint16_t photometric = 0;
    // 0 when the file lacks the tag; type_code_of and c_read_tiff_data_ then take it as 1,
    // unsigned integers.
    std::uint16_t sample_format = 0;
    std::uint16_t planar = 0;
};

// Bytes on a page boundary: the kernel's and the C library's copies into and out of such a buffer
// run several times faster than with one a few bytes past a page start.
struct PageBytes {
    static constexpr std::size_t kAlignment = 4096;
    unsigned char* data = nullptr;
    std::size_t size = 0;
    PageBytes() = default;
    // The struct owns its block, so a copy would free the same memory twice.
    PageBytes(const PageBytes&) = delete;
    PageBytes& operator=(const PageBytes&) = delete;
    ~PageBytes() { release(); }
    void release() {
        // Memory from the aligned operator new must go back through the aligned delete with the
        // same alignment; a plain delete[] would be undefined.
        if (data != nullptr) ::operator delete[](data, std::align_val_t{kAlignment});
        data = nullptr;
        size = 0;
    }
    // At least n bytes (their contents not kept); false when they cannot be had.
    bool reserve(std::size_t n) {
        if (size >= n) return true;
        // The old block goes first, so the two never take memory together. After a failed
        // allocation the buffer is empty with size 0, and a later call may try again.
        release();
        data = static_cast<unsigned char*>(::operator new[](n, std::align_val_t{kAlignment}, std::nothrow));
        if (data != nullptr) size = n;
        return data != nullptr;
    }
};

// State of the open input or output.
struct TiffState {
    // Owned, but not closed by a destructor: c_close_tiff_file_ or c_abandon_tiff_files_ has to
    // call TIFFClose before the state is dropped.
    TIFF* tif = nullptr;
    // Reader: the fields of the directory read last. Writer: a width of 0 means that no head has
    // been set, which write_tiff_image refuses.
    TiffFields f;
    std::uint64_t first_strip_offset = 0;
    std::uint32_t rows_per_strip = 0;
    std::uint64_t first_strip_bytes = 0;
    std::uint16_t min_sample = 0;
    std::uint16_t max_sample = 0;
    float x_resolution = 0.0F;
    float y_resolution = 0.0F;
    std::uint16_t page_number = 0;
    std::uint16_t page_count = 0;
    std::uint16_t resolution_unit = 0;
    std::string software = "** not specified **";
    std::int16_t colour_map_present = 0;
    std::uint32_t dcs_gamma = 0;
    std::int64_t tvips_count = 0;
    // Errors that libtiff reports from DumpModeDecode. The first is printed when it occurs, and
    // the total is reported when the input is closed.
    std::int32_t problems = 0;
    PageBytes staging;       // writer: a run of lines of samples
    std::uint64_t behind = 0;  // writer: the file's bytes whose write-back has been started
    bool finished = false;   // reader: the last image has been read; writer: image fields set
    bool buffered = false;   // reader: an image has been read into memory
    bool is_signed = false;  // reader: sample format 2; writer: signed output
    bool head_read = false;  // reader: the header read succeeded
    std::vector<tdir_t> image_dirs;  // reader: the directories that hold images
    std::int64_t images_written = 0;  // writer

    // Write-behind: once kWriteBehindBytes more have been written, the kernel is asked to start
    // writing them to disk without waiting, so that the disk works while the next lines are
    // converted and the synchronisation at close finds little left to do.
    static constexpr std::uint64_t kWriteBehindBytes = std::uint64_t{32} << 20;
    void write_behind(int fd, std::uint64_t written) {
        // `behind` starts at 0, so the first request covers the file from its start and each later
        // one just the bytes added since.
        if (written < behind + kWriteBehindBytes) return;
        // only a hint: its failure changes nothing
        ::sync_file_range(fd, static_cast<off_t>(behind), static_cast<off_t>(written - behind), SYNC_FILE_RANGE_WRITE);
        behind = written;
    }
};

// The lines converted and written in one piece by the writer.
constexpr std::uint64_t kRunBytes = std::uint64_t{1} << 20;

// Set and cleared together with `reader`, as TIFFwrite is with `writer`; the entry points test
// both before they use the state.
bool TIFFread = false;
bool TIFFwrite = false;
std::unique_ptr<TiffState> reader;
std::unique_ptr<TiffState> writer;
TIFFErrorHandler teh = nullptr;
TIFFErrorHandler twh = nullptr;
// Raised by c_tiff_read_error_handler and lowered by a new ReadHandlerGuard. It makes a read count
// as failed when libtiff reported an error but still returned success.
bool library_error = false;

// Opens a file with libtiff's handlers switched off; the saved handlers are back on return.
TIFF* quiet_open(std::string_view file, const char* mode) {
    teh = TIFFSetErrorHandler(nullptr);
    twh = TIFFSetWarningHandler(nullptr);
    // Copied into a string because TIFFOpen needs a terminating zero, which a string_view does not
    // promise.
    TIFF* tif = TIFFOpen(std::string(file).c_str(), mode);
    TIFFSetWarningHandler(twh);
    TIFFSetErrorHandler(teh);
    return tif;
}

// Installs c_tiff_read_error_handler and silences libtiff's warnings (unknown private tags and the
// like) for the lifetime of the guard, and restores the handlers that were in force before,
// whatever path the read takes.
class ReadHandlerGuard {
public:
    ReadHandlerGuard()
        : saved_error_(TIFFSetErrorHandler(c_tiff_read_error_handler)), saved_warning_(TIFFSetWarningHandler(nullptr)) {
        // Each guarded stretch starts without an error, so a failure in one image does not spoil
        // the reading of the next.
        library_error = false;
    }
    ~ReadHandlerGuard() {
        TIFFSetWarningHandler(saved_warning_);
        TIFFSetErrorHandler(saved_error_);
    }
    // A second guard with the same saved handlers would restore them at the wrong time.
    ReadHandlerGuard(const ReadHandlerGuard&) = delete;
    ReadHandlerGuard& operator=(const ReadHandlerGuard&) = delete;

private:
    TIFFErrorHandler saved_error_;
    TIFFErrorHandler saved_warning_;
};

std::string fmt(const char* format, long long a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string fmt2(const char* format, long long a, long long b) {
    char buf[200];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

void read_fields(TIFF* tif, TiffFields& f) {
    // Starting from zeros, a field whose tag is missing stays 0 and nothing is carried over from
    // the directory read before.
    f = TiffFields{};
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.length);
    // The defaulted call gives TIFF's own default of 1 bit when the tag is missing; type_code_of
    // has no code for such an image.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &f.compression);
    // Has to come before the samples per pixel, whose fallback depends on it.
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
    if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples) == 0) {
        // Without the tag: one sample for grey and palette images, three for colour.
        f.samples = (f.photometric == 0 || f.photometric == 1 || f.photometric == 3) ? 1 : 3;
    }
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &f.sample_format);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &f.planar);
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &f.tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &f.tile_length);
}

// The type code of the table, 0 for a combination that is not supported.
std::int64_t type_code_of(const TiffFields& f) {
    const int sf = f.sample_format == 0 ? 1 : f.sample_format;
    const int ph = f.photometric;
    // Floats are accepted as 32-bit grey alone; a colour image of floats gets 0.
    if (sf == 3) return (f.bits == 32 && (ph == 0 || ph == 1)) ? kTiffGreyFloat : 0;
    if (sf != 1 && sf != 2) return 0;
    if (f.bits == 8) {
        if (ph == 0 || ph == 1) return kTiffGrey8;
        // A palette image (photometric 3) counts as colour with 8 bits and has no code with 16.
        if (ph == 2 || ph == 3) return kTiffColour8;
    } else if (f.bits == 16) {
        if (ph == 0 || ph == 1) return kTiffGrey16;
        if (ph == 2) return kTiffColour16;
    } else if (f.bits == 32) {
        if (ph == 0 || ph == 1) return kTiffGrey32;
    }
    return 0;
}

// The TVIPS tag: its value count and first value (the block offset); count 0 without the tag.
void tvips_tag(TIFF* tif, std::int64_t& count, std::int64_t& offset) {
    count = 0;
    offset = 0;
    const TIFFField* field = TIFFFindField(tif, static_cast<ttag_t>(kTvipsTag), TIFF_ANY);
    if (field == nullptr) return;
    void* data = nullptr;
    std::uint64_t n = 0;
    if (TIFFFieldPassCount(field) != 0) {
        // libtiff stores the count through the pointer it is given, with 32 bits for
        // TIFF_VARIABLE2 and 16 bits otherwise. A variable of the wrong width would be overwritten
        // beyond its end or left half set.
        if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
            std::uint32_t n32 = 0;
            if (TIFFGetField(tif, static_cast<ttag_t>(kTvipsTag), &n32, &data) == 0) return;
            n = n32;
        } else {
            std::uint16_t n16 = 0;
            if (TIFFGetField(tif, static_cast<ttag_t>(kTvipsTag), &n16, &data) == 0) return;
            n = n16;
        }
    } else {
        return;  // a tag of this number that libtiff knows otherwise is not a TVIPS block
    }
    if (n == 0 || data == nullptr) return;
    // `data` points to values of the field's own type, so the type decides how many bytes may be
    // read. Signed values are taken as unsigned: a 32-bit -1 becomes 4294967295, which
    // c_read_tvips refuses unless the file reaches that far.
    switch (TIFFFieldDataType(field)) {
        case TIFF_LONG:
        case TIFF_SLONG:
        case TIFF_IFD:
            offset = *static_cast<const std::uint32_t*>(data);
            break;
        case TIFF_SHORT:
        case TIFF_SSHORT:
            offset = *static_cast<const std::uint16_t*>(data);
            break;
        case TIFF_LONG8:
        case TIFF_SLONG8:
        case TIFF_IFD8:
            // Limited to the largest signed value, so that a huge 64-bit offset does not turn
            // negative.
            offset = static_cast<std::int64_t>(
                std::min<std::uint64_t>(*static_cast<const std::uint64_t*>(data),
                                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
            break;
        default:
            return;
    }
    // Set last, so that each early return above leaves count 0, which the caller takes as no
    // block.
    count = static_cast<std::int64_t>(n);
}

// Called when type_code_of finds no code, to show which fields led to the refusal. It prints what
// c_read_tiff_head_ has stored, so those fields must be filled before.
void dump_fields(const TiffState& s) {
    std::printf("TIFFTAG_IMAGEWIDTH     : %d\n", static_cast<int>(s.f.width));
    std::printf("TIFFTAG_IMAGELENGTH    : %d\n", static_cast<int>(s.f.length));
    std::printf("TIFFTAG_BITSPERSAMPLE  : %d\n", static_cast<int>(s.f.bits));
    std::printf("TIFFTAG_COMPRESSION    : %d\n", static_cast<int>(s.f.compression));
    std::printf("TIFFTAG_PHOTOMETRIC    : %d\n", static_cast<int>(s.f.photometric));
    std::printf("TIFFTAG_STRIPOFFSETS   : %d\n", static_cast<int>(s.first_strip_offset));
    std::printf("TIFFTAG_SAMPLESPERPIXEL: %d\n", static_cast<int>(s.f.samples));
    std::printf("TIFFTAG_SAMPLEFORMAT   : %d\n", static_cast<int>(s.f.sample_format));
    std::printf("TIFFTAG_ROWSPERSTRIP   : %d\n", static_cast<int>(s.rows_per_strip));
    std::printf("TIFFTAG_STRIPBYTECOUNTS: %d\n", static_cast<int>(s.first_strip_bytes));
    std::printf("TIFFTAG_MINSAMPLEVALUE : %d\n", static_cast<int>(s.min_sample));
    std::printf("TIFFTAG_MAXSAMPLEVALUE : %d\n", static_cast<int>(s.max_sample));
    std::printf("TIFFTAG_XRESOLUTION    : %f\n", static_cast<double>(s.x_resolution));
    std::printf("TIFFTAG_YRESOLUTION    : %f\n", static_cast<double>(s.y_resolution));
    std::printf("TIFFTAG_PAGENUMBER     : %d-%d (%s)\n", static_cast<int>(s.page_number),
                static_cast<int>(s.page_count), "first page is ZERO");
}

// Sample k of the raw image buffer as a double (the true value: signed samples stay signed,
// floats are floats).
double sample_at(const std::vector<unsigned char>& raw, std::size_t k, int bits, int sample_format) {
    switch (bits) {
        case 8:
            return sample_format == 2 ? static_cast<double>(static_cast<std::int8_t>(raw[k]))
                                      : static_cast<double>(raw[k]);
        case 16: {
            std::uint16_t v = 0;
            // libtiff has already brought decoded samples into the machine's byte order, so a
            // plain copy is enough. The bits FFFE give -2 for signed samples and 65534 for
            // unsigned ones.
            std::memcpy(&v, raw.data() + 2 * k, 2);
            return sample_format == 2 ? static_cast<double>(static_cast<std::int16_t>(v)) : static_cast<double>(v);
        }
        // Here the samples have 32 bits, because read_pixels refuses any width other than 8, 16
        // and 32.
        default: {
            std::uint32_t v = 0;
            std::memcpy(&v, raw.data() + 4 * k, 4);
            if (sample_format == 3) {
                float x = 0.0F;
                std::memcpy(&x, &v, 4);
                return static_cast<double>(x);
            }
            return sample_format == 2 ? static_cast<double>(static_cast<std::int32_t>(v)) : static_cast<double>(v);
        }
    }
}

std::uint64_t file_bytes(TIFF* tif) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(TIFFFileName(tif), ec);
    // A size that cannot be found counts as 0, and pixels_fit_file then refuses any image that has
    // pixels.
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// The most bytes one byte of a strip or tile can decode to under the compression: 1 for none,
// the format's best ratio for the common schemes (PackBits 128 bytes from 2, Deflate 1032:1, LZW
// codes of at least 9 bits for at most 4096 bytes), a generous bound for the others.
std::uint64_t best_ratio(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1032;
        // 4096 bytes from a code of 9 bits make 4096 x 8 / 9 = 3640.9 bytes for each stored byte,
        // rounded up.
        case COMPRESSION_LZW: return 3641;
        default: return 65536;
    }
}

// True when the current directory's strips or tiles can hold `decoded` bytes of pixels and one
// tile of `tile` bytes (0 for strips): uncompressed pixels must lie in the file, compressed ones
// come from at most the bytes the strips or tiles have in the file times the best ratio.
bool pixels_fit_file(TIFF* tif, std::uint16_t compression, std::uint64_t decoded, std::uint64_t tile) {
    const std::uint64_t file = file_bytes(tif);
    if (compression == COMPRESSION_NONE) return decoded <= file && tile <= file;
    const bool tiled = TIFFIsTiled(tif) != 0;
    // The array behind this pointer belongs to libtiff and must not be freed here.
    std::uint64_t* counts = nullptr;
    if (TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) == 0 || counts == nullptr) {
        return false;
    }
    const std::uint64_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint64_t stored = 0;
    std::uint64_t largest = 0;
    // Each count is capped at the file size and the loop ends once the sum reaches that size, so
    // absurd counts in the file cannot overflow the sum.
    for (std::uint64_t i = 0; i < n && stored < file; ++i) {
        const std::uint64_t c = std::min(counts[i], file);
        stored += c;
        largest = std::max(largest, c);
    }
    stored = std::min(stored, file);
    // Deflate strips that take 1000 bytes in the file may stand for at most 1,032,000 bytes of
    // pixels; an image that claims more is refused before memory is taken for it.
    const std::uint64_t ratio = best_ratio(compression);
    std::uint64_t bound = 0;
    std::uint64_t tile_bound = 0;
    // A bound too large for 64 bits becomes the largest value and so sets no limit, where a
    // wrapped product would refuse a good image.
    if (__builtin_mul_overflow(stored, ratio, &bound)) bound = std::numeric_limits<std::uint64_t>::max();
    if (__builtin_mul_overflow(largest, ratio, &tile_bound)) tile_bound = std::numeric_limits<std::uint64_t>::max();
    return decoded <= bound && tile <= tile_bound;
}

// Reads the pixels of the current directory into raw (width x length x samples samples of
// bits / 8 bytes, lines in file order). False after the message.
bool read_pixels(TiffState& s, std::int64_t image, std::vector<unsigned char>& raw) {
    TIFF* tif = s.tif;
    const TiffFields& f = s.f;
    const std::uint64_t bytes_per_sample = f.bits / 8U;
    const std::uint64_t line_samples = static_cast<std::uint64_t>(f.width) * f.samples;  // < 2^48
    const std::uint64_t line_bytes = line_samples * bytes_per_sample;                   // < 2^51
    std::uint64_t total = 0;
    // The total must fit a signed 64-bit integer too, because ea_size_ok is given one.
    const bool overflow = __builtin_mul_overflow(line_bytes, static_cast<std::uint64_t>(f.length), &total) ||
                          total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const bool fits_memory = !overflow && ea_size_ok(static_cast<std::int64_t>(total), 1);
    // The pixels (and a tile) must come from what the file holds.
    const std::uint64_t tile_bytes = TIFFIsTiled(tif) != 0 ? static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFTileSize(tif), 0)) : 0;
    const bool fits_file = !overflow && pixels_fit_file(tif, f.compression, total, tile_bytes);
    // An overflowing total is not reported here: it makes fits_memory false, and the branches
    // below refuse it with their own messages.
    if (!overflow && !fits_file) {
        c_tiff_error(fmt("TIFF image %lld needs more data than the file holds", image));
        return false;
    }

    if (TIFFIsTiled(tif) != 0) {
        const tmsize_t tile_size = TIFFTileSize(tif);
        const tmsize_t tile_row = TIFFTileRowSize(tif);
        // The copies below rely on this geometry: a row of tile_width pixels must fit in tile_row,
        // and tile_length such rows in tile_size. Otherwise memcpy would read beyond the end of
        // `tile`.
        if (tile_size <= 0 || tile_row <= 0 || f.tile_width == 0 || f.tile_length == 0 || !ea_size_ok(tile_size, 1) ||
            static_cast<std::uint64_t>(tile_row) < static_cast<std::uint64_t>(f.tile_width) * f.samples * bytes_per_sample ||
            static_cast<std::uint64_t>(tile_size) < static_cast<std::uint64_t>(tile_row) * f.tile_length) {
            c_tiff_error("Can not allocate memory for tiled TIFF image");
            return false;
        }
        if (f.planar != 1) {
            c_tiff_error("Only contiguously packed tiled TIFF images are supported");
            return false;
        }
        if (f.bits != 8 && f.bits != 16 && f.bits != 32) {
            c_tiff_error(fmt("%d bit per sample TIFF images are not supported", f.bits));
            return false;
        }
        if (!fits_memory || !fits_file) {
            c_tiff_error("Can not allocate memory for tiled TIFF image");
            return false;
        }
        std::vector<unsigned char> tile;
        // Catching std::exception covers both bad_alloc and the length_error that a vector throws
        // for a size beyond its maximum.
        try {
            tile.resize(static_cast<std::size_t>(tile_size));
            raw.assign(static_cast<std::size_t>(total), 0);
        } catch (const std::exception&) {
            c_tiff_error("Can not allocate memory for tiled TIFF image");
            return false;
        }
        for (std::uint32_t y = 0; y < f.length; y += f.tile_length) {
            for (std::uint32_t x = 0; x < f.width; x += f.tile_width) {
                // Both signs of failure count, the return value and the flag set by the error
                // handler. The flag works only while the caller holds a ReadHandlerGuard.
                if (TIFFReadTile(tif, tile.data(), x, y, 0, 0) < 0 || library_error) {
                    c_tiff_error(fmt2("Cannot read the tile at line %lld, pixel %lld of the TIFF image",
                                      static_cast<long long>(y), static_cast<long long>(x)) +
                                 fmt(" %lld", image));
                    return false;
                }
                // Tiles at the right and bottom edges reach beyond the image, and just their inner
                // part is copied. In an image 1000 pixels wide with tiles of 256, the tile at x =
                // 768 supplies 232 pixels. The row loop stops at the last line in the same way.
                const std::uint64_t copy =
                    static_cast<std::uint64_t>(std::min(f.tile_width, f.width - x)) * f.samples * bytes_per_sample;
                for (std::uint32_t j = 0; j < f.tile_length && y + j < f.length; ++j) {
                    std::memcpy(raw.data() + static_cast<std::uint64_t>(y + j) * line_bytes +
                                    static_cast<std::uint64_t>(x) * f.samples * bytes_per_sample,
                                tile.data() + static_cast<std::uint64_t>(j) * static_cast<std::uint64_t>(tile_row),
                                copy);
                }
            }
        }
        return true;
    }

    const tmsize_t scan = TIFFScanlineSize(tif);
    if (scan <= 0 || !ea_size_ok(scan, 1)) {
        c_tiff_error("Can not allocate memory for TIFF scanline");
        return false;
    }
    if (f.bits != 8 && f.bits != 16 && f.bits != 32) {
        c_tiff_error("Only 8-, 16- or 32-bit TIFFS are allowed");
        return false;
    }
    if (!fits_memory || !fits_file) {
        c_tiff_error(fmt("Can not allocate memory for %d-bit TIFF image", f.bits));
        return false;
    }
    std::vector<unsigned char> line;
    try {
        line.resize(static_cast<std::size_t>(scan));
        raw.assign(static_cast<std::size_t>(total), 0);
    } catch (const std::exception&) {
        c_tiff_error(fmt("Can not allocate memory for %d-bit TIFF image", f.bits));
        return false;
    }
    // The shorter of libtiff's line and the computed one keeps the copy inside both buffers; bytes
    // of `raw` that it does not reach stay 0.
    const std::uint64_t copy = std::min<std::uint64_t>(static_cast<std::uint64_t>(scan), line_bytes);
    // From the first line to the last, because libtiff cannot jump freely between the lines of a
    // compressed strip.
    for (std::uint32_t r = 0; r < f.length; ++r) {
        if (TIFFReadScanline(tif, line.data(), r, 0) < 0 || library_error) {
            c_tiff_error(fmt2("Cannot read line %lld of TIFF image %lld", static_cast<long long>(r) + 1,
                              static_cast<long long>(image)));
            return false;
        }
        std::memcpy(raw.data() + static_cast<std::uint64_t>(r) * line_bytes, line.data(), copy);
    }
    return true;
}

}  // namespace

namespace tiff_detail {
std::int64_t problem_count() { return reader ? reader->problems : 0; }
bool library_error_seen() { return library_error; }
void reset_library_error() { library_error = false; }

// A NaN becomes 0, then the value is truncated toward zero, clamped and reduced to its low bits;
// any `bits` other than 8 is treated as 16. With 8 bits, 300.0 unsigned gives 255, and -1.7 signed
// becomes -1 and is stored as 255, the byte FF.
std::uint32_t tiff_sample(double value, std::int64_t bits, bool is_signed) {
    double lo = 0.0;
    double hi = 0.0;
    if (bits == 8) {
        lo = is_signed ? -128.0 : 0.0;
        hi = is_signed ? 127.0 : 255.0;
    } else {
        lo = is_signed ? -32768.0 : 0.0;
        hi = is_signed ? 32767.0 : 65535.0;
    }
    double v = std::isnan(value) ? 0.0 : std::trunc(value);
    v = std::clamp(v, lo, hi);
    // The step through a signed integer matters for negative samples: converting a negative double
    // straight to an unsigned type is undefined. The mask then keeps the two's complement bits.
    const auto i = static_cast<std::int32_t>(v);
    const std::uint32_t mask = bits == 8 ? 0xFFU : 0xFFFFU;
    return static_cast<std::uint32_t>(i) & mask;
}

// One line of samples, as tiff_sample gives each, in a loop the compiler vectorises: a NaN is 0,
// the value is clamped to the sample's range (both ends whole numbers, so clamping before the
// truncation toward zero gives what clamping after it gives) and truncated; two-byte samples are
// stored with their bytes exchanged when `swap` is set.
template <typename Sample, bool Swap, typename Value, typename Map>
[[gnu::always_inline]] inline void tiff_samples_as(const Value* in, std::size_t n, double lo, double hi, unsigned char* out,
                                                   Map map) {
    Sample* o = reinterpret_cast<Sample*>(out);
    for (std::size_t i = 0; i < n; ++i) {
        double v = map(in[i]);
        // NaN is the one value unequal to itself. This has to come before the clamps: comparisons
        // with NaN are false, so it would pass through both and reach the integer conversion,
        // which is undefined for it. A build with -ffast-math would be free to drop the test.
        v = v == v ? v : 0.0;
        v = v < lo ? lo : v;
        v = v > hi ? hi : v;
        // After the clamps the value lies between -32768 and 65535, so the conversion to 32 bits
        // cannot overflow.
        const auto s = static_cast<Sample>(static_cast<std::int32_t>(v));
        if constexpr (Swap) {
            o[i] = static_cast<Sample>(__builtin_bswap16(static_cast<std::uint16_t>(s)));
        } else {
            o[i] = s;
        }
    }
}

// Turns the choices of width, sign and byte order made at run time into separate instantiations,
// so that the loop over the samples has no branch on them. One-byte samples have no byte order,
// and `swap` is ignored for them.
template <typename Value, typename Map>
[[gnu::always_inline]] inline void tiff_samples_of(const Value* in, std::size_t n, std::int64_t bits, bool is_signed,
                                                   unsigned char* out, bool swap, Map map) {
    if (bits == 8) {
        if (is_signed) tiff_samples_as<std::int8_t, false>(in, n, -128.0, 127.0, out, map);
        else tiff_samples_as<std::uint8_t, false>(in, n, 0.0, 255.0, out, map);
    } else if (swap) {
        if (is_signed) tiff_samples_as<std::int16_t, true>(in, n, -32768.0, 32767.0, out, map);
        else tiff_samples_as<std::uint16_t, true>(in, n, 0.0, 65535.0, out, map);
    } else {
        if (is_signed) tiff_samples_as<std::int16_t, false>(in, n, -32768.0, 32767.0, out, map);
        else tiff_samples_as<std::uint16_t, false>(in, n, 0.0, 65535.0, out, map);
    }
}

// Built for AVX2 as well (KX_CLONES): the same operations on each value, so the same samples.
KX_CLONES void tiff_samples(const double* in, std::size_t n, std::int64_t bits, bool is_signed, unsigned char* out,
                            bool swap) {
    tiff_samples_of(in, n, bits, is_signed, out, swap, [](double v) { return v; });
}

// The map's operations in its order, in double precision, as a scaling of the widened values
// held in doubles performs them (no fused multiply-add in either build).
KX_CLONES void tiff_samples(const float* in, std::size_t n, const LinearDensityMap& map, std::int64_t bits,
                            bool is_signed, unsigned char* out, bool swap) {
    // Local copies, because a store through a byte pointer may alias the map, and the compiler
    // would then have to load its members again for each sample.
    const double minimum = map.minimum;
    const double span = map.span;
    const double delta = map.delta;
    const double lowest = map.lowest;
    // With minimum 10, span 20, delta 255 and lowest 0, a density of 20 gives 10 / 20 * 255 =
    // 127.5, stored as 127. Another order of the operations could round differently and change a
    // sample near a whole number.
    tiff_samples_of(in, n, bits, is_signed, out, swap,
                    [=](float f) { return (static_cast<double>(f) - minimum) / span * delta + lowest; });
}
}  // namespace tiff_detail

// ---- Library level ----------------------------------------------------------------------------

void c_tiff_available_(int& flag) { flag = 1; }

// Prints and nothing more: the caller sets its own status. The precision in the format limits the
// output to the view's length, as a string_view need not end in a zero. The flushes keep the
// message in order with output from other sources.
void c_tiff_error(std::string_view text) {
    std::fflush(stdout);
    std::printf("\n **ERROR: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

void c_tiff_read_error_handler(const char* module, const char* format, va_list args) {
    char message[1024];
    std::vsnprintf(message, sizeof message, format != nullptr ? format : "", args);
    // The 14 characters compared are the whole name, so longer module names with this beginning
    // match as well. DumpModeDecode is libtiff's decoder for uncompressed data.
    if (module != nullptr && std::strncmp(module, "DumpModeDecode", 14) == 0) {
        if (reader) {
            ++reader->problems;
            // The first problem is printed and further ones are just counted, so a damaged file
            // does not flood the output. The flag is raised either way, and the read under way
            // fails.
            if (reader->problems > 1) {
                library_error = true;
                return;
            }
        }
        std::printf("\n **WARNING: Problems while reading TIFF data:\n");
        std::printf("%s: %s.\n", module, message);
        library_error = true;
        return;
    }
    if (module != nullptr) std::printf("%s: ", module);
    std::printf("%s.\n", message);
    library_error = true;
}

void c_open_tiff_file_(const std::int64_t& direction, std::string_view file, std::int64_t& ierr) {
    ierr = 0;
    // 0 stands for reading and 1 for writing; any other value changes nothing and returns status
    // 0.
    if (direction != 0 && direction != 1) return;
    const bool read = direction == 0;
    if ((read && TIFFread) || (!read && TIFFwrite)) {
        c_tiff_error(read ? "A TIFF input file is open already" : "A TIFF output file is open already");
        ierr = 1;
        return;
    }
    // Built in a local pointer and moved to `reader` or `writer` after the file has opened, so a
    // failed open leaves no state behind.
    auto state = std::make_unique<TiffState>();
    // For a file being created, libtiff takes the b in "wb" as a request for big-endian byte
    // order. On a little-endian machine TIFFIsByteSwapped is then true, and write_tiff_image
    // exchanges the bytes of 16-bit samples.
    state->tif = quiet_open(file, read ? "rb" : "wb");
    if (state->tif == nullptr) {
        std::fflush(stdout);
        std::fprintf(stderr, "\n **ERROR: Cannot open %.*s\n", static_cast<int>(file.size()), file.data());
        std::fflush(stderr);
        ierr = 1;
        return;
    }
    if (read) {
        reader = std::move(state);
        TIFFread = true;
    } else {
        writer = std::move(state);
        TIFFwrite = true;
    }
}

// The status stays 1 until the last statement, so each early return is a refusal, and some results
// may already be set by then. head_read is cleared at the start, which makes c_read_tiff_data_
// refuse to work after a failed header. On success the first image's directory is current and its
// fields are in the state, as the reference for the images that follow.
void c_read_tiff_head_(std::int64_t& width, std::int64_t& length, std::int64_t& type_code,
                       TiffTvipsArea& tvips, std::int64_t& is_signed, std::int64_t& pages,
                       std::int64_t& ierr) {
    ierr = 1;
    if (!TIFFread || !reader) {
        c_tiff_error("No TIFF input file is open");
        return;
    }
    TiffState& s = *reader;
    TIFF* tif = s.tif;
    s.head_read = false;

    // The images of the file: every directory that is not a reduced-resolution copy.
    s.image_dirs.clear();
    {
        ReadHandlerGuard guard;
        const tdir_t ndirs = TIFFNumberOfDirectories(tif);
        bool complete = !library_error;
        for (tdir_t d = 0; d < ndirs && complete; ++d) {
            if (TIFFSetDirectory(tif, d) == 0) {
                complete = false;
                break;
            }
            // Without the tag the value stays 0 and the directory counts as an image. If directory
            // 1 of three is a reduced copy, image_dirs holds 0 and 2, and image 2 is found in
            // directory 2.
            std::uint32_t subfile = 0;
            TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
            if ((subfile & FILETYPE_REDUCEDIMAGE) == 0) s.image_dirs.push_back(d);
        }
        // A chain of directories that breaks off (a file cut short) would lose the images behind
        // the break without a word.
        if (!complete || library_error) {
            c_tiff_error("The TIFF file is damaged or cut short: not all of its images can be read");
            return;
        }
        // The loop leaves the last directory current, while the fields read below come from
        // whichever is current, so the first image has to be selected again.
        if (s.image_dirs.empty() || TIFFSetDirectory(tif, s.image_dirs.front()) == 0) {
            c_tiff_error("The TIFF file holds no image");
            return;
        }
    }

    // TVIPS camera block.
    std::int64_t tv_count = 0;
    std::int64_t tv_offset = 0;
    tvips_tag(tif, tv_count, tv_offset);
    s.tvips_count = tv_count;
    if (tv_count >= 1) {
        // A count above 1 is only warned about; the block is read in the same way.
        if (tv_count > 1) {
            std::printf("\n\n **WARNING: unsupported Tietz TVIPS TIFF file version\n\n");
        }
        std::int64_t terr = 0;
        // c_read_tvips opens the file by name and reads past libtiff, which therefore does not
        // adjust the byte order; the file's own order is passed along for that.
        c_read_tvips(TIFFFileName(tif), tv_offset, TIFFIsBigEndian(tif) != 0, tvips.comment, tvips.values, terr);
        if (terr != 0) {
            c_tiff_error("The TVIPS camera block lies outside the TIFF file");
            return;
        }
        tvips.count = static_cast<std::int32_t>(std::min<std::int64_t>(tv_count, std::numeric_limits<std::int32_t>::max()));
    } else {
        tvips.count = 0;
    }

    std::uint32_t w = 0;
    std::uint32_t l = 0;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 0 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l) == 0) {
        c_tiff_error("The image violates the specification by not having a necessary field");
        return;
    }
    if (w == 0 || l == 0) {
        c_tiff_error("The TIFF image has no pixels");
        return;
    }
    read_fields(tif, s.f);
    s.page_number = 0;
    s.page_count = 1;
    // The tag holds two values, the page and the number of pages. Without it the values set above
    // stand: page 0 of 1.
    const bool has_page_tag = TIFFGetField(tif, TIFFTAG_PAGENUMBER, &s.page_number, &s.page_count) != 0;
    std::uint64_t* offsets = nullptr;
    // libtiff hands out a pointer to its own array of offsets, of which just the first entry is
    // kept.
    s.first_strip_offset = TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) != 0 && offsets != nullptr ? offsets[0] : 0;
    std::uint64_t* counts = nullptr;
    s.first_strip_bytes = TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) != 0 && counts != nullptr ? counts[0] : 0;
    s.rows_per_strip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &s.rows_per_strip);
    s.min_sample = 0;
    s.max_sample = 0;
    TIFFGetField(tif, TIFFTAG_MINSAMPLEVALUE, &s.min_sample);
    TIFFGetField(tif, TIFFTAG_MAXSAMPLEVALUE, &s.max_sample);
    s.x_resolution = 0.0F;
    s.y_resolution = 0.0F;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &s.x_resolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &s.y_resolution);
    s.resolution_unit = 0;
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &s.resolution_unit);
    char* software = nullptr;
    s.software = TIFFGetField(tif, TIFFTAG_SOFTWARE, &software) != 0 && software != nullptr ? software
                                                                                          : "** not specified **";
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    s.colour_map_present = static_cast<std::int16_t>(TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue));

    s.is_signed = s.f.sample_format == 2;
    if (s.f.compression == 7) {
        c_tiff_error("JPEG compression support is not configured");
        return;
    }
    width = w;
    length = l;
    is_signed = s.is_signed ? 1 : 0;
    // Every directory that is not a reduced-resolution copy is an image; a PageNumber tag that
    // says otherwise is only noted.
    pages = static_cast<std::int64_t>(s.image_dirs.size());
    if (has_page_tag && s.page_count > 0 && s.page_count != pages) {
        std::printf("\n **WARNING: The PageNumber tag gives %d pages, the TIFF file holds %lld images\n",
                    static_cast<int>(s.page_count), static_cast<long long>(pages));
    }
    type_code = type_code_of(s.f);
    // The status is still 1 here, and a type_code of 0 tells the caller that the sample type was
    // the reason.
    if (type_code == 0) {
        dump_fields(s);
        return;
    }
    // The pixels come from what the file holds: sizes that say otherwise are not taken (they
    // size the conversion's buffers).
    {
        std::uint64_t bytes = 0;
        const std::uint64_t pixel_bytes = static_cast<std::uint64_t>(s.f.samples) * (s.f.bits / 8U);
        ReadHandlerGuard guard;
        const std::uint64_t tile_bytes =
            TIFFIsTiled(tif) != 0 ? static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFTileSize(tif), 0)) : 0;
        // The product of two 32-bit sizes always fits 64 bits; the one with pixel_bytes may not,
        // hence the checked multiplication. An uncompressed RGB image of 1000 x 1000 pixels with 8
        // bits needs a file of at least 3,000,000 bytes.
        if (__builtin_mul_overflow(static_cast<std::uint64_t>(w) * l, pixel_bytes, &bytes) ||
            !pixels_fit_file(tif, s.f.compression, bytes, tile_bytes)) {
            c_tiff_error("The TIFF image sizes do not fit the file size");
            return;
        }
    }
    s.finished = false;
    s.buffered = false;
    s.head_read = true;
    ierr = 0;
}

// The whole block must lie in the file before it is read, and `comment` and `values` are not
// touched on a failure.
void c_read_tvips(std::string_view file, const std::int64_t& offset, const bool& big_endian,
                  std::array<char, kTvipsCommentChars>& comment,
                  std::array<std::int32_t, kTvipsValues>& values, std::int64_t& ierr) {
    ierr = 1;
    // The layout is 4 bytes that are skipped, then the comment, then the 32-bit values one after
    // another.
    constexpr std::int64_t kBlock = 4 + kTvipsCommentChars + 4 * kTvipsValues;
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::string(file), ec);
    // The offset is compared with the size first; otherwise the unsigned subtraction below would
    // wrap to a huge number and pass.
    if (ec || offset < 0 || static_cast<std::uint64_t>(offset) > size ||
        size - static_cast<std::uint64_t>(offset) < static_cast<std::uint64_t>(kBlock)) {
        return;
    }
    std::ifstream in(std::string(file), std::ios::binary);
    if (!in) return;
    std::array<unsigned char, kBlock> block{};
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(block.data()), kBlock);
    if (!in) return;
    std::memcpy(comment.data(), block.data() + 4, kTvipsCommentChars);
    for (std::int64_t i = 0; i < kTvipsValues; ++i) {
        const unsigned char* p = block.data() + 4 + kTvipsCommentChars + 4 * i;
        // Put together byte by byte, so the result does not depend on the machine: 00 00 01 02 in
        // a big-endian file and 02 01 00 00 in a little-endian one both give 258.
        const std::uint32_t v = big_endian ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                                 (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]}
                                           : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
                                                 (std::uint32_t{p[1]} << 8) | std::uint32_t{p[0]};
        values[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v);
    }
    ierr = 0;
}

void c_read_tiff_data_(std::span<double> densities, const std::int64_t& image, const std::int64_t& rgb_mode,
                       std::array<double, 3>& weights, std::int64_t& ierr) {
    ierr = 1;
    // Three zero weights ask for the defaults, which are written back to the caller's array, even
    // if the call is refused afterwards. The defaults add up to 1, so an RGB pixel with three
    // equal samples keeps its value.
    if (weights[0] == 0.0 && weights[1] == 0.0 && weights[2] == 0.0) {
        for (std::size_t i = 0; i < 3; ++i) weights[i] = kDefaultWeights[i];
    }
    if (!TIFFread || !reader || !reader->head_read) {
        c_tiff_error("No TIFF input header has been read");
        return;
    }
    TiffState& s = *reader;
    TIFF* tif = s.tif;
    const std::int64_t pages = static_cast<std::int64_t>(s.image_dirs.size());
    if (rgb_mode < 0 || rgb_mode > 3) {
        c_tiff_error(fmt("Unknown RGB mode %lld for a TIFF image", rgb_mode));
        return;
    }
    // The image number matters just for files with several images; with a single one, any number
    // gives that image.
    if (pages > 1 && (image < 1 || image > pages)) {
        c_tiff_error(fmt2("The TIFF file holds no image %lld (images: %lld)", image, pages));
        return;
    }
    // A copy, because read_fields is about to overwrite s.f. On a mismatch it is put back, so that
    // the next call again compares with the sizes announced by the header.
    const TiffFields first = s.f;
    const tdir_t dir = s.image_dirs[static_cast<std::size_t>(pages > 1 ? image - 1 : 0)];

    ReadHandlerGuard guard;
    if (TIFFCurrentDirectory(tif) != dir && TIFFSetDirectory(tif, dir) == 0) {
        c_tiff_error(fmt("Cannot find image %lld in the TIFF file", image));
        return;
    }
    read_fields(tif, s.f);
    const TiffFields& f = s.f;
    // The caller's buffer and type code were chosen from the first image, so a later one must
    // agree with it. Sample formats 0 and 1 count as equal, since a missing tag means unsigned
    // integers.
    if (f.width != first.width || f.length != first.length || f.bits != first.bits ||
        f.samples != first.samples || f.photometric != first.photometric ||
        (f.sample_format == 0 ? 1 : f.sample_format) != (first.sample_format == 0 ? 1 : first.sample_format)) {
        c_tiff_error(fmt("Image %lld of the TIFF file differs in size or sample type from the first image", image));
        s.f = first;
        return;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(f.width) * f.length;
    // Has to come before the loops below, which write `pixels` values without a further check.
    if (densities.size() < pixels) {
        c_tiff_error("The density buffer is too small for the TIFF image");
        return;
    }
    if (f.samples >= 3 && f.photometric == 2 && f.planar == 2) {
        c_tiff_error("Non-contiguously packed tiled TIFF images are not supported");
        return;
    }
    std::vector<unsigned char> raw;
    if (!read_pixels(s, image, raw)) return;
    s.buffered = true;
    if (pages > 1 && image >= pages) s.finished = true;

    const int bits = f.bits;
    const int sf = f.sample_format == 0 ? 1 : f.sample_format;
    if (f.samples == 1) {
        // Photometric 0 means that zero is white, so integer samples are turned round to make
        // larger values brighter; floats stay as they are.
        const bool invert = f.photometric == 0 && sf != 3;
        // Unsigned 8-bit samples use 255 - v, which exchanges 0 and 255. Signed ones use -1 - v,
        // which exchanges -128 and 127, so the result stays in the range of the type.
        const double top = sf == 2 ? -1.0 : std::ldexp(1.0, bits) - 1.0;
        for (std::uint64_t i = 0; i < pixels; ++i) {
            const double v = sample_at(raw, i, bits, sf);
            densities[i] = invert ? top - v : v;
        }
    } else if (f.samples >= 3 && f.photometric == 2 && (bits == 8 || bits == 16)) {
        const std::uint64_t spp = f.samples;
        for (std::uint64_t i = 0; i < pixels; ++i) {
            // Samples behind the third, such as an alpha channel, are stepped over: with 4 samples
            // per pixel, pixel 10 starts at sample 40.
            const std::uint64_t k = i * spp;
            if (rgb_mode == 0) {
                // Red 200, green 100 and blue 50 give 59.8 + 58.7 + 5.7 = 124.2 with the default
                // weights. The grouping fixes the rounding, so regrouping the sum may change the
                // last bits of a density.
                densities[i] = weights[2] * sample_at(raw, k + 2, bits, sf) +
                               (weights[0] * sample_at(raw, k, bits, sf) + weights[1] * sample_at(raw, k + 1, bits, sf));
            } else {
                // Modes 1, 2 and 3 pick one sample of the pixel: mode 2 takes the second, 100 in a
                // pixel of 200, 100 and 50.
                densities[i] = sample_at(raw, k + static_cast<std::uint64_t>(rgb_mode - 1), bits, sf);
            }
        }
    } else if (f.samples >= 3) {
        c_tiff_error("Unknown TIFF Photometric");
        return;
    } else {
        c_tiff_error("Only 1 or 3 samples per pixel are allowed");
        return;
    }
    s.buffered = false;
    ierr = 0;
}

void c_write_tiff_head_(const std::int64_t& width, const std::int64_t& length, const std::int64_t& bits,
                        const std::int64_t& is_signed, std::int64_t& ierr) {
    ierr = 1;
    if (!TIFFwrite || !writer) {
        c_tiff_error("Cannot initialize TIFF output file");
        return;
    }
    // TIFF keeps both sizes in 32-bit fields; a larger value would be cut by the casts below.
    if (width < 1 || length < 1 || width > std::numeric_limits<std::uint32_t>::max() ||
        length > std::numeric_limits<std::uint32_t>::max()) {
        c_tiff_error("Wrong image sizes for the TIFF output file");
        return;
    }
    TiffState& s = *writer;
    s.f.width = static_cast<std::uint32_t>(width);
    s.f.length = static_cast<std::uint32_t>(length);
    // The width is judged later, in write_tiff_image, which takes 8 or 16. The clamp keeps wrong
    // values wrong until then: a plain cast would turn 65544 into 8 and let it pass.
    s.f.bits = static_cast<std::uint16_t>(std::clamp<std::int64_t>(bits, 0, 65535));
    s.is_signed = is_signed != 0;
    TIFF* tif = s.tif;
    s.rows_per_strip = TIFFDefaultStripSize(tif, s.f.width);
    // These tags belong to the first directory; write_tiff_image sets them again for each further
    // image. TIFFSetField returns 0 on a failure, and the chain stops at the first one.
    if (TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.f.width) == 0 ||
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.f.length) == 0 ||
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rows_per_strip) == 0 ||
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 0 ||
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.is_signed ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT) == 0 ||
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 0) {
        c_tiff_error("Cannot initialize TIFF output file");
        return;
    }
    ierr = 0;
}

namespace {
// One image written to the open output: its directory, then its strips. `values` is the number of
// densities the caller holds; fill(row, line, bits, is_signed, swap) stores the samples of one row
// (spp samples a pixel) in the file's byte order (`swap`: the other one than the host's).
template <typename Fill>
void write_tiff_image(std::size_t values, std::uint16_t spp, Fill&& fill, std::int64_t& ierr) {
    ierr = 1;
    if (!TIFFwrite || !writer || writer->f.width == 0) {
        c_tiff_error("Cannot initialize TIFF output file");
        return;
    }
    TiffState& s = *writer;
    TIFF* tif = s.tif;
    const int bits = s.f.bits;
    if (bits != 8 && bits != 16) {
        c_tiff_error("Either 8- or 16-bit images are allowed");
        return;
    }
    const std::uint64_t width = s.f.width;
    const std::uint64_t length = s.f.length;
    const std::uint64_t plane = width * length;
    if (values < plane * spp) {
        c_tiff_error("The density buffer is too small for the TIFF output image");
        return;
    }
    // Every image after the first starts a directory of its own.
    if (s.images_written > 0) {
        // Writes out the directory of the image before and begins an empty one, so all tags have
        // to be set again. The directory of the last image is written when the file is closed.
        if (TIFFWriteDirectory(tif) == 0) {
            c_tiff_error("Error writing to TIFF output file");
            return;
        }
        if (TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.f.width) == 0 ||
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.f.length) == 0 ||
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rows_per_strip) == 0 ||
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 0 ||
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.is_signed ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT) == 0 ||
            TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 0) {
            c_tiff_error("Cannot initialize TIFF output file");
            return;
        }
        s.finished = false;
    }
    // Set once for each directory and before its first strip, because libtiff refuses to change
    // such tags after pixel data has been written.
    if (!s.finished) {
        if (TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bits)) == 0 ||
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp) == 0 ||
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 0 ||
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) == 0) {
            c_tiff_error("Cannot initialize TIFF output file");
            return;
        }
        s.finished = true;
    }
    // The strips are written raw: their samples are converted here, in the file's byte order, a
    // run of about 1 MiB of lines at a time, each run appended to its strip in one write from a
    // buffer whose place in its page is that of the run in the file (the kernel copies such runs
    // into the page cache fastest).
    const std::uint64_t bytes = static_cast<std::uint64_t>(bits / 8);
    const std::uint64_t line_bytes = width * spp * bytes;
    // Raw strips bypass libtiff's byte swapping, so the samples must already be in the file's
    // order. Single bytes need no exchange.
    const bool swap = bytes == 2 && TIFFIsByteSwapped(tif) != 0;
    const std::uint64_t rows_per_strip = std::clamp<std::uint64_t>(s.rows_per_strip, 1, length);
    // A 16-bit grey line of 4096 pixels takes 8192 bytes, so a run has up to 128 lines, or fewer
    // if the strip is shorter. Lines longer than 1 MiB give a quotient of 0, which the clamp
    // raises to one line.
    const std::uint64_t run_lines = std::clamp<std::uint64_t>(kRunBytes / line_bytes, 1, rows_per_strip);
    // The extra page makes room for the shift of up to 4095 bytes with which a run may begin in
    // the buffer.
    if (!s.staging.reserve(static_cast<std::size_t>(run_lines * line_bytes + PageBytes::kAlignment))) {
        c_tiff_error("Can not allocate memory for TIFF scanline");
        return;
    }
    const int fd = TIFFFileno(tif);
    struct stat end_of_file {};
    // This position serves the buffer alignment and the write-back hints alone; libtiff decides
    // for itself where the data goes. If fstat fails, starting from 0 costs speed but does not
    // change the file.
    std::uint64_t offset = ::fstat(fd, &end_of_file) == 0 ? static_cast<std::uint64_t>(end_of_file.st_size) : 0;
    for (std::uint64_t first = 0; first < length; first += rows_per_strip) {
        // The last strip may be shorter: 100 lines with 32 per strip give strips of 32, 32, 32 and
        // 4 lines.
        const std::uint64_t rows = std::min(rows_per_strip, length - first);
        const auto strip = static_cast<std::uint32_t>(first / rows_per_strip);
        for (std::uint64_t r0 = first; r0 < first + rows; r0 += run_lines) {
            const std::uint64_t n = std::min(run_lines, first + rows - r0);
            // At file offset 10000 the run begins 10000 - 2 x 4096 = 1808 bytes into the
            // page-aligned buffer.
            unsigned char* const run = s.staging.data + offset % PageBytes::kAlignment;
            for (std::uint64_t r = r0; r < r0 + n; ++r) {
                fill(r, run + (r - r0) * line_bytes, bits, s.is_signed, swap);
            }
            const auto run_bytes = static_cast<tmsize_t>(n * line_bytes);
            // Each call adds to the end of the strip, so the runs have to be written in the order
            // of their lines.
            if (TIFFWriteRawStrip(tif, strip, run, run_bytes) != run_bytes) {
                c_tiff_error("Error writing to TIFF output file");
                return;
            }
            offset += static_cast<std::uint64_t>(run_bytes);
            s.write_behind(fd, offset);
        }
    }
    // Counted after the last strip, so an image that failed halfway does not make the next call
    // start a new directory.
    ++s.images_written;
    ierr = 0;
}

}  // namespace

void c_write_tiff_data_(std::span<const double> densities, const std::int64_t& rgb_mode, std::int64_t& ierr) {
    // Any positive mode writes three samples per pixel and needs three planes of densities;
    // otherwise the image is grey.
    const std::uint16_t spp = rgb_mode > 0 ? 3 : 1;
    // Without an open output both sizes become 0; write_tiff_image then refuses before it calls
    // `fill`.
    const std::uint64_t width = TIFFwrite && writer ? writer->f.width : 0;
    const std::uint64_t plane = TIFFwrite && writer ? width * writer->f.length : 0;
    const auto fill = [&](std::uint64_t r, unsigned char* line, int bits, bool is_signed, bool swap) {
        if (spp == 1) {
            tiff_detail::tiff_samples(densities.data() + r * width, width, bits, is_signed, line, swap);
            return;
        }
        const std::uint64_t bytes = static_cast<std::uint64_t>(bits / 8);
        for (std::uint64_t i = 0; i < width; ++i) {
            for (std::uint64_t c = 0; c < spp; ++c) {
                const double v = densities[c * plane + r * width + i];
                const std::uint32_t stored = tiff_detail::tiff_sample(v, bits, is_signed);
                const std::uint64_t k = (i * spp + c) * bytes;
                if (bits == 8) {
                    line[k] = static_cast<unsigned char>(stored);
                } else {
                    auto v16 = static_cast<std::uint16_t>(stored);
                    if (swap) v16 = __builtin_bswap16(v16);
                    std::memcpy(line + k, &v16, 2);
                }
            }
        }
    };
    write_tiff_image(densities.size(), spp, fill, ierr);
}

// Scales and converts the floats a line at a time straight into the output buffer, without an
// array of doubles in between. The image is written with one sample per pixel.
void c_write_tiff_data_(std::span<const float> densities, const LinearDensityMap& map, std::int64_t& ierr) {
    const std::uint64_t width = TIFFwrite && writer ? writer->f.width : 0;
    const auto fill = [&](std::uint64_t r, unsigned char* line, int bits, bool is_signed, bool swap) {
        tiff_detail::tiff_samples(densities.data() + r * width, width, map, bits, is_signed, line, swap);
    };
    write_tiff_image(densities.size(), 1, fill, ierr);
}

void c_close_tiff_file_(const std::int64_t& direction, std::int64_t& ierr) {
    ierr = 0;
    if (direction == 0 && TIFFread && reader) {
        TIFFClose(reader->tif);
        TIFFread = false;
        // Copied out first, because the state that holds the count is gone after the reset.
        const std::int32_t problems = reader->problems;
        reader.reset();
        if (problems > 0) {
            std::printf("\n **WARNING: %d problems while reading TIFF data\n", static_cast<int>(problems));
            std::printf("            Check your results carefully");
            std::fflush(stdout);
        }
    } else if (direction == 1 && TIFFwrite && writer) {
        // The file is on disk before it is closed, as every file of the large-file layer is (a
        // file that cannot be synchronised, such as a device, is no failure).
        const int flushed = TIFFFlush(writer->tif);
        // The flush hands libtiff's pending data and directory to the system, so that fsync covers
        // them. Both must come before TIFFClose, after which the descriptor is no longer valid.
        // errno is looked at only if fsync has failed, directly behind the call.
        const bool synced = flushed != 0 && (::fsync(TIFFFileno(writer->tif)) == 0 || errno == EINVAL ||
                                             errno == EROFS || errno == ENOTSUP);
        TIFFClose(writer->tif);
        TIFFwrite = false;
        writer.reset();
        // Reported after the file has been closed and the state dropped, so an error does not
        // leave the output open.
        if (!synced) {
            c_tiff_error("Error writing to TIFF output file");
            ierr = 1;
        }
    }
}

// Ends both files without a message, a status or a wait for the disk. It may be called with
// nothing open, and more than once.
void c_abandon_tiff_files_() {
    if (TIFFread && reader) TIFFClose(reader->tif);
    TIFFread = false;
    reader.reset();
    if (TIFFwrite && writer) TIFFClose(writer->tif);
    TIFFwrite = false;
    writer.reset();
}

// ---- Caller level -----------------------------------------------------------------------------

namespace {
// Makes sure that a failure is positive for the caller: 0 stays 0, 5 stays 5 and -3 becomes 1.
void map_status(std::int64_t status, std::int64_t& ierr) { ierr = status == 0 ? 0 : (status > 0 ? status : 1); }
}  // namespace

void tiff_available(bool& flag) {
    int available = 0;
    c_tiff_available_(available);
    flag = available != 0;
}

void open_tiff_file(const std::int64_t& direction, const std::string& file, std::int64_t& ierr) {
    std::int64_t status = 0;
    // Passes on the first len_ch(file) characters. The view points into `file`, which outlives the
    // call, and c_open_tiff_file_ makes its own copy for libtiff.
    c_open_tiff_file_(direction, std::string_view(file).substr(0, static_cast<std::size_t>(len_ch(file))), status);
    map_status(status, ierr);
}

void read_tiff_head(std::int64_t& lines, std::int64_t& pixels, std::int64_t& type_code, TiffTvipsArea& tvips,
                    std::int64_t& is_signed, std::int64_t& pages, std::int64_t& ierr) {
    std::int64_t status = 0;
    // The order changes here: this level names lines before pixels per line, the c_ function width
    // before length. Both are 64-bit integers, so the compiler would not notice a mix-up that
    // transposes the image.
    c_read_tiff_head_(pixels, lines, type_code, tvips, is_signed, pages, status);
    map_status(status, ierr);
}

void read_tiff_data(std::span<double> densities, const std::int64_t& image, const std::int64_t& rgb_mode,
                    std::array<double, 3>& weights, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_read_tiff_data_(densities, image, rgb_mode, weights, status);
    map_status(status, ierr);
}

void write_tiff_head(const std::int64_t& lines, const std::int64_t& pixels, const std::int64_t& bits,
                     const std::int64_t& is_signed, std::int64_t& ierr) {
    std::int64_t status = 0;
    // Lines and pixels change places here too, as in read_tiff_head.
    c_write_tiff_head_(pixels, lines, bits, is_signed, status);
    map_status(status, ierr);
}

void write_tiff_data(std::span<const double> densities, const std::int64_t& rgb_mode, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_write_tiff_data_(densities, rgb_mode, status);
    map_status(status, ierr);
}

void write_tiff_data(std::span<const float> densities, const LinearDensityMap& map, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_write_tiff_data_(densities, map, status);
    map_status(status, ierr);
}

void close_tiff_file(const std::int64_t& direction, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_close_tiff_file_(direction, status);
    map_status(status, ierr);
}

}  // namespace kx
