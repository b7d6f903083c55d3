// Image locations in memory and their file glue.
#include "inc2d/dadadulib.h"

#include <algorithm>
#include <initializer_list>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/inc2d_detail.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {

namespace {

// Moves single 2D images and their headers between memory and numbered locations in a file, mostly
// by calling the volume routines with a depth of one section. Control runs through num: a routine
// that fails leaves it at 0, and later steps are skipped on that value. Reading takes the header
// first, since its type and idat steer the density read, whereas the combined writers store
// densities before the header. The idat record is shared by these steps and is changed by several
// of them, so its contents after a call can differ from what the caller passed in.
constexpr std::int64_t kIfol = 2, kIzlp = 61, kI4lp = 62;

using inc2d_detail::say;

}  // namespace

// A header failure returns before dens is touched; its message is handed down to read_head_at.
// type, name and history are filled from the file.
void getplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::span<double> dens, std::string& type,
              std::string& name, std::string& history) {
    inc3d_io_detail::read_head_at(num, loc, idat, type, name, history, "**ERROR: Cannot read header (GETPLANE)");
    if (num == 0) return;
    read_imag(num, loc, type, idat, dens);
    if (num == 0) say("**ERROR: Cannot read image densities (GETPLANE)");
}

// The return value tells whether the element type suits a float read, not whether reading worked.
// It is true after a read failure too, so num has to be checked as well.
bool getplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::span<float> values, std::string& type,
              std::string& name, std::string& history) {
    inc3d_io_detail::read_head_at(num, loc, idat, type, name, history, "**ERROR: Cannot read header (GETPLANE)");
    if (num == 0) return true;
    // The header is already in idat, type, name and history at this point and num is still
    // non-zero, so the caller can choose another read for the same location.
    if (element_type_of(type) != ElementType::kReal) return false;
    read_imag(num, loc, type, idat, values);
    if (num == 0) say("**ERROR: Cannot read image densities (GETPLANE)");
    return true;
}

namespace {

template <class Real>
void dumplane_as(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::string_view progdat,
                 std::string_view status, std::string_view history, std::span<const Real> dens,
                 std::string_view type, std::string_view name) {
    // A negative loc stores the image at its absolute value but leaves the first header alone,
    // because of the sign test further down.
    const std::int64_t l = loc < 0 ? -loc : loc;
    if (num != 0) write_imag(num, l, idat, dens);
    if (num == 0) {
        say("**ERROR: Cannot dump image densities (DUMPLANE)");
        return;
    }
    // The header follows the densities, so a failed density write returns without putting a new
    // header at this location.
    write_head(num, l, idat, type, name, progdat, status, history);
    if (num == 0) {
        say("**ERROR: Cannot dump image header (DUMPLANE)");
        return;
    }
    // A section count of 0 is taken as 1, since z is used as a divisor below.
    if (idat.idat(kIzlp) == 0) idat.idat(kIzlp) = 1;
    const std::int64_t z = idat.idat(kIzlp);
    // The first header is refreshed only at some locations to save a read and a write per image.
    // With z = 1 that is each tenth one, so 20 refreshes it and 23 does not; with z = 64 it is the
    // last section of a volume, such as 128.
    const std::int64_t divisor = z == 1 ? 10 : z;
    if (loc < 0 || divisor < 1 || l % divisor != 0) return;

    // The first header keeps its own image name and history; only its counts change.
    std::string first_type(4, ' '), first_name(kIdatTitleChars, ' '), first_history(kIdatHistoryChars, ' ');
    // This replaces the caller's idat with the header of location 1, which is why z was taken from
    // it beforehand. After a refresh idat describes the first image, not the one just stored.
    read_head(num, 1, idat, first_type, first_name, first_history);
    if (num == 0) {
        say("**ERROR: Cannot read first header (DUMPLANE)");
        return;
    }
    // The counts only grow, so rewriting an early location does not shorten a longer file. kIfol
    // counts the locations after the first: l = 20 with z = 1 stores 19 and 20 images, and l = 128
    // with z = 64 stores 127 and 2 volumes.
    if (idat.idat(kIfol) + 1 < l) {
        idat.idat(kIfol) = l - 1;
        idat.idat(kI4lp) = std::max<std::int64_t>(l / z, 1);
    }
    write_head(num, 1, idat, first_type, first_name, " ", status, first_history);
    if (num == 0) say("**ERROR: Cannot update first header (DUMPLANE)");
}

}  // namespace

void dumplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::string_view progdat,
              std::string_view status, std::string_view history, std::span<const double> dens,
              std::string_view type, std::string_view name) {
    dumplane_as(num, idat, loc, progdat, status, history, dens, type, name);
}

void dumplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::string_view progdat,
              std::string_view status, std::string_view history, std::span<const float> values,
              std::string_view type, std::string_view name) {
    dumplane_as(num, idat, loc, progdat, status, history, values, type, name);
}

void inc2d_openim(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
                  std::string_view status, std::string& type, std::int64_t& nx, std::int64_t& ny,
                  std::int64_t& nimages) {
    // A request for no images or a negative number is raised to 1. After a successful open nimages
    // is replaced by the header's count; after a failure it keeps the caller's value.
    std::int64_t nz = 1, i4lp = std::max<std::int64_t>(nimages, 1);
    inc3d_openim(num, file, idat, lbuf, status, type, nx, ny, nz, i4lp);
    if (num != 0) nimages = idat.idat(kI4lp);
}

void inc2d_closeim(std::int64_t& num, Idat& idat) { closeim(num, idat); }

void checkup_2d(const Idat& idat, std::string_view type, bool& is_comp, std::int64_t& first, std::int64_t& last,
                std::int64_t& nloc, std::int64_t& nx, std::int64_t& ny) {
    // The volume limits and depth reported by checkup_3d are dropped; only the limits counted in
    // 2D locations reach the caller.
    std::int64_t first3d = 0, last3d = 0, nz = 0, i4lp = 0, i5lp = 0;
    checkup_3d(idat, type, first3d, last3d, first, last, nloc, nx, ny, nz, i4lp, i5lp, is_comp);
}

void checkout_2d(Idat& idat, std::string_view type, bool& is_comp, const std::int64_t& first1,
                 const std::int64_t& last1, std::int64_t& first2, std::int64_t& last2, std::int64_t& nx,
                 std::int64_t& ny, std::int64_t& ierr) {
    // An output file of volumes takes 2D images as the stack of its sections.
    if (idat.idat(kIzlp) > 1) {
        // A file of four volumes with 64 sections has kIfol = 255, so it becomes 256 images of one
        // section. The change is made in idat before checkout_3d reads it.
        idat.idat(kIzlp) = 1;
        idat.idat(kI4lp) = idat.idat(kIfol) + 1;
    }
    // With one section per volume, volume number and location coincide, so first2 can be passed as
    // the first output volume. It is copied because the 2D start comes back through a separate
    // variable.
    std::int64_t first = first2, last3d_out = 0, first2d_out = 0, nz = 1, i4lp = 0, i5lp = 1, err = 0;
    checkout_3d(idat, type, is_comp, 1, 1, first, last3d_out, first1, last1, first2d_out, last2, nx, ny, nz, i4lp,
                i5lp, err);
    first2 = first2d_out;
    // ierr is only raised here and not cleared, so the caller has to set it to 0 before the call.
    if (err != 0) ierr = 1;
}

void inc2d_read_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string& type, std::string& name,
                     std::string& history) {
    inc3d_io_detail::read_head_at(num, loc, idat, type, name, history,
                                  "**ERROR: Cannot read header (INC3D_READ_HEAD)");
    // A stored section count below 1 becomes 1 in memory, so code that divides by it can use the
    // header directly. The file is not changed.
    if (num != 0 && idat.idat(kIzlp) < 1) idat.idat(kIzlp) = 1;
}

void inc2d_write_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string_view type,
                      std::string_view name, std::string_view progdat, std::string_view status,
                      std::string_view history) {
    // One section: the location itself, whatever IZLP the header carries.
    inc3d_io_detail::write_heads(num, loc, 1, idat, type, name, progdat, status, history);
}

void inc2d_read_dens2d(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
                       std::span<double> dens) {
    inc3d_io_detail::read_sections(num, loc, 1, type, idat, dens, "INC3D_READ_DENS3D",
                                   "**ERROR: Cannot read densities (INC3D_READ_DENS3D)");
}

void inc2d_write_dens2d(std::int64_t& num, const std::int64_t& loc, std::string_view type, Idat& idat,
                        const std::int64_t& nx, const std::int64_t& ny, std::span<const double> dens) {
    inc3d_write_dens3d(num, loc, type, idat, nx, ny, 1, dens);
}

void inc2d_read_head_and_dens2d(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::span<double> dens,
                                std::string& type, std::string& name, std::string& history) {
    // The order matters: the type and idat returned by this call are the inputs of the density
    // read.
    inc2d_read_head(num, loc, idat, type, name, history);
    if (num == 0) {
        say("**ERROR: Cannot read header (INC3D_READ_HEAD_AND_DENS3D)");
        return;
    }
    inc2d_read_dens2d(num, loc, type, idat, dens);
    if (num == 0) say("**ERROR: Cannot read densities (INC3D_READ_HEAD_AND_DENS3D)");
}

void inc2d_write_head_and_dens2d(std::int64_t& num, Idat& idat, const std::int64_t& loc,
                                 std::span<const double> dens, std::string_view progdat, std::string_view status,
                                 std::string_view type, std::string_view name, std::string_view history) {
    // The sizes come from the header, so idat has to be filled before the call. The depth does
    // too: with kIzlp at 64, dens is handed on as 64 sections of nx by ny, and a single image
    // needs a value of 1 or less.
    const std::int64_t nx = idat.idat(13), ny = idat.idat(14);
    const std::int64_t nz = std::max<std::int64_t>(idat.idat(kIzlp), 1);
    inc3d_write_dens3d(num, loc, type, idat, nx, ny, nz, dens);
    if (num == 0) return;
    inc3d_write_head(num, loc, idat, type, name, progdat, status, history);
}

void inc2d_open_grab2d_close(std::int64_t& num, std::string_view file, std::string_view status, std::string& type,
                             Idat& idat, const std::int64_t& loc, std::int64_t& nx, std::int64_t& ny,
                             std::span<double> dens, std::string& name, std::string& history) {
    (void)status;
    std::int64_t nz = 1;
    inc3d_io_detail::grab(num, file, type, idat, loc, nx, ny, nz, dens, name, history, true);
}

void inc2d_open_save2d_close(std::int64_t& num, std::string_view file, std::string_view status,
                             std::string_view type, const Idat& idat, const std::int64_t& loc,
                             const std::int64_t& nx, const std::int64_t& ny, std::span<const double> dens,
                             std::string_view name, std::string_view history, std::string_view progdat) {
    inc3d_open_save3d_close(num, file, status, type, idat, loc, nx, ny, 1, dens, name, history, progdat);
}

void inc2d_open_preset_4d_stack_close(std::int64_t& num, std::string_view file, std::string_view status,
                                      std::string_view type, Idat& idat, const std::int64_t& nx,
                                      const std::int64_t& ny, const std::int64_t& nimages,
                                      std::span<const double> dens, std::string_view name,
                                      std::string_view history, std::string_view progdat) {
    // The 1 is the depth and nimages the number of volumes, so the stack is laid out as volumes of
    // one section each.
    inc3d_open_preset_4d_close(num, file, status, type, idat, nx, ny, 1, nimages, dens, name, history, progdat);
}

void inc2d_save2d(std::string& file, std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                  std::string_view type) {
    // A blank name is replaced in the caller's string, so the caller can see which file was used.
    // The length is kept if it is at least 11: twenty blanks become the name and nine blanks, and
    // an empty string grows to 11 characters.
    if (len_ch(file) == 0) {
        const std::string_view debug = "DEBUG_IMAGE";
        if (file.size() < debug.size()) file.resize(debug.size(), ' ');
        std::fill(file.begin(), file.end(), ' ');
        std::copy(debug.begin(), debug.end(), file.begin());
    }
    inc3d_save3d(file, dens, nx, ny, 1, type);
}

}  // namespace kx
