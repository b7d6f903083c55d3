#include "viewers/foreign_pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <new>
#include <memory>

#include <jpeglib.h>
#include <tiffio.h>

#include "shell/file_door.h"
#include "shell/header_access.h"

namespace {

// Reads exactly n bytes at the offset.
bool readAt(int fd, long long offset, void* out, std::size_t n) {
    return offset >= 0 && ::pread(fd, out, n, offset) == static_cast<ssize_t>(n);
}

}  // namespace

namespace {

// Whether the numbers of an MRC header are in the other byte order: from the machine stamp at 212
// where the file has one ("DD" or "DA" little-endian, 0x11 0x11 big-endian), else from the mode
// word at 12, which is a small number in the file's own order.
bool otherByteOrder(int fd) {
    unsigned char stamp[2] = {};
    if (readAt(fd, 212, stamp, 2)) {
        if (stamp[0] == 0x44 && (stamp[1] == 0x44 || stamp[1] == 0x41)) return false;
        if (stamp[0] == 0x11 && stamp[1] == 0x11) return true;
    }
    std::uint32_t mode = 0;
    if (!readAt(fd, 12, &mode, 4)) return false;
    return mode > 16 && reverseBytes32(mode) <= 16;
}

// Whether the file carries the extended header of an FEI microscope: the byte count NSYMBT at 92,
// taken unsigned and within the file, with the extended-header type at 104 "FEI1" or "FEI2", or
// with no type and the 128 KiB of per-image records of the older FEI files.
bool feiExtendedHeader(int fd, long long size) {
    std::uint32_t symmetryBytes = 0;
    char type[4] = {};
    if (!readAt(fd, 92, &symmetryBytes, 4) || !readAt(fd, 104, type, 4)) return false;
    if (otherByteOrder(fd)) symmetryBytes = reverseBytes32(symmetryBytes);
    if (symmetryBytes == 0 || 1024 + static_cast<long long>(symmetryBytes) > size) return false;
    if (std::memcmp(type, "FEI1", 4) == 0 || std::memcmp(type, "FEI2", 4) == 0) return true;
    const bool untyped = std::all_of(type, type + 4, [](char c) { return c == 0 || c == ' '; });
    return untyped && symmetryBytes == 131072;
}

}  // namespace

GetMRCInfo::GetMRCInfo(const char* path) {
    if (path == nullptr) return;
    const InputFile movie(path);
    if (!movie.isOpen()) return;
    const int fd = movie.descriptor();
    const long long size = movie.size();
    char text[12] = {};
    [&] {
        if (!readAt(fd, 0, text, 4)) return;
        if (std::memcmp(text, "IMOD", 4) == 0) {
            if (!readAt(fd, size - 4, text, 4)) return;
            if (std::memcmp(text, "IEOF", 4) == 0) return;  // a container of another program
        }
        if (!readAt(fd, 224, text, 11)) return;
        if (std::memcmp(text, "Fei Company", 11) == 0) {
            kind = "FEI_EPU\n";
            return;
        }
        if (feiExtendedHeader(fd, size)) {
            kind = "FEI_EPU\n";
            return;
        }
        if (!readAt(fd, 152, text, 4)) return;
        if (std::memcmp(text, "IMOD", 4) == 0) {
            kind = "IMOD_MRC\n";
            return;
        }
        if (!readAt(fd, 208, text, 4)) return;
        kind = std::memcmp(text, "MAP ", 4) == 0 ? "MRC_2000\n" : "OLD_MRC\n";
    }();
}

GetMRCInfo::~GetMRCInfo() = default;

namespace {

enum class MrcOrder { Host, Little, Big, Vax };

// The byte order of the 2000 layout's machine stamp at 212: 17 and a second byte of 17 to 32
// big-endian, 68 and 65 to 80 little-endian, 68 and 33 to 48 VAX; anything else says nothing.
MrcOrder stamp2000(const unsigned char* s) {
    const int band = (static_cast<int>(s[1]) - 1) / 16;
    if (s[0] == 17 && band == 1) return MrcOrder::Big;
    if (s[0] == 68 && band == 4) return MrcOrder::Little;
    if (s[0] == 68 && band == 2) return MrcOrder::Vax;
    return MrcOrder::Host;
}

// The old layout's stamp at 204; without one, an axis word at 64 of 0 to 3 in the host's order
// means the host's order, anything else big-endian.
MrcOrder stampOld(const unsigned char* s, std::int32_t hostWord64) {
    if (s[0] == 16 && s[1] == 16) return MrcOrder::Big;
    if (s[0] == 32 && s[1] == 64) return MrcOrder::Vax;
    if (s[0] == 64 && s[1] == 64) return MrcOrder::Little;
    return hostWord64 >= 0 && hostWord64 <= 3 ? MrcOrder::Host : MrcOrder::Big;
}

std::uint32_t orderedWord(const unsigned char* b, MrcOrder order) {
    std::uint32_t w = 0;
    switch (order) {
        case MrcOrder::Host: std::memcpy(&w, b, 4); return w;
        case MrcOrder::Big: return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
        case MrcOrder::Little:
        case MrcOrder::Vax: return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
    }
    return w;
}

std::int64_t mrcInt(const unsigned char* b, MrcOrder order) {
    return static_cast<std::int32_t>(orderedWord(b, order));
}

double mrcReal(const unsigned char* b, MrcOrder order) {
    if (order == MrcOrder::Vax) {
        // F-floating: two little-endian half words, the first with the sign, the exponent (bias
        // 128) and the fraction's top bits of a mantissa 0.1f.
        const std::uint32_t high = std::uint32_t{b[1]} << 8 | b[0], low = std::uint32_t{b[3]} << 8 | b[2];
        const std::uint32_t bits = high << 16 | low;
        const int exponent = static_cast<int>((bits >> 23) & 0xff);
        if (exponent == 0) return 0.0;
        const double mantissa = static_cast<double>(0x800000u | (bits & 0x7fffffu)) / 16777216.0;
        const double v = std::ldexp(mantissa, exponent - 128);
        return (bits & 0x80000000u) != 0 ? -v : v;
    }
    const std::uint32_t w = orderedWord(b, order);
    float f = 0.0F;
    std::memcpy(&f, &w, 4);
    return f;
}

}  // namespace

bool mrcHeaderPixelSize(const char* path, bool oldLayoutFirst, double& size) {
    size = 0.0;
    if (path == nullptr) return false;
    InputFile file(path);
    unsigned char head[1024] = {};
    if (!file.isOpen() || file.size() < 1024 || !file.readAt(head, sizeof head, 0)) return false;
    std::int32_t hostWord64 = 0;
    std::memcpy(&hostWord64, head + 64, 4);
    bool found = false;
    MrcOrder order = MrcOrder::Host;
    for (const bool old : {oldLayoutFirst, !oldLayoutFirst}) {
        order = old ? stampOld(head + 204, hostWord64) : stamp2000(head + 212);
        const std::int64_t mode = mrcInt(head + 12, order);
        const bool known = mode == 0 || mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 16;
        if (!known) continue;
        found = true;
        break;
    }
    if (!found) return false;
    // The axis order (MAPC, MAPR, MAPS; all three 0 is the standard order) names x, y and z once each.
    std::int64_t axes[3] = {mrcInt(head + 64, order), mrcInt(head + 68, order), mrcInt(head + 72, order)};
    if (axes[0] == 0 && axes[1] == 0 && axes[2] == 0) {
        axes[0] = 1;
        axes[1] = 2;
        axes[2] = 3;
    }
    bool seen[3] = {false, false, false};
    std::int64_t along[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (axes[i] < 1 || axes[i] > 3 || seen[axes[i] - 1]) return false;
        seen[axes[i] - 1] = true;
        along[axes[i] - 1] = mrcInt(head + 4 * i, order);
    }
    double voxel[2] = {0.0, 0.0};
    for (int i = 0; i < 2; ++i) {
        const double cell = mrcReal(head + 40 + 4 * i, order);
        const std::int64_t sampling = mrcInt(head + 28 + 4 * i, order);
        const std::int64_t intervals = sampling > 0 ? sampling : along[i];
        voxel[i] = cell > 0.0 && intervals > 0 ? cell / static_cast<double>(intervals) : 0.0;
    }
    for (const double v : voxel) {
        if (!(v > 0.0) || !std::isfinite(v) || std::abs(v - voxel[1]) > 1e-6 * voxel[1]) return false;
    }
    size = voxel[1];
    return true;
}

namespace {

// libtiff's messages go to standard error; while the front end probes a file they are quiet.
class QuietTiff {
public:
    QuietTiff() : warning_(TIFFSetWarningHandler(nullptr)), error_(TIFFSetErrorHandler(nullptr)) {}
    ~QuietTiff() {
        TIFFSetWarningHandler(warning_);
        TIFFSetErrorHandler(error_);
    }

private:
    TIFFErrorHandler warning_;
    TIFFErrorHandler error_;
};

// The TIFF file opened through the reading door (a FIFO or a device in its place is refused at
// once), its size in `size`; null when it cannot be opened or is no TIFF file.
TIFF* openTiff(const char* path, std::int64_t* size = nullptr) {
    InputFile file(path);
    if (!file.isOpen()) return nullptr;
    if (size != nullptr) *size = file.size();
    const int fd = file.release();
    TIFF* tif = nullptr;
    {
        QuietTiff quiet;
        tif = TIFFFdOpen(fd, path, "r");
    }
    // The descriptor is the library's from here on, but for a failed open.
    if (tif == nullptr) ::close(fd);
    return tif;
}

}  // namespace

GetTiffInfo::GetTiffInfo(const char* path) {
    kind = "UNKNOWN";
    if (path == nullptr) return;
    TIFF* tif = openTiff(path);
    if (tif == nullptr) return;
    std::uint16_t photometric = 0;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1) {
        if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) kind = "GREYSCALE_IMAGE";
        if (photometric == PHOTOMETRIC_RGB) kind = "COLOUR_IMAGE";
    }
    TIFFClose(tif);
}

GetTiffInfo::~GetTiffInfo() = default;

namespace {

// Largest picture read for a preview (pixels).
constexpr std::uint64_t kMaxTiffPixels = 1ull << 28;
// Largest strip or tile decoded at once, and the most one stored byte of a compressed strip or
// tile is taken to give when decoded (deflate and LZW stay far below it).
constexpr std::uint64_t kMaxTiffPiece = 64ull << 20;
constexpr std::uint64_t kMaxTiffExpansion = 4096;
// Rows of the picture converted at a time (a band of about this many bytes as RGBA).
constexpr std::uint64_t kTiffBandBytes = 16ull << 20;

// Whether the file can hold the picture its directory describes, in a form the preview shows:
// one to four samples a pixel of 1, 2, 4, 8 or 16 bits, every strip or tile inside the file, none
// decoding to more than kMaxTiffPiece, and stored bytes enough for the picture (as many as it
// has uncompressed, a kMaxTiffExpansion-th of that compressed).
bool tiffFitsFile(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint64_t fileSize) {
    std::uint16_t samples = 1, bits = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (samples < 1 || samples > 4) return false;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint64_t pieceBytes = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    if (pieceBytes == 0 || pieceBytes > kMaxTiffPiece) return false;
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (pieces == 0) return false;
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < pieces; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        if (error != 0) return false;
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error != 0 || offset > fileSize || count > fileSize - offset) return false;
        stored += count;
    }
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * samples * bits;
    const std::uint64_t pictureBytes = (rowBits + 7) / 8 * height;
    const std::uint64_t expansion = compression == COMPRESSION_NONE ? 1 : kMaxTiffExpansion;
    return stored >= pictureBytes / expansion;
}

// The source index of each of `to` samples taken from `from` (to <= from), stepping as the
// toolkit's nearest-pixel scaling does.
std::vector<std::uint32_t> nearestSamples(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> out(to);
    std::uint64_t s = 0;
    std::int64_t error = to;
    for (std::uint32_t k = 0; k < to; ++k) {
        out[k] = static_cast<std::uint32_t>(s);
        s += from / to;
        error -= from % to;
        if (error <= 0) {
            error += to;
            ++s;
        }
    }
    return out;
}

}  // namespace

Fl_Image* readTiff(const char* path, int maxWidth, int maxHeight) {
    if (path == nullptr || maxWidth < 1 || maxHeight < 1) return nullptr;
    std::int64_t size = 0;
    TIFF* tif = openTiff(path, &size);
    if (tif == nullptr) return nullptr;
    struct Closer {
        TIFF* tif;
        ~Closer() { TIFFClose(tif); }
    } closer{tif};
    QuietTiff quiet;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu ||
        static_cast<std::uint64_t>(width) * height > kMaxTiffPixels) {
        return nullptr;
    }
    if (!tiffFitsFile(tif, width, height, static_cast<std::uint64_t>(size))) return nullptr;
    char message[1024] = {};
    if (TIFFRGBAImageOK(tif, message) == 0) return nullptr;
    // The preview's size: shrunk to fit, never enlarged.
    const double c = std::min({static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height, 1.0});
    const std::uint32_t w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(c * width));
    const std::uint32_t h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(c * height));
    const std::vector<std::uint32_t> columns = nearestSamples(width, w);
    const std::vector<std::uint32_t> rows = nearestSamples(height, h);
    // The picture is converted a band of rows at a time, top first, and the rows and columns the
    // preview takes are copied out of each band.
    const std::uint32_t bandRows = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(kTiffBandBytes / (4ull * width), 1, height));
    TIFFRGBAImage image{};
    if (TIFFRGBAImageBegin(&image, tif, 0, message) == 0) return nullptr;
    struct Ender {
        TIFFRGBAImage* image;
        ~Ender() { TIFFRGBAImageEnd(image); }
    } ender{&image};
    image.req_orientation = ORIENTATION_TOPLEFT;
    std::unique_ptr<std::uint32_t[]> band(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width) * bandRows]);
    std::unique_ptr<uchar[]> preview(new (std::nothrow) uchar[static_cast<std::size_t>(w) * h * 4]);
    if (!band || !preview) return nullptr;
    std::size_t next = 0;  // the next preview row
    for (std::uint32_t first = 0; first < height && next < rows.size(); first += bandRows) {
        const std::uint32_t count = std::min(bandRows, height - first);
        if (rows[next] >= first + count) continue;  // no preview row in this band
        image.row_offset = static_cast<int>(first);
        image.col_offset = 0;
        if (TIFFRGBAImageGet(&image, band.get(), width, count) == 0) return nullptr;
        for (; next < rows.size() && rows[next] < first + count; ++next) {
            const std::uint32_t* from = band.get() + static_cast<std::size_t>(rows[next] - first) * width;
            uchar* to = preview.get() + next * static_cast<std::size_t>(w) * 4;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t p = from[columns[x]];
                to[4 * x] = static_cast<uchar>(TIFFGetR(p));
                to[4 * x + 1] = static_cast<uchar>(TIFFGetG(p));
                to[4 * x + 2] = static_cast<uchar>(TIFFGetB(p));
                to[4 * x + 3] = static_cast<uchar>(TIFFGetA(p));
            }
        }
    }
    auto* result = new Fl_RGB_Image(preview.release(), static_cast<int>(w), static_cast<int>(h), 4);
    result->alloc_array = 1;
    return result;
}

namespace {

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Runs a write with SIGXFSZ ignored, so that a file-size limit fails the write instead of ending
// the front end.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &old_);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &old_, nullptr); }

private:
    struct sigaction old_ {};
};

// The compression itself; false on any failure of the library or of the file.
bool compress(std::FILE* out, const unsigned char* rgb, int width, int height) {
    jpeg_compress_struct info {};
    JpegFailure failure {};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    failure.manager.emit_message = jpegQuiet;
    if (setjmp(failure.back) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

int write_jpeg(const char* path, const unsigned char* rgb, int width, int height) {
    if (path == nullptr || rgb == nullptr || width < 1 || height < 1 || width > 65500 || height > 65500) return 0;
    FileSizeSignalIgnored guard;
    // A new file beside the name, renamed over it once whole: a link planted under the name is
    // replaced, never written through, and a failed export leaves what was there.
    ReplacingFile file(path);
    if (!file.isOpen()) return 0;
    const int fd = ::dup(file.descriptor());
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (out == nullptr) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    bool ok = compress(out, rgb, width, height);
    ok = std::fflush(out) == 0 && ok && std::ferror(out) == 0;
    ok = std::fclose(out) == 0 && ok;
    return ok && file.commit() ? 1 : 0;
}
