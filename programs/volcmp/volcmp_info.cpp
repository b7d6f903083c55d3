// volcmp's information-in-images mode: the same sub-image is cut out of every image of a stack,
// the sub-images are aligned to each other, and the request becomes a sequential comparison of
// the aligned sub-images with summed cross-information curves.
#include "volcmp/volcmp_info.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/alignlib_general.h"
#include "inc2d/alignlib_translational.h"
#include "volcmp/volcmp_subvolume.h"

namespace kx {
namespace {

using uib_text::put_text;
using uib_text::trimmed;

// The image pairs of this mode (cut sub-images, aligned sub-images, reference sum) that this run
// created: a failed run removes them again, and never a pair that was there before it.
std::vector<std::string> g_created_pairs;

bool pair_exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name + ".hed", ec) || std::filesystem::exists(name + ".img", ec);
}

[[noreturn]] void volcmp_fatal() {
    volcmp_iii_discard_pairs();
    errline(kVolcmpShortName);
    stop_process(1);
}

constexpr const char* kReferenceSum = "Total_Sum_of_Aligned_Images";

// The sub-images aligned to each other with the fixed parameters of this mode; the maximum shift
// is a fraction of half the smaller size of the input stack (nx, ny).
void align_general(const VolcmpSettings& s, const std::string& input, const std::string& output,
                   std::int64_t nx, std::int64_t ny, std::int64_t images, std::int64_t& ierr) {
    double max_shift = 0.05;
    get_maxshift(max_shift, nx, ny);
    inc2dt_align_general(input, output, kReferenceSum, 0.8, 0.05, 4, 0.0, 0.8, 0, max_shift,
                         -180.0, 180.0, 3, s.CENTROID_IS_REFERENCE, s.SUM_HALF_DATASETS, images <= 100, ierr);
}

}  // namespace

void volcmp_iii_discard_pairs() {
    for (const std::string& name : g_created_pairs) {
        std::int64_t ierr = 0;
        delete_image_files(name, ierr);
    }
    g_created_pairs.clear();
}

std::string volcmp_aligned_name(const std::string& input) {
    std::string base(trimmed(input));
    if (base.size() + 6 > 512) base.resize(base.size() >= 6 ? base.size() - 6 : 0);
    return base + "_align";
}

void volcmp_sub_image_start(std::int64_t ix1, std::int64_t iy1, std::int64_t ixlp2, std::int64_t iylp2,
                            std::int64_t& ix_coord, std::int64_t& iy_coord, std::int64_t& start_x,
                            std::int64_t& start_y) {
    if (ix_coord == 0 && iy_coord == 0) {
        ix_coord = ix1 / 2 + 1;
        iy_coord = iy1 / 2 + 1;
    }
    start_x = ix_coord - ixlp2 / 2;
    start_y = iy_coord - iylp2 / 2;
}

void volcmp_iii_prepare(VolcmpSettings& s) {
    std::string pid(80, ' ');
    std::int64_t n = 0;
    get_process_name(pid, n);
    std::string scratch = "scratch_" + std::string(trimmed(pid));
    if (scratch.size() > 512) scratch.resize(512);
    const std::string aligned = volcmp_aligned_name(s.FILENAME1);
    marktime(s.ITOUT, "Creating sub-images/volumes");

    std::int64_t kind = 0, ix1 = 0, iy1 = 0, iz1 = 0, i4lp = 0, i5 = 0, n2d = 0;
    std::string type(4, ' ');
    const std::string input(trimmed(s.FILENAME1));
    get_korvex_file_basics(input, kind, ix1, iy1, iz1, i4lp, i5, type, n2d);
    if (kind < 2 || ix1 < 1 || iy1 < 1) {
        write_line(s.ITOUT, "");
        write_line(s.ITOUT, " **ERROR: Cannot get input file information");
        write_line(s.ITOUT, "          File = " + input);
        volcmp_fatal();
    }
    if (iz1 > 1) {
        write_line(s.ITOUT, "");
        write_line(s.ITOUT, " **ERROR: INFORMATION_IN_IMAGES is a measure for 2D images");
        write_line(s.ITOUT, "          but the input file contains a 3D volume");
        volcmp_fatal();
    }
    s.THREED_OPERATION = false;
    g_created_pairs.clear();
    for (const std::string& name : {scratch, aligned, std::string(kReferenceSum)})
        if (!pair_exists(name)) g_created_pairs.push_back(name);
    std::int64_t start_x = 0, start_y = 0, start_z = 1;
    volcmp_sub_image_start(ix1, iy1, s.IXLP2, s.IYLP2, s.IX_COORD, s.IY_COORD, start_x, start_y);

    std::int64_t ierr = 0;
    inc3dt_subfile_general(input, scratch, start_x, start_y, start_z, s.IXLP2, s.IYLP2, s.IZLP2, ierr);
    if (ierr != 0) {
        write_line(s.ITOUT, "");
        write_line(s.ITOUT, " **ERROR: Cannot extract 3D volumes/2D images");
        volcmp_fatal();
    }

    if (s.CENTROID_IS_REFERENCE) {
        marktime(s.ITOUT, "Aligning sub-images to centroid");
        write_line(s.ITOUT, "");
    } else if (s.FIRST_IS_REFERENCE) {
        marktime(s.ITOUT, "Aligning sub-images to first location");
        write_line(s.ITOUT, "");
    }
    align_general(s, scratch, aligned, ix1, iy1, i4lp, ierr);
    if (ierr != 0) {
        write_line(s.ITOUT, "");
        write_line(s.ITOUT, " **ERROR: Cannot align 3D volumes/2D images");
        volcmp_fatal();
    }

    put_text(s.FILENAME1, aligned);
    put_text(s.FILENAME2, aligned);
    s.I3D_FIRST2 = s.I3D_LAST2 = 1;
    s.SAME_FILE = s.COMPARE_SEQUENTIAL = s.SUM_CURVES = true;
}

}  // namespace kx
