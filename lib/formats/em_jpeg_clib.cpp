// The JPEG layer between libjpeg and the conversion, and the JPEG family.
#include "formats/em_jpeg_clib.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;

// libjpeg's error manager with a way back: error_exit reports the message and jumps to the
// setjmp of the running operation; warnings that mean lost data mark the operation as failed.
struct JpegErrorManager {
    // pub has to stay the first member: libjpeg hands back a pointer to this part alone, and the
    // handlers cast it to the whole record.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Set by jpeg_emit_message and cleared only when a new file installs the manager, so one
    // damaged segment fails the rest of that read.
    bool data_lost;
    int lost_code;
    bool after_image;  // every line has been decoded: what follows cannot harm the image
};

void report_message(j_common_ptr cinfo, const char* kind) {
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    std::fflush(stdout);
    std::printf("\n %s%s\n", kind, buffer);
    std::fflush(stdout);
}

[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo) {
    // The cast is valid because install_error_manager is given a whole JpegErrorManager and
    // cinfo->err points at its first member.
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // A fault behind the complete image (a stray marker before its end) leaves the image intact.
    report_message(cinfo, err->after_image && !err->data_lost ? "**WARNING: " : "**ERROR: ");
    // libjpeg requires that error_exit does not return. The jump lands in the guarded_ function
    // that ran setjmp last, so each of them must set its own target before its first libjpeg call;
    // a target left by a function that has returned must not be used.
    std::longjmp(err->jump, 1);
}

void jpeg_emit_message(j_common_ptr cinfo, int msg_level) {
    if (msg_level >= 0) return;  // trace messages
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // The code is the only thing that separates lost image data from harmless oddities, since
    // libjpeg reports both at the same warning level and carries on decoding with filler data.
    const int code = cinfo->err->msg_code;
    const bool lost = code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC ||
                      code == JWRN_ARITH_BAD_CODE;
    // libjpeg repeats its end-of-file warning for every buffer it asks for past the end: each kind
    // of message is shown once per file.
    if (lost) {
        if (!err->data_lost || err->lost_code != code) report_message(cinfo, "**ERROR: ");
        err->data_lost = true;
        err->lost_code = code;
    } else if (cinfo->err->num_warnings == 0) {
        report_message(cinfo, "**WARNING: ");
    }
    // This handler replaces libjpeg's own, so it has to keep the warning count itself. Other
    // warnings are shown only while the count is 0: after a first warning of either sort, a later
    // harmless one stays silent.
    ++cinfo->err->num_warnings;
}

// jpeg_std_error fills in the whole table and resets the warning count, so the two replacements
// must come after it. Without them libjpeg's default error_exit would end the program.
void install_error_manager(JpegErrorManager& mgr) {
    jpeg_std_error(&mgr.pub);
    mgr.pub.error_exit = jpeg_error_exit;
    mgr.pub.emit_message = jpeg_emit_message;
    mgr.data_lost = false;
    mgr.lost_code = 0;
    mgr.after_image = false;
}

// Module state: one input and one output.
std::FILE* JPEGrfile = nullptr;
std::FILE* JPEGwfile = nullptr;
bool JPEGread = false;
bool JPEGwrite = false;
// The libjpeg records live here because one image is handled over several calls: open, mode 0,
// then mode 1 or 2, then close. libjpeg keeps the position in the image in them (output_scanline,
// next_scanline).
jpeg_decompress_struct JPEGrcinfo;
JpegErrorManager JPEGrerr;
jpeg_compress_struct JPEGwcinfo;
JpegErrorManager JPEGwerr;
// The two flags differ while a header is being read: the record exists and must be destroyed on
// failure, but no line may be asked for yet. The writer's pair works in the same way.
bool rcreated = false;  // the decompression record exists
bool rstarted = false;  // decompression started (header read)
bool wcreated = false;
bool wstarted = false;
std::uint32_t JPEGwidth = 0;
std::uint32_t JPEGheight = 0;
int JPEGrcomponents = 0;
int JPEGrcolors = 0;

// Destroying the record frees everything libjpeg allocated for it, the line buffers included. The
// stream and JPEGread are left alone, so the file still has to be closed through
// c_close_jpeg_file_ or c_abandon_jpeg_files_.
void drop_reader() {
    if (rcreated) jpeg_destroy_decompress(&JPEGrcinfo);
    rcreated = false;
    rstarted = false;
}

void drop_writer() {
    if (wcreated) jpeg_destroy_compress(&JPEGwcinfo);
    wcreated = false;
    wstarted = false;
}

void fail(const char* text) {
    std::fflush(stdout);
    std::printf("\n **ERROR: %s\n", text);
    std::fflush(stdout);
}

// The density of a pixel of a decoded line.
double grey(const JSAMPLE* line, std::uint32_t i, int components) {
    if (components == 1) return static_cast<double>(line[i]);
    const JSAMPLE* p = line + static_cast<std::size_t>(i) * 3;
    return 0.114 * p[2] + (0.299 * p[0] + 0.587 * p[1]);
}

// The decoding steps; libjpeg's errors come back here through longjmp. Only plain values live in
// these frames.
int guarded_header() {
    if (setjmp(JPEGrerr.jump) != 0) return 1;
    jpeg_create_decompress(&JPEGrcinfo);
    // Set directly after the creation, so that a jump out of any later step still lets drop_reader
    // free the record.
    rcreated = true;
    jpeg_stdio_src(&JPEGrcinfo, JPEGrfile);
    // TRUE makes a file that holds only tables and no image an error. The call stops at the first
    // scan, so the sizes, block counts and comps_in_scan are known while the large buffers are not
    // yet allocated.
    jpeg_read_header(&JPEGrcinfo, TRUE);
    // The frame's sizes come from the header alone: they must be what the file's bytes can
    // code before any buffer is sized for them. A sequential Huffman scan codes at least two bits
    // per block of 64 pixels (256 pixels a byte); sequential arithmetic scans code runs of empty
    // blocks, for which a generous bound stands. libjpeg holds a progressive image, or one whose
    // components come in separate scans, whole as coefficients (128 bytes a block of each
    // component) from the start of the decoding: there every block of every component must fit
    // one bit of the file (a Huffman DC scan codes at least that much a block), which bounds the
    // store to 1 KiB a byte of the file. Arithmetic coding can code a block in less: whatever the
    // file's size, a store of 64 MiB (512 Ki blocks) is allowed.
    {
        struct stat st {};
        // A size that cannot be found out becomes -1, which makes fits false below: the file is
        // refused rather than decoded without a bound.
        const long double size = ::fstat(::fileno(JPEGrfile), &st) == 0 ? static_cast<long double>(st.st_size) : -1.0L;
        const long double pixels = static_cast<long double>(JPEGrcinfo.image_width) * JPEGrcinfo.image_height;
        bool fits = size >= 0;
        if (JPEGrcinfo.progressive_mode != FALSE || JPEGrcinfo.comps_in_scan < JPEGrcinfo.num_components) {
            long double blocks = 0.0L;
            for (int c = 0; c < JPEGrcinfo.num_components; ++c) {
                const jpeg_component_info& comp = JPEGrcinfo.comp_info[c];
                blocks += static_cast<long double>(comp.width_in_blocks) * comp.height_in_blocks;
            }
            // The two bounds meet at 65536 bytes: 8 x 65536 = 524288 blocks. Smaller files get the
            // fixed allowance, larger ones eight blocks a byte.
            fits = fits && blocks <= std::max(8.0L * size, 524288.0L);
        } else {
            // A sequential Huffman image of 4000 x 3000 pixels has 12,000,000 pixels and so needs
            // a file of at least 46,875 bytes; with arithmetic coding 184 bytes are enough.
            fits = fits && pixels <= (JPEGrcinfo.arith_code == FALSE ? 256.0L : 65536.0L) * size;
        }
        if (!fits) {
            fail("The JPEG image sizes do not fit the file size");
            return 1;
        }
    }
    JPEGrcomponents = JPEGrcinfo.num_components;
    JPEGrcolors = JPEGrcinfo.jpeg_color_space;
    // This turns away four-channel files such as CMYK before decoding starts, as grey() can only
    // reduce one or three components.
    if (JPEGrcinfo.jpeg_color_space != JCS_GRAYSCALE && JPEGrcinfo.jpeg_color_space != JCS_YCbCr &&
        JPEGrcinfo.jpeg_color_space != JCS_RGB) {
        fail("Only grey and colour (RGB, YCbCr) JPEG files are supported");
        return 1;
    }
    // The output sizes and the number of output components are settled by this call, so they can
    // be tested and copied only after it. It also allocates the decoding buffers, which is why the
    // size check stands before it.
    jpeg_start_decompress(&JPEGrcinfo);
    if (JPEGrcinfo.output_components != 1 && JPEGrcinfo.output_components != 3) {
        fail("Only grey and colour (RGB, YCbCr) JPEG files are supported");
        return 1;
    }
    JPEGwidth = JPEGrcinfo.output_width;
    JPEGheight = JPEGrcinfo.output_height;
    // Set last: modes 1 and 2 are refused unless every check above has passed.
    rstarted = true;
    return 0;
}

// Reads `lines` lines (at most the rest of the image) into dens.
int guarded_lines(double* dens, std::uint32_t lines) {
    if (setjmp(JPEGrerr.jump) != 0) return 1;
    const std::uint32_t width = JPEGrcinfo.output_width;
    const int components = JPEGrcinfo.output_components;
    // The line buffer comes from libjpeg's image pool and not from a C++ container, because
    // longjmp must not skip a destructor. The pool is released when decoding is finished or
    // aborted or the record is destroyed.
    JSAMPARRAY row = (*JPEGrcinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&JPEGrcinfo), JPOOL_IMAGE,
                                                     width * static_cast<JDIMENSION>(components), 1);
    for (std::uint32_t k = 0; k < lines; ++k) {
        // Mode 1 asks for exactly the lines that are left, so this stops a mode 2 call made after
        // the last line.
        if (JPEGrcinfo.output_scanline >= JPEGrcinfo.output_height) {
            fail("No more lines in the JPEG image");
            return 1;
        }
        // On damaged data libjpeg only warns and still returns a line, so the flag is tested after
        // every line; otherwise filler would be delivered as image content.
        if (jpeg_read_scanlines(&JPEGrcinfo, row, 1) != 1 || JPEGrerr.data_lost) return 1;
        for (std::uint32_t i = 0; i < width; ++i) {
            dens[static_cast<std::size_t>(k) * width + i] = grey(row[0], i, components);
        }
    }
    return 0;
}

// 1 when the image lost data (a premature end, a corrupt scan); a fault that libjpeg meets behind
// the complete image has been shown as a warning and counts as success.
int guarded_finish_read() {
    // The flags are in the module's error manager and not in this frame, so they are still valid
    // after the jump. A jump from the finishing step with a complete, undamaged image returns 0.
    if (setjmp(JPEGrerr.jump) != 0) return JPEGrerr.after_image && !JPEGrerr.data_lost ? 0 : 1;
    // jpeg_finish_decompress raises an error when lines are still unread, so a partly read image
    // is aborted instead. Stopping early is no failure: with only the header read and no data
    // lost, the result is 0.
    if (JPEGrcinfo.output_scanline == JPEGrcinfo.output_height && !JPEGrerr.data_lost) {
        // Must be set before the finishing call, since jpeg_error_exit and the setjmp branch above
        // read it when that call fails.
        JPEGrerr.after_image = true;
        jpeg_finish_decompress(&JPEGrcinfo);
    } else {
        jpeg_abort_decompress(&JPEGrcinfo);
    }
    return JPEGrerr.data_lost ? 1 : 0;
}

// The order of the calls matters: jpeg_set_defaults chooses its settings from in_color_space, and
// jpeg_set_quality replaces the tables that the defaults put in. The sizes must be set before
// jpeg_start_compress, which writes the start of the file.
int guarded_start_write(std::uint32_t width, std::uint32_t height) {
    if (setjmp(JPEGwerr.jump) != 0) return 1;
    jpeg_create_compress(&JPEGwcinfo);
    wcreated = true;
    jpeg_stdio_dest(&JPEGwcinfo, JPEGwfile);
    JPEGwcinfo.image_width = width;
    JPEGwcinfo.image_height = height;
    JPEGwcinfo.input_components = 1;
    JPEGwcinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&JPEGwcinfo);
    jpeg_set_quality(&JPEGwcinfo, 100, TRUE);
    jpeg_start_compress(&JPEGwcinfo, TRUE);
    wstarted = true;
    return 0;
}

JSAMPLE sample_of(double v) {
    // NaN would pass through trunc and clamp unchanged, and converting it to an integer is
    // undefined. Clamping before the cast does the same service for large and infinite values:
    // 254.9 gives 254, -3.2 gives 0, 300 gives 255.
    if (std::isnan(v)) return 0;
    return static_cast<JSAMPLE>(std::clamp(std::trunc(v), 0.0, 255.0));
}

int guarded_write_lines(const double* dens, std::uint32_t lines) {
    if (setjmp(JPEGwerr.jump) != 0) return 1;
    const std::uint32_t width = JPEGwcinfo.image_width;
    JSAMPARRAY row =
        (*JPEGwcinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&JPEGwcinfo), JPOOL_IMAGE, width, 1);
    for (std::uint32_t k = 0; k < lines; ++k) {
        // next_scanline counts the lines libjpeg has accepted, so line-by-line output cannot run
        // past the height given in mode 0.
        if (JPEGwcinfo.next_scanline >= JPEGwcinfo.image_height) {
            fail("The JPEG output image is complete already");
            return 1;
        }
        for (std::uint32_t i = 0; i < width; ++i) row[0][i] = sample_of(dens[static_cast<std::size_t>(k) * width + i]);
        if (jpeg_write_scanlines(&JPEGwcinfo, row, 1) != 1) return 1;
    }
    return 0;
}

int guarded_finish_write() {
    if (setjmp(JPEGwerr.jump) != 0) return 1;
    // Writes out what is still buffered and the end marker. It raises an error when lines are
    // missing, so the caller compares next_scanline with the height first.
    jpeg_finish_compress(&JPEGwcinfo);
    return 0;
}

void map_status(std::int64_t status, std::int64_t& ierr) { ierr = status == 0 ? 0 : (status > 0 ? status : 1); }

// The view points into s and must not outlive it.
std::string_view trimmed(const std::string& s) {
    return std::string_view(s).substr(0, static_cast<std::size_t>(len_ch(s)));
}

using family_detail::clear_keeping_answers;

}  // namespace

// ---- Library level --------------------------------------------------------------------------

void c_jpeg_available_(int& flag) { flag = 1; }

void c_open_jpeg_file_(const std::int64_t& direction, std::string_view file, std::int64_t& ierr) {
    ierr = 0;
    // The copy supplies the terminating zero that fopen needs and a string_view does not promise.
    const std::string name(file);
    if (direction == 0) {
        if (JPEGread) {
            fail("A JPEG input file is open already");
            ierr = 1;
            return;
        }
        JPEGrfile = std::fopen(name.c_str(), "rb");
        if (JPEGrfile == nullptr) {
            std::fflush(stdout);
            std::fprintf(stderr, "can't open %s\n", name.c_str());
            ierr = 1;
            return;
        }
        install_error_manager(JPEGrerr);
        // The creation call in mode 0 already reports its errors through err, so the manager must
        // be attached here, before the record exists.
        JPEGrcinfo.err = &JPEGrerr.pub;
        // Set only once the stream is open, so a failed open leaves the unit free for another try.
        JPEGread = true;
    } else if (direction == 1) {
        if (JPEGwrite) {
            fail("A JPEG output file is open already");
            ierr = 1;
            return;
        }
        JPEGwfile = std::fopen(name.c_str(), "wb");
        if (JPEGwfile == nullptr) {
            std::fflush(stdout);
            std::fprintf(stderr, "Cannot open %s\n", name.c_str());
            ierr = 1;
            return;
        }
        install_error_manager(JPEGwerr);
        JPEGwcinfo.err = &JPEGwerr.pub;
        JPEGwrite = true;
    }
}

void c_read_jpeg_file_(std::span<double> densities, std::int64_t& height, std::int64_t& width,
                       const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr) {
    (void)ignored;
    // Failure is the default and only the last line clears it; on the early returns height and
    // width keep the caller's values.
    ierr = 1;
    if (!JPEGread) {
        fail("No JPEG input file is open");
        return;
    }
    if (mode == 0) {
        if (rcreated) {
            fail("The JPEG input header has been read already");
            return;
        }
        if (guarded_header() != 0) {
            drop_reader();
            return;
        }
    } else if (mode == 1 || mode == 2) {
        if (!rstarted) {
            fail("The JPEG input header has not been read");
            return;
        }
        // Mode 1 takes what is left of the image but places it as part of the whole. After 10
        // lines of a 100-line image 640 wide it reads 90 lines, starts at element 6400 and still
        // demands room for all 64,000 densities. Mode 2 fills the start of the buffer each time.
        const std::uint32_t lines = mode == 1 ? JPEGrcinfo.output_height - JPEGrcinfo.output_scanline : 1;
        const std::size_t need = static_cast<std::size_t>(JPEGrcinfo.output_width) * (mode == 1 ? JPEGrcinfo.output_height : 1);
        if (densities.size() < need) {
            fail("The density buffer is too small for the JPEG image");
            return;
        }
        double* start = densities.data() + (mode == 1 ? static_cast<std::size_t>(JPEGrcinfo.output_scanline) *
                                                            JPEGrcinfo.output_width
                                                      : 0);
        if (guarded_lines(start, lines) != 0) {
            // The stream stays open after a failed read, but rstarted is now false, so further
            // reads are refused until the file is closed and opened again or its header is read.
            drop_reader();
            return;
        }
    } else {
        fail("Unknown mode of the JPEG reader");
        return;
    }
    height = JPEGheight;
    width = JPEGwidth;
    ierr = 0;
}

void c_write_jpeg_file_(std::span<const double> densities, const std::int64_t& height, const std::int64_t& width,
                        const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr) {
    (void)ignored;
    ierr = 1;
    if (!JPEGwrite) {
        fail("No JPEG output file is open");
        return;
    }
    if (mode == 0) {
        if (wcreated) {
            fail("The JPEG output has been started already");
            return;
        }
        // Tested on the 64-bit values, before the casts below could cut a too large size down to a
        // plausible one.
        if (width < 1 || height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
            fail("JPEG images hold 1 to 65500 lines of 1 to 65500 pixels");
            return;
        }
        JPEGwidth = static_cast<std::uint32_t>(width);
        JPEGheight = static_cast<std::uint32_t>(height);
        // A start that fails may have created the record already; dropping it lets wcreated tell
        // the truth again.
        if (guarded_start_write(JPEGwidth, JPEGheight) != 0) drop_writer();
        else ierr = 0;
        return;
    }
    if (mode != 1 && mode != 2) return;
    if (!wstarted) {
        fail("The JPEG output has not been started");
        return;
    }
    const std::uint32_t w = JPEGwcinfo.image_width;
    // As in the reader, mode 1 continues at the next line due and indexes the buffer as the whole
    // image, while mode 2 takes its line from the start of the buffer. The height and width
    // arguments play no part here: the sizes are those of mode 0.
    const std::uint32_t from = mode == 1 ? JPEGwcinfo.next_scanline : 0;
    const std::uint32_t lines = mode == 1 ? JPEGwcinfo.image_height - JPEGwcinfo.next_scanline : 1;
    const std::size_t need = static_cast<std::size_t>(w) * (mode == 1 ? JPEGwcinfo.image_height : 1);
    if (densities.size() < need) {
        fail("The density buffer is too small for the JPEG image");
        return;
    }
    if (guarded_write_lines(densities.data() + static_cast<std::size_t>(from) * w, lines) != 0) {
        drop_writer();
        return;
    }
    ierr = 0;
}

// Closing a unit that is not open does nothing and gives status 0. For an open one the order is
// fixed: finishing needs the record and the stream, so the record is dropped next and the stream
// closed last.
void c_close_jpeg_file_(const std::int64_t& direction, std::int64_t& ierr) {
    ierr = 0;
    if (direction == 0 && JPEGread) {
        if (rstarted && guarded_finish_read() != 0) ierr = 1;
        drop_reader();
        if (std::fclose(JPEGrfile) != 0) ierr = 1;
        JPEGrfile = nullptr;
        JPEGread = false;
    } else if (direction == 1 && JPEGwrite) {
        // Only a complete image is finished; anything less is reported, not passed off as a file.
        if (wstarted && JPEGwcinfo.next_scanline == JPEGwcinfo.image_height) {
            if (guarded_finish_write() != 0) ierr = 1;
        } else {
            fail("The JPEG output image is incomplete");
            ierr = 1;
        }
        drop_writer();
        // Buffered bytes may reach the disk only now, so a full disk can first show as a failing
        // fclose.
        if (std::fclose(JPEGwfile) != 0) ierr = 1;
        JPEGwfile = nullptr;
        JPEGwrite = false;
    }
}

// Destroying a record writes nothing, so a started output stays on disk as far as it got; the file
// itself is not removed here.
void c_abandon_jpeg_files_() {
    if (JPEGread) {
        drop_reader();
        std::fclose(JPEGrfile);
        JPEGrfile = nullptr;
        JPEGread = false;
    }
    if (JPEGwrite) {
        drop_writer();
        std::fclose(JPEGwfile);
        JPEGwfile = nullptr;
        JPEGwrite = false;
    }
}

// ---- Caller level -----------------------------------------------------------------------------

void jpeg_available(bool& flag) {
    int available = 0;
    c_jpeg_available_(available);
    flag = available != 0;
}

void open_jpeg_file(const std::int64_t& direction, const std::string& file, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_open_jpeg_file_(direction, trimmed(file), status);
    map_status(status, ierr);
}

void read_jpeg_file(std::span<double> densities, std::int64_t& height, std::int64_t& width,
                    const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_read_jpeg_file_(densities, height, width, ignored, mode, status);
    map_status(status, ierr);
}

void write_jpeg_file(std::span<const double> densities, const std::int64_t& height, const std::int64_t& width,
                     const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_write_jpeg_file_(densities, height, width, ignored, mode, status);
    map_status(status, ierr);
}

void close_jpeg_file(const std::int64_t& direction, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_close_jpeg_file_(direction, status);
    map_status(status, ierr);
}

// ---- Family -------------------------------------------------------------------------------------

void get_header_jpeg(const std::string& file, std::string& type, bool& is_unsigned, FormatHeaderBuffer& imp,
                     std::string& text, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    std::int64_t height = 0;
    std::int64_t width = 0;
    std::int64_t err = 0;
    // The file must have been opened before; its name serves only for the printout below. An empty
    // span is enough, as mode 0 delivers no densities.
    read_jpeg_file(std::span<double>(), height, width, 0, 0, err);
    if (err != 0) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot read JPEG header (GET_HEADER_JPEG)");
        return;
    }
    // The string keeps its length, as a blank-padded field: six characters become "REAL" and two
    // blanks, and a shorter field takes as many letters as fit.
    type.assign(type.size(), ' ');
    type.replace(0, std::min<std::size_t>(4, type.size()), std::string("REAL").substr(0, std::min<std::size_t>(4, type.size())));
    is_unsigned = false;
    clear_keeping_answers(imp);
    // Has to follow the clearing above, which would otherwise wipe the sizes. The number of lines
    // goes first, then the pixels per line.
    put_idat_img_size_3d(imp.head, height, width, 1);
    put_into_idat(imp.head, "IFOL", 0.0, 0);
    put_into_idat(imp.head, "I4LP", 0.0, 1);
    text.assign(text.size(), ' ');
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from JPEG file");
        write_free(kOut, "--------------------------");
        write_empty(kOut);
        write_free(kOut, "JPEG input image file       : " + std::string(trimmed(file)));
        write_free(kOut, "Number of pixels per line   : " + std::to_string(width));
        write_free(kOut, "Number of lines per image   : " + std::to_string(height));
    }
    ierr = 0;
}

void put_header_jpeg(const FormatHeaderBuffer& imp, std::int64_t& ierr) {
    std::int64_t ixlp = 0;
    std::int64_t iylp = 0;
    get_idat_img_size_2d(imp.head, ixlp, iylp);
    std::int64_t err = 0;
    // ixlp is the number of lines and goes in as the height, iylp as the width. This call must
    // come before write_jpeg_data, which is refused until the output has been started.
    write_jpeg_file(std::span<const double>(), ixlp, iylp, 0, 0, err);
    ierr = 0;
    if (err != 0) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot write JPEG header (PUT_HEADER_JPEG)");
        ierr = 1;
    }
}

void read_jpeg_data(std::span<double> densities, const std::int64_t& ignored, const std::int64_t& mode,
                    std::int64_t& ierr) {
    std::int64_t height = 0;
    std::int64_t width = 0;
    std::int64_t err = 0;
    read_jpeg_file(densities, height, width, ignored, mode, err);
    ierr = 0;
    if (err != 0) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot read JPEG data (READ_JPEG_DATA)");
        ierr = 1;
    }
}

// mode comes before ignored here, the reverse of read_jpeg_data. Both have the same type, so
// swapped arguments would compile without a word.
void write_jpeg_data(std::span<const double> densities, const std::int64_t& mode, const std::int64_t& ignored,
                     std::int64_t& ierr) {
    // Zeros will do, because modes 1 and 2 take the sizes from the started output.
    const std::int64_t height = 0;
    const std::int64_t width = 0;
    std::int64_t err = 0;
    write_jpeg_file(densities, height, width, ignored, mode, err);
    ierr = 0;
    if (err != 0) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot dump JPEG data (PUT_DATA_JPEG)");
        ierr = 1;
    }
}

}  // namespace kx
