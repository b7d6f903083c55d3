// The plane cache for volumes on disk.
#include "excore/3d_bufflib.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/dadadulib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

constexpr std::int64_t kImn = 1, kIfol = 2, kIxlp = 13, kIylp = 14, kIzlp = 61, kI4lp = 62;

void at_least_one(std::int64_t& loc3d) {
    if (loc3d < 1) loc3d = 1;
}

// The plane length P of the header's sizes (doubled for complex data), 0 when it cannot be one.
std::int64_t plane_length(const PlaneCache& c) {
    const std::int64_t ix = c.idat.idat(kIxlp), iy = c.idat.idat(kIylp);
    std::int64_t p = 0;
    if (ix < 1 || iy < 1 || __builtin_mul_overflow(ix, iy, &p) || (c.is_complex && __builtin_mul_overflow(p, 2, &p)))
        return 0;
    return p;
}

std::int64_t location(std::int64_t loc3d, const PlaneCache& c, std::int64_t z) { return (loc3d - 1) * c.izlp + z; }

void put_imn(Idat& idat, std::int64_t loc) { put_into_idat(idat, "IMN", static_cast<double>(loc), loc); }

// The values of slot s (from 1).
std::span<double> slot(PlaneCache& c, std::int64_t s, std::int64_t p) {
    return c.big_3d_buff.subspan(static_cast<std::size_t>((s - 1) * p), static_cast<std::size_t>(p));
}

// Writes plane z from slot s back to the file; false when it fails.
bool write_back(std::int64_t loc3d, PlaneCache& c, std::int64_t s, std::int64_t z, std::int64_t p) {
    const std::int64_t loc = location(loc3d, c, z);
    if (c.num == 0) return false;
    if (loc == 1) {
        // The header of location 1 carries the file's location counts; the header in hand may be
        // that of another location, read since, with smaller ones.
        Idat first = c.idat;
        std::string type(4, ' '), name(80, ' '), history(228, ' ');
        read_head(c.num, 1, first, type, name, history);
        if (c.num == 0) return false;
        c.idat.idat(kIfol) = std::max(c.idat.idat(kIfol), first.idat(kIfol));
        c.idat.idat(kI4lp) = std::max(c.idat.idat(kI4lp), first.idat(kI4lp));
    }
    put_imn(c.idat, loc);
    dumplane(c.num, c.idat, loc, c.progdat, c.status, c.history, slot(c, s, p), c.type, c.name);
    return c.num != 0;
}

// True when voxel (ix, iy, iz) lies inside the volume.
bool inside(const PlaneCache& c, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    const std::int64_t nx = c.idat.idat(kIxlp), ny = c.idat.idat(kIylp);
    return ix >= 1 && ix <= nx && iy >= 1 && iy <= ny && iz >= 1 && iz <= c.izlp &&
           static_cast<std::size_t>(iz) <= c.i_z_pointer.size();
}

// The voxel's element once its plane is resident; -1 when the plane could not be loaded.
std::int64_t resident_voxel(std::int64_t& loc3d, PlaneCache& c, std::int64_t ix, std::int64_t iy, std::int64_t iz,
                            std::int64_t& ierr) {
    std::int64_t& start = c.i_z_pointer[static_cast<std::size_t>(iz - 1)];
    if (start == 0) {
        get_plane_buf(loc3d, c, iz, ierr);
        if (start == 0) {
            ierr = 1;
            return -1;
        }
    }
    const std::int64_t e = start - 1 + (ix - 1) * c.idat.idat(kIylp) + iy - 1;
    if (e < 0 || static_cast<std::size_t>(e) >= c.big_3d_buff.size()) {
        ierr = 1;
        return -1;
    }
    return e;
}

// A voxel of a complex volume is no single value: the voxel routines refuse such a volume.
bool refused_complex(const PlaneCache& c, std::string_view routine, std::int64_t& ierr) {
    if (!c.is_complex && std::string_view(c.type).substr(0, 4) != "COMP") return false;
    write_empty(6);
    write_free(6, "**ERROR: No voxel access to complex volumes (" + std::string(routine) + ")");
    ierr = 1;
    return true;
}

// The bytes of a plane of zeros are zeros in every element type and number format, and what a
// data file does not hold up to its length reads as zeros. The planes of a new volume that lie
// at or beyond the end of the data file therefore need not be written: the file is lengthened to
// the volume's end. Returns the first such plane (IZLP + 1 when there is none, or when the planes
// are to be written as dumplane writes them: a header whose type or sizes the data write would
// refuse).
std::int64_t lengthen_for_zeros(std::int64_t loc3d, PlaneCache& c) {
    std::string type(4, ' ');
    get_from_idat_type(c.idat, type);
    // The data write takes an unknown number format for the local one.
    const std::int64_t held = c.idat.idat(kIdatSlotRealtype), realtype = is_known_realtype(held) ? held : kLocalRealType;
    const std::int64_t ix = c.idat.idat(kIxlp), iy = c.idat.idat(kIylp), none = c.izlp + 1;
    std::int64_t size = 0, end = 0, ierr = 0;
    if (c.num == 0 || !is_image_element_type(type) ||
        (realtype == kRealTypeVax && element_type_of(type) == ElementType::kDble) ||
        !data_byte_position(location(loc3d, c, c.izlp) + 1, ix, iy, type, end))
        return none;
    file_size(c.num, size, ierr);
    if (ierr != 0) return none;
    std::int64_t z = 1;
    for (std::int64_t at = 0; z <= c.izlp; ++z)
        if (!data_byte_position(location(loc3d, c, z), ix, iy, type, at) || at - 1 >= size) break;
    if (z > c.izlp) return none;
    trunc_imfile(c.num, end - 1);
    file_size(c.num, size, ierr);
    return ierr == 0 && size == end - 1 ? z : none;
}

void say(std::string_view line) {
    write_empty(6);
    write_free(6, line);
}

// dumplane of a plane of zeros at location loc without its data, which the file holds already.
void dump_zero_header(PlaneCache& c, std::int64_t loc) {
    c.idat.idat(kImn) = loc;
    if (!is_known_realtype(c.idat.idat(kIdatSlotRealtype))) c.idat.idat(kIdatSlotRealtype) = kLocalRealType;
    write_head(c.num, loc, c.idat, c.type, c.name, c.progdat, c.status, c.history);
    if (c.num == 0) return say("**ERROR: Cannot dump image header (DUMPLANE)");
    if (c.idat.idat(kIzlp) == 0) c.idat.idat(kIzlp) = 1;
    const std::int64_t z = c.idat.idat(kIzlp), divisor = z == 1 ? 10 : z;
    if (divisor < 1 || loc % divisor != 0) return;
    // The first header keeps its own image name and history; only its counts change.
    std::string first_type(4, ' '), first_name(kIdatTitleChars, ' '), first_history(kIdatHistoryChars, ' ');
    read_head(c.num, 1, c.idat, first_type, first_name, first_history);
    if (c.num == 0) return say("**ERROR: Cannot read first header (DUMPLANE)");
    if (c.idat.idat(kIfol) + 1 < loc) {
        c.idat.idat(kIfol) = loc - 1;
        c.idat.idat(kI4lp) = std::max<std::int64_t>(loc / z, 1);
    }
    write_head(c.num, 1, c.idat, first_type, first_name, " ", c.status, first_history);
    if (c.num == 0) say("**ERROR: Cannot update first header (DUMPLANE)");
}

}  // namespace

void init_3d_buffer(std::int64_t& loc3d, PlaneCache& c, std::span<double> section) {
    at_least_one(loc3d);
    if (c.ixlp < 1 || c.iylp < 1) {
        c.ixlp = c.idat.idat(kIxlp);
        c.iylp = c.idat.idat(kIylp);
    }
    if (c.izlp < 1) c.izlp = c.idat.idat(kIzlp);
    std::int64_t p = 0;
    if (c.ixlp < 1 || c.iylp < 1 || c.izlp < 1 || __builtin_mul_overflow(c.ixlp, c.iylp, &p) ||
        (c.is_complex && __builtin_mul_overflow(p, 2, &p)) ||
        p > std::min<std::int64_t>(c.max_buff_size, static_cast<std::int64_t>(c.big_3d_buff.size())) ||
        static_cast<std::size_t>(c.izlp) > c.i_z_pointer.size()) {
        c.mode_3d_buff = -1;
        return;
    }
    c.max_sections = std::min({std::min<std::int64_t>(c.max_buff_size, static_cast<std::int64_t>(c.big_3d_buff.size())) / p,
                               c.izlp, static_cast<std::int64_t>(c.i_buf_pointer.size())});
    if (c.max_sections < 1) {
        c.mode_3d_buff = -1;
        return;
    }
    c.mode_3d_buff = 1;
    c.num_current_sections = 0;
    std::fill(c.i_z_pointer.begin(), c.i_z_pointer.begin() + c.izlp, 0);
    std::fill(c.i_buf_pointer.begin(), c.i_buf_pointer.begin() + c.max_sections, 0);

    if (!c.write_buffer || std::string_view(c.status).substr(0, static_cast<std::size_t>(len_ch(c.status))) == "OLD")
        return;
    // A new volume: every plane exists in the file as zeros.
    if (!vector_count_fits(p, 1, section.size(), "plane values", "INIT_3D_BUFFER")) {
        c.mode_3d_buff = -1;
        return;
    }
    const std::span<double> zero = section.first(static_cast<std::size_t>(p));
    std::fill(zero.begin(), zero.end(), 0.0);
    std::fill(c.history.begin(), c.history.end(), ' ');
    const std::int64_t beyond = lengthen_for_zeros(loc3d, c);
    for (std::int64_t z = 1; z <= c.izlp && c.num != 0; ++z) {
        std::fill(c.progdat.begin(), c.progdat.end(), ' ');
        const std::int64_t loc = location(loc3d, c, z);
        put_imn(c.idat, loc);
        if (z >= beyond) {
            dump_zero_header(c, loc);
        } else {
            dumplane(c.num, c.idat, loc, c.progdat, c.status, c.history, zero, c.type, c.name);
        }
    }
}

void get_voxel_buf(std::int64_t& loc3d, double& value, const std::int64_t& ix, const std::int64_t& iy,
                   const std::int64_t& iz, PlaneCache& c, std::int64_t& ierr) {
    at_least_one(loc3d);
    if (refused_complex(c, "GET_VOXEL_BUF", ierr)) {
        value = 0.0;
        return;
    }
    if (!inside(c, ix, iy, iz)) {
        value = 0.0;
        return;
    }
    const std::int64_t e = resident_voxel(loc3d, c, ix, iy, iz, ierr);
    if (e < 0) {
        value = 0.0;
        return;
    }
    value = c.big_3d_buff[static_cast<std::size_t>(e)];
    ierr = 0;
}

void put_voxel_buf(std::int64_t& loc3d, const double& value, const std::int64_t& ix, const std::int64_t& iy,
                   const std::int64_t& iz, PlaneCache& c, std::int64_t& ierr) {
    at_least_one(loc3d);
    if (refused_complex(c, "PUT_VOXEL_BUF", ierr)) return;
    if (!inside(c, ix, iy, iz)) return;
    const std::int64_t e = resident_voxel(loc3d, c, ix, iy, iz, ierr);
    if (e < 0) return;
    c.big_3d_buff[static_cast<std::size_t>(e)] = value;
    ierr = 0;
}

void get_plane_buf(std::int64_t& loc3d, PlaneCache& c, const std::int64_t& z, std::int64_t& ierr) {
    if (z < 1 || z > c.izlp || static_cast<std::size_t>(z) > c.i_z_pointer.size()) return;
    at_least_one(loc3d);
    std::int64_t& zp = c.i_z_pointer[static_cast<std::size_t>(z - 1)];
    if (zp > 0) {
        ierr = 0;
        return;
    }
    const std::int64_t p = plane_length(c);
    if (c.mode_3d_buff != 1 || p < 1 || c.max_sections < 1 ||
        static_cast<std::size_t>(c.max_sections) > c.i_buf_pointer.size() ||
        c.max_sections > static_cast<std::int64_t>(c.big_3d_buff.size()) / p) {
        ierr = 1;
        return;
    }
    std::int64_t s = 0;
    ierr = 0;
    if (c.num_current_sections < c.max_sections) {
        s = ++c.num_current_sections;
    } else {
        // Replace the plane farthest from z (the first such slot on ties).
        std::int64_t far = -1;
        for (std::int64_t t = 1; t <= c.num_current_sections; ++t) {
            const std::int64_t d = std::abs(z - c.i_buf_pointer[static_cast<std::size_t>(t - 1)]);
            if (d > far) {
                far = d;
                s = t;
            }
        }
        const std::int64_t old = c.i_buf_pointer[static_cast<std::size_t>(s - 1)];
        if (old >= 1 && old <= c.izlp) {
            std::int64_t& op = c.i_z_pointer[static_cast<std::size_t>(old - 1)];
            // A plane whose read failed holds nothing worth writing.
            if (op > 0 && c.write_buffer && !write_back(loc3d, c, s, old, p)) ierr = 1;
            op = 0;
        }
    }
    c.i_buf_pointer[static_cast<std::size_t>(s - 1)] = z;
    const std::span<double> values = slot(c, s, p);
    if (c.num != 0) getplane(c.num, c.idat, location(loc3d, c, z), values, c.type, c.name, c.history);
    if (c.num == 0) {
        std::fill(values.begin(), values.end(), 0.0);
        ierr = 1;
        return;
    }
    zp = (s - 1) * p + 1;
}

void exit_3d_buffer(std::int64_t& loc3d, PlaneCache& c, std::int64_t& ierr) {
    at_least_one(loc3d);
    if (c.mode_3d_buff == -1) return;
    if (c.is_complex && c.type.substr(0, 4) != "COMP") {
        write_empty(6);
        write_free(6, "**ERROR: inconsistent COMP type definition");
        errline("EXIT_3D_BUFFER");
        return;  // only inside the command shell does errline return
    }
    if (!c.write_buffer) {
        write_empty(6);
        write_free(6, "**WARNING: 3D File is NOT flushed to disk");
        ierr = 1;
        return;
    }
    const std::int64_t p = plane_length(c);
    ierr = 0;
    for (std::int64_t s = 1; s <= c.num_current_sections; ++s) {
        const std::int64_t z = c.i_buf_pointer[static_cast<std::size_t>(s - 1)];
        if (z < 1 || z > c.izlp || c.i_z_pointer[static_cast<std::size_t>(z - 1)] == 0) continue;
        if (p < 1 || !write_back(loc3d, c, s, z, p)) ierr = 1;
    }
    c.num_current_sections = 0;
}

}  // namespace kx
