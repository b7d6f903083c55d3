// Cutting one box out of every location of an image file, file to file.
#include "volcmp/volcmp_subvolume.h"

#include <string_view>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "inc3d/3d_dadadulib_resize.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {
namespace {

using uib_text::trimmed;

// Copies a box from each location of an image file to the same location of a new file, holding one
// input volume and one box in memory at a time. The file's header information is checked first, so
// a refused input or box size ends the run before either file is opened for the copy. After that
// each location is read, cut, given its header values and written. Errors are printed through
// say() and leave ierr at 1.
constexpr const char* kRoutine = "INC3DT_SUBFILE_GENERAL";

void say(std::string_view line) { write_line(6, line); }

// The number is written into a 24-character blank field and n receives the length used, so the
// padding is cut off before the text goes into a message.
std::string loc_text(std::int64_t i) {
    std::string t(24, ' ');
    std::int64_t n = 0, ierr = 0;
    integer_to_text(i, t, n, ierr);
    return t.substr(0, static_cast<std::size_t>(n));
}

}  // namespace

void inc3dt_subfile_general(const std::string& input_file, const std::string& output_file, std::int64_t& x0,
                            std::int64_t& y0, std::int64_t& z0, std::int64_t& mx, std::int64_t& my,
                            std::int64_t& mz, std::int64_t& ierr) {
    // Set to failure first, so each early return below reports 1 without setting it again.
    ierr = 1;
    const std::string in_name(trimmed(input_file)), out_name(trimmed(output_file));

    Idat idat{};
    std::string history(228, ' '), type(4, ' '), name(80, ' ');
    std::int64_t loc = 1, ix = 0, iy = 0, n2d = 0, kind = 0, err = 0;
    get_korvex_file_info(6, loc, in_name, idat, history, type, name, false, ix, iy, n2d, kind, err);
    if (err != 0 || kind < 2) {
        say("");
        say(" **ERROR: Cannot get file information (INC3DT_SUBFILE_GENERAL)");
        say(" " + std::string(9, ' ') + "File = " + in_name);
        return;
    }
    std::int64_t first3d = 0, last3d = 0, first2d = 0, last2d = 0, all2d = 0, nx = 0, ny = 0, nz = 0, nloc = 0,
                 i5 = 0;
    bool is_comp = false;
    checkup_3d(idat, type, first3d, last3d, first2d, last2d, all2d, nx, ny, nz, nloc, i5, is_comp);
    // A depth of 0 would make the voxel count 0: 64 x 64 x 0 gives an empty buffer, while 64 x 64
    // x 1 gives 4096.
    nz = std::max<std::int64_t>(nz, 1);
    if (is_comp) {
        // The cut is the one of real data; a complex file would need twice the buffer.
        say("");
        say(" **ERROR: Complex input cannot be cut (INC3DT_SUBFILE_GENERAL)");
        say(" " + std::string(9, ' ') + "File = " + in_name);
        return;
    }
    // Each size is tested by itself because the product can hide a bad one: -2 x -3 x 4 is 24. The
    // start voxel is not tested, since the box may lie partly outside.
    if (mx < 1 || my < 1 || mz < 1) {
        say("");
        say(" **ERROR: Impossible box sizes (INC3DT_SUBFILE_GENERAL)");
        say(" " + std::string(9, ' ') + "File = " + in_name);
        return;
    }
    std::vector<double> dens_in, dens_out;
    ea_alloc(dens_in, nx * ny * nz, "DENS_IN", kRoutine);
    ea_alloc(dens_out, mx * my * mz, "DENS_OUT", kRoutine);

    std::int64_t num_in = 0, num_out = 0, lbuf_in = nx * ny * nz, lbuf_out = mx * my * mz;
    // The open calls get copies, so nx, ny, nz and nloc keep the values the buffers were sized
    // with.
    std::int64_t onx = nx, ony = ny, onz = nz, oi4 = nloc;
    Idat idat_in{}, idat_out{};
    std::string type_in(type), type_out(type);
    put_into_idat(idat_in, "READONLY", 0.0, 1);  // the input is read, never rewritten
    inc3d_openim(num_in, in_name, idat_in, lbuf_in, "OLD", type_in, onx, ony, onz, oi4);
    if (num_in == 0) {
        say("");
        say(" **ERROR: Cannot open input file (INC3DT_SUBFILE_GENERAL)");
        say(" " + std::string(9, ' ') + "File = " + in_name);
        return;
    }
    std::int64_t omx = mx, omy = my, omz = mz, o4 = nloc;
    inc3d_openim(num_out, out_name, idat_out, lbuf_out, "UNKNOWN", type_out, omx, omy, omz, o4);
    if (num_out == 0) {
        inc3d_closeim(num_in, idat_in);
        say("");
        say(" **ERROR: Cannot open output file (INC3DT_SUBFILE_GENERAL)");
        say(" " + std::string(9, ' ') + "File = " + out_name);
        return;
    }
    // Needs both files open. It leaves ierr alone, which is still 1 here.
    auto fail = [&](std::initializer_list<std::string> lines) {
        say("");
        for (const std::string& l : lines) say(l);
        inc3d_closeim(num_out, idat_out);
        inc3d_closeim(num_in, idat_in);
    };
    // With nloc at 0 nothing is copied and the run still ends with ierr 0. A failure at location 3
    // comes after 1 and 2 were written.
    for (std::int64_t i = 1; i <= nloc; ++i) {
        std::string t(4, ' '), nm(80, ' '), hist(228, ' ');
        inc3d_read_head_and_dens3d(num_in, idat_in, i, dens_in, t, nm, hist);
        if (num_in == 0) {
            fail({" **ERROR: Cannot read input volume/image (INC3DT_SUBFILE_GENERAL)",
                  "           Volume/image = " + in_name + "," + loc_text(i)});
            return;
        }
        // Fresh copies for each location, so every cut starts from the caller's box.
        std::int64_t sx = x0, sy = y0, sz = z0, cx = mx, cy = my, cz = mz, e = 0;
        inc3d_subfile_real("GENERAL", dens_in, dens_out, nx, ny, nz, sx, sy, sz, cx, cy, cz, e);
        if (e != 0) {
            fail({" **ERROR: Cannot get sub-volume/sub-image (INC3DT_SUBFILE_GENERAL)",
                  "          Volume/image = " + in_name + "," + loc_text(i)});
            return;
        }
        takeover_em(idat_in, idat_out);  // keeps the pixel size with the boxes
        // Must follow the takeover, so that the box size and not the input's size stands in the
        // output header.
        put_idat_img_size_3d(idat_out, mx, my, mz);
        inc3d_write_head_and_dens3d(num_out, idat_out, i, dens_out, "", "NEW", type_out, nm, hist);
        // num_out is already 0 here, so only the input is left to close and fail() is not used.
        if (num_out == 0) {
            say("");
            say(" **ERROR: Cannot dump aligned volume/image (INC3DT_SUBFILE_GENERAL)");
            say("          Volume/image = " + out_name + "," + loc_text(i));
            say("           Volume/image = " + in_name + "," + loc_text(i));
            inc3d_closeim(num_in, idat_in);
            return;
        }
    }
    inc3d_closeim(num_out, idat_out);
    inc3d_closeim(num_in, idat_in);
    ierr = 0;
}

}  // namespace kx
