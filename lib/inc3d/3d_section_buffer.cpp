// Element addresses of voxels and the section buffer of a volume.
#include "inc3d/3d_section_buffer.h"

#include <algorithm>
#include <limits>

#include "base/unx_io_lib.h"
#include "inc2d/dadadulib.h"

namespace kx {

namespace {

// Lets a program work on one volume of an image file section by section, in memory when the whole
// volume fits and straight on the file when it does not. get_3d_volume has to run first: it fills
// the buffer, the index table and the status that the plane routines consult. Sections put into
// the buffer reach the file only through a later put_3d_volume. All of this state belongs to the
// caller; nothing is kept here between calls. Voxel coordinates are also turned into element
// addresses.
constexpr std::int64_t kOut = 6;

struct Geometry {
    std::int64_t s = 0;   // values a section
    std::int64_t nz = 1;  // sections a volume
    bool ok = false;
};

// Section size and section count from the header, refused when they are not positive or their
// product does not fit a 64-bit count.
Geometry geometry(const Idat& idat, bool is_complex) {
    Geometry g;
    std::int64_t nx = 0, ny = 0, nz = 0;
    get_idat_img_size_3d(idat, nx, ny, nz);
    // A header without a positive section count is taken as a single image, so nz is at least 1
    // even when ok stays false.
    g.nz = std::max<std::int64_t>(nz, 1);
    if (nx < 1 || ny < 1) return g;
    std::int64_t s = 0, total = 0;
    // The total is formed only to prove that s * nz fits, so callers may multiply the two once ok
    // is true. A complex 64 x 64 x 10 volume gives s = 8192 and a total of 81920.
    if (__builtin_mul_overflow(nx, ny, &s) || __builtin_mul_overflow(s, is_complex ? 2 : 1, &s) ||
        __builtin_mul_overflow(s, g.nz, &total))
        return g;
    g.s = s;
    g.ok = true;
    return g;
}

std::int64_t location(std::int64_t loc3d, std::int64_t nz, std::int64_t section) {
    // Section 4 of volume 3, with 10 sections a volume, is at 4 + 10*2 = 24.
    return section + nz * (loc3d - 1);
}

void warn_inactive(const char* first_line) {
    write_empty(kOut);
    write_free(kOut, first_line);
    write_free(kOut, "           Ex core calculation can take some time");
}

// The index entry of a section that lies wholly inside buf, else 0.
std::int64_t buffered_at(std::span<const std::int64_t> index, std::int64_t section, std::int64_t s,
                         std::size_t buf_size) {
    if (section < 1 || static_cast<std::size_t>(section) > index.size()) return 0;
    const std::int64_t p = index[static_cast<std::size_t>(section - 1)];
    // The end test subtracts so that a huge p cannot overflow, and testing s first keeps the
    // difference from going negative. With s = 100 and 300 values, p = 201 still fits and 202 does
    // not.
    if (p < 1 || s > static_cast<std::int64_t>(buf_size) || p - 1 > static_cast<std::int64_t>(buf_size) - s) return 0;
    return p;
}

}  // namespace

void inc3d_3dcoos_to_iaddress_real(const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& iz,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                   std::int64_t& address) {
    if (ix < 1 || ix > nx || iy < 1 || iy > ny || iz < 1 || iz > nz) {
        address = -1;
        return;
    }
    // With nx = 3 and ny = 4, voxel (2, 3, 2) gives 3 + 4*(1 + 3*1) = 19, and in a complex volume
    // the pair 37 and 38.
    address = iy + ny * ((ix - 1) + nx * (iz - 1));
}

void inc3d_3dcoos_to_iaddress_comp(const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& iz,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                   std::int64_t& real_address, std::int64_t& imag_address) {
    std::int64_t a = 0;
    inc3d_3dcoos_to_iaddress_real(ix, iy, iz, nx, ny, nz, a);
    if (a < 0) {
        real_address = imag_address = -1;
        return;
    }
    real_address = 2 * a - 1;
    imag_address = 2 * a;
}

void get_3d_volume(std::span<double> buf, std::span<std::int64_t> index, const std::int64_t& buflen,
                   const std::int64_t& index_capacity, std::int64_t& status, std::span<double> plane,
                   std::int64_t& loc3d, std::int64_t& first, std::int64_t& last, std::int64_t& num, Idat& idat,
                   std::string& type, std::string& name, std::string& history, const bool& is_complex,
                   std::int64_t& ierr) {
    if (loc3d <= 0) loc3d = 1;
    const Geometry g = geometry(idat, is_complex);
    // The capacities the caller names count only as far as the arrays really reach.
    const std::int64_t room = std::min<std::int64_t>(buflen, static_cast<std::int64_t>(buf.size()));
    const std::int64_t slots = std::min<std::int64_t>(index_capacity, static_cast<std::int64_t>(index.size()));
    // g.ok has to be tested first, as the product is known to fit only then. Room for the whole
    // volume is required even when first and last select a few sections.
    if (!g.ok || room < g.s * g.nz) {
        warn_inactive("**WARNING: 3D buffer inactive");
        status = -1;
        return;
    }
    if (slots < g.nz) {
        warn_inactive("**WARNING: Buffer for sections of 3D volume inactive");
        status = -1;
        return;
    }
    // Each bound is corrected by itself; if first still exceeds last, nothing is read and the
    // table stays all 0 with a positive status.
    if (first < 1 || first > g.nz) first = 1;
    if (last <= 0 || last > g.nz) last = g.nz;
    if (static_cast<std::int64_t>(plane.size()) < g.s) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Section work array too small (GET_3D_VOLUME)");
        ierr = 1;
        return;
    }
    // Cleared before the first read, so that after a failure the sections not reached show 0 and
    // are not taken for buffered ones.
    std::fill_n(index.begin(), g.nz, 0);
    std::int64_t p = 1;
    for (std::int64_t i = first; i <= last; ++i) {
        getplane(num, idat, location(loc3d, g.nz, i), plane, type, name, history);
        if (num == 0) {
            ierr = 1;
            return;
        }
        // Set only once the read has succeeded. Sections are packed from position 1: first = 3 and
        // s = 100 put 1 in entry 3 and 101 in entry 4.
        index[static_cast<std::size_t>(i - 1)] = p;
        std::copy_n(plane.begin(), g.s, buf.begin() + (p - 1));
        p += g.s;
    }
    if (status <= 0) status = 1;
    ierr = 0;
}

void get_3d_plane(std::span<const double> buf, std::span<const std::int64_t> index, const std::int64_t& status,
                  std::span<double> plane, std::int64_t& loc3d, const std::int64_t& section,
                  const std::int64_t& /*first*/, std::int64_t& num, Idat& idat, std::string& type,
                  std::string& name, std::string& history, const bool& is_complex, std::int64_t& ierr) {
    if (loc3d <= 0) loc3d = 1;
    const Geometry g = geometry(idat, is_complex);
    // The range test must precede location(): section nz + 1 would name the first section of the
    // next volume.
    if (!g.ok || section < 1 || section > g.nz || static_cast<std::int64_t>(plane.size()) < g.s) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: No such section of the 3D volume (GET_3D_PLANE)");
        ierr = 1;
        return;
    }
    // The index carries no volume number, so a buffered section is returned whatever loc3d says; a
    // caller changing volume has to run get_3d_volume again. On a hit num, type, name and history
    // stay as they were.
    const std::int64_t p = status > 0 ? buffered_at(index, section, g.s, buf.size()) : 0;
    if (p > 0) {
        std::copy_n(buf.begin() + (p - 1), g.s, plane.begin());
        ierr = 0;
        return;
    }
    getplane(num, idat, location(loc3d, g.nz, section), plane, type, name, history);
    ierr = num == 0 ? 1 : 0;
}

void put_3d_plane(std::span<double> buf, std::span<const std::int64_t> index, const std::int64_t& status,
                  std::span<const double> plane, std::int64_t& loc3d, const std::int64_t& section,
                  const std::int64_t& /*first*/, std::int64_t& num, Idat& idat, std::string_view type,
                  std::string_view name, std::string_view progdat, std::string_view file_status,
                  std::string_view history, const bool& is_complex, std::int64_t& ierr) {
    if (loc3d <= 0) loc3d = 1;
    const Geometry g = geometry(idat, is_complex);
    if (!g.ok || section < 1 || section > g.nz || static_cast<std::int64_t>(plane.size()) < g.s) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: No such section of the 3D volume (PUT_3D_PLANE)");
        ierr = 1;
        return;
    }
    const std::int64_t p = status > 0 ? buffered_at(index, section, g.s, buf.size()) : 0;
    if (p > 0) {
        // Changes memory alone; num keeps its value and the file is not touched.
        std::copy_n(plane.begin(), g.s, buf.begin() + (p - 1));
        ierr = 0;
        return;
    }
    dumplane(num, idat, location(loc3d, g.nz, section), progdat, file_status, history, plane, type, name);
    ierr = num == 0 ? 1 : 0;
}

void put_3d_volume(std::span<const double> buf, std::span<const std::int64_t> index, const std::int64_t& buflen,
                   const std::int64_t& guard, std::span<double> plane, std::int64_t& loc3d,
                   const std::int64_t& first, const std::int64_t& last, std::int64_t& num, Idat& idat,
                   std::string_view type, std::string_view name, std::string_view progdat,
                   std::string_view file_status, std::string_view history, const bool& is_complex,
                   std::int64_t& ierr) {
    const Geometry g = geometry(idat, is_complex);
    const std::int64_t room = std::min<std::int64_t>(buflen, static_cast<std::int64_t>(buf.size()));
    // This exit comes before the work array test, so an inactive buffer prints no error even with
    // a short plane, and loc3d is not corrected.
    if (guard <= 0 || !g.ok || room < g.s * g.nz) return;
    if (loc3d <= 0) loc3d = 1;
    if (static_cast<std::int64_t>(plane.size()) < g.s) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Section work array too small (PUT_3D_VOLUME)");
        ierr = 1;
        return;
    }
    // Unlike in get_3d_volume, a last of 0 does not mean nz here: it gives an empty range and ierr
    // 0. The bounds get_3d_volume wrote back are already in range.
    const std::int64_t from = std::max<std::int64_t>(first, 1), to = std::min(last, g.nz);
    for (std::int64_t i = from; i <= to; ++i) {
        const std::int64_t p = buffered_at(index, i, g.s, buf.size());
        if (p == 0) continue;
        std::copy_n(buf.begin() + (p - 1), g.s, plane.begin());
        dumplane(num, idat, location(loc3d, g.nz, i), progdat, file_status, history, plane, type, name);
        // Sections before the failing one have already been written and are not undone.
        if (num == 0) {
            ierr = 1;
            return;
        }
    }
    ierr = 0;
}

}  // namespace kx
