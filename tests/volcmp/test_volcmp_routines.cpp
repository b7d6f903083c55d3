// volcmp's pieces that need no dialogue: the mode and reference answers, the sub-image corner and
// name, and the cutting of boxes out of every volume of a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "../common/pairs.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "inc3d/inc3d_io_lib.h"
#include "volcmp/volcmp_dialogue.h"
#include "volcmp/volcmp_info.h"
#include "volcmp/volcmp_subvolume.h"

namespace {

namespace fs = std::filesystem;
using kx::VolcmpSettings;
using Vec = std::vector<double>;

// Cuts the padded criterion at its first blank, so a field that was never set reads as an empty
// string.
std::string crit(const VolcmpSettings& s) { return s.MODE_CRITERION.substr(0, s.MODE_CRITERION.find(' ')); }

// Joins the switches in the column order given at ModeCase::flags; the order of this list and that
// of the table strings must be changed together.
std::string flags(const VolcmpSettings& s) {
    std::string f;
    for (bool b : {s.MODE_FSC, s.MODE_FCI, s.MODE_PHASE_RESIDUAL, s.MODE_DPR, s.MODE_III, s.USE_HALF_BIT_CRITERION,
                   s.THREED_OPERATION, s.PLT_OUTPUT})
        f += b ? 'T' : 'F';
    return f;
}

struct ModeCase {
    bool threed;
    const char* answer;
    bool ok;
    const char* criterion;
    const char* flags;  // FSC FCI PR DPR III half-bit 3D PLT
    bool anisotropic, fsc;
};

TEST(volcmpDialogue, ModeAnswersSelectTheirCurveFamily) {
    // An answer may be the short word, the long one, both joined by a slash, or a shortened form
    // that fits one choice only: FOURIER-CROSS is accepted, FOURIER is refused. The ring words FRC
    // and FRPR switch the 3D operation off, while the shell words leave it as it was.
    const ModeCase cases[] = {
        {true, "ANISOTROPIC", true, "", "FFFFFFTT", true, false},
        {false, "ANISOTROPIC", false, "", "FFFFFFFF", false, false},
        {true, "FSC/FOURIER-SHELL-CORRELATION", true, "FSC", "TFFFFTTT", false, true},
        {true, "FOURIER-SHELL-CORRELATION", true, "FSC", "TFFFFTTT", false, true},
        {true, "FCI/FOURIER-CROSS-INFORMATION", true, "FCI", "FTFFFFTT", false, false},
        {true, "FOURIER-CROSS", true, "FCI", "FTFFFFTT", false, false},
        {true, "FRC", true, "FRC", "TFFFFTFT", false, false},
        {false, "FOURIER-RING-CORRELATION", true, "FRC", "TFFFFTFT", false, false},
        {true, "FRPR", true, "FRPR", "FFTFFFFT", false, false},
        {false, "FOURIER-RING-PHASE-RESIDUAL", true, "FRPR", "FFTFFFFT", false, false},
        {false, "FSPR/FOURIER-SHELL-PHASE-RESIDUAL", true, "FSPR", "FFTFFFFT", false, false},
        {true, "FOURIER-SHELL-PHASE", true, "FSPR", "FFTFFFTT", false, false},
        {true, "DIFFERENTIAL-PHASE-RESIDUAL", true, "DPR", "FFFTFFTT", false, false},
        {true, "DPR/DIFFERENTIAL-PHASE-RESIDUAL", true, "DPR", "FFFTFFTT", false, false},
        {true, "INFORMATION-IN-IMAGES", true, "FCI", "FTFFTFTT", false, false},
        {false, "III/INFORMATION-IN-IMAGES", true, "FCI", "FTFFTFFT", false, false},
        {true, "FOURIER", false, "", "FFFFFFTF", false, false},
        {true, "XYZ", false, "", "FFFFFFTF", false, false},
    };
    for (const ModeCase& c : cases) {
        // Settings are built anew for each case because an answer only has to set its own
        // switches; leftovers from the previous answer would hide a missing one.
        VolcmpSettings s;
        s.THREED_OPERATION = c.threed;
        bool aniso = false, fsc = false;
        EXPECT_EQ(kx::volcmp_apply_mode_answer(s, c.answer, aniso, fsc), c.ok) << c.answer;
        EXPECT_EQ(crit(s), c.criterion) << c.answer;
        std::string want = c.flags;
        // Index 7 is the PLT letter: only an accepted answer may switch the plot output on.
        if (!c.ok) want[7] = 'F';
        if (c.ok && c.anisotropic) want[7] = 'T';
        EXPECT_EQ(flags(s), want) << c.answer;
        EXPECT_EQ(aniso, c.anisotropic) << c.answer;
        // This flag is true for FSC alone. FRC also sets MODE_FSC but must not raise it.
        EXPECT_EQ(fsc, c.fsc) << c.answer;
    }
}

TEST(volcmpDialogue, ReferenceAnswersSetOneScheme) {
    struct Case {
        bool iii;
        const char* answer;
        bool ok;
        const char* set;  // one-ref parallel sequential pairs no-norm | first centroid sum-halves
    };
    // PA fits both PARALLEL_COMPARISON and PAIRS_SEQUENTIAL_COMPARISON, so it is refused and sets
    // nothing. Two answers set a pair of switches: NO_NORMALIZATION_PARALLEL also selects the
    // parallel scheme, and SUM_HALF_DATASETS also selects the centroid. With MODE_III on, the
    // ordinary schemes are not accepted.
    const Case cases[] = {
        {false, "ONE_REFERENCE", true, "TFFFF|FFF"},
        {false, "PARALLEL_COMPARISON", true, "FTFFF|FFF"},
        {false, "PAIRS_SEQUENTIAL_COMPARISON", true, "FFFTF|FFF"},
        {false, "SEQUENTIAL_COMPARISON", true, "FFTFF|FFF"},
        {false, "NO_NORMALIZATION_PARALLEL", true, "FTFFT|FFF"},
        {false, "PA", false, "FFFFF|FFF"},
        {true, "FIRST_IS_REFERENCE", true, "FFFFF|TFF"},
        {true, "CENTROID_IS_REFERENCE", true, "FFFFF|FTF"},
        {true, "SUM_HALF_DATASETS", true, "FFFFF|FTT"},
        {true, "ONE_REFERENCE", false, "FFFFF|FFF"},
    };
    for (const Case& c : cases) {
        VolcmpSettings s;
        s.MODE_III = c.iii;
        EXPECT_EQ(kx::volcmp_apply_reference_answer(s, c.answer), c.ok) << c.answer;
        std::string got;
        for (bool b : {s.COMPARE_ONE_REFERENCE, s.COMPARE_PARALLEL, s.COMPARE_SEQUENTIAL, s.COMPARE_PAIRS,
                       s.NO_NORMALIZATION})
            got += b ? 'T' : 'F';
        got += '|';
        for (bool b : {s.FIRST_IS_REFERENCE, s.CENTROID_IS_REFERENCE, s.SUM_HALF_DATASETS}) got += b ? 'T' : 'F';
        EXPECT_EQ(got, c.set) << c.answer;
    }
}

TEST(volcmpDialogue, ArgumentsChooseTheRunMode) {
    struct Case {
        const char *a1, *a2;
        bool gui, threed;
    };
    // The GUI word is found in either case, inside a longer word and after leading blanks. The 2D
    // choice needs both arguments to fit, as MOD2D with FCI stays 3D, and it depends on case, as
    // the lower-case 2d_3d stays 3D too.
    const Case cases[] = {{"gui_fsc", "", true, true},      {"FSC_GUI_SEQ", "", true, true},
                          {"  fsc_gui", "", true, true},    {"MOD2D", "FRC", false, false},
                          {"2D_3D", "2D_IMAGE", false, false}, {"2d_3d", "2D_IMAGE", false, true},
                          {"MOD2D", "FCI", false, true},    {"", "", false, true}};
    for (const Case& c : cases) {
        VolcmpSettings s;
        kx::volcmp_mode_from_arguments(s, c.a1, c.a2);
        EXPECT_EQ(s.GUI_RUN, c.gui) << c.a1;
        EXPECT_EQ(s.THREED_OPERATION, c.threed) << c.a1;
    }
}

TEST(volcmpInfo, SubImageCornerAndAlignedName) {
    std::int64_t cx = 0, cy = 0, sx = 0, sy = 0;
    // A centre of 0 asks for the middle, which is written back: 4096 / 2 + 1 = 2049. The corner is
    // the centre minus half the box, 2049 - 256 = 1793.
    kx::volcmp_sub_image_start(4096, 4096, 512, 512, cx, cy, sx, sy);
    EXPECT_EQ((std::vector<std::int64_t>{cx, cy, sx, sy}), (std::vector<std::int64_t>{2049, 2049, 1793, 1793}));
    cx = 100;
    cy = 50;
    kx::volcmp_sub_image_start(4096, 4096, 512, 512, cx, cy, sx, sy);
    // The corner is not moved into the image: 100 - 256 = -156 and 50 - 256 = -206. The cutting
    // routine accepts such corners and fills the outside with zeros.
    EXPECT_EQ((std::vector<std::int64_t>{sx, sy}), (std::vector<std::int64_t>{-156, -206}));
    EXPECT_EQ(kx::volcmp_aligned_name("stack" + std::string(507, ' ')), "stack_align");
    const std::string longest(510, 'a');
    const std::string aligned = kx::volcmp_aligned_name(longest);
    EXPECT_EQ(aligned.size(), 510u);
    // The result is held to 510 characters by shortening the name and not the suffix: 510 - 6 =
    // 504 characters remain in front of _align.
    EXPECT_EQ(aligned, std::string(504, 'a') + "_align");
}

// ---- Cutting boxes out of files ------------------------------------------------------------------

using kx::testing_common::test_volume;
using kx::testing_common::voxel_value;

using kx::testing_common::printed;

class volcmpCut : public kx::testing_common::PairFilesTest {
protected:
    void SetUp() override {
        enter("kx_volcmp_", "volcmpgtest");
    }
    void TearDown() override {
        leave();
    }
};

TEST_F(volcmpCut, EveryVolumeIsCutWithZerosOutsideTheInput) {
    write_volumes("vols", 4, 5, 3, 2);
    // Coordinates count from 1. The box covers x 3 to 5, y -1 to 2 and z 2 to 4 of a 4x5x3 volume,
    // so it sticks out on all three axes and just 2 * 2 * 2 = 8 of its 36 voxels lie inside. ierr
    // starts at 1, so a 0 afterwards was set by the routine.
    std::int64_t x0 = 3, y0 = -1, z0 = 2, mx = 3, my = 4, mz = 3, ierr = 1;
    kx::inc3dt_subfile_general("vols", "cut", x0, y0, z0, mx, my, mz, ierr);
    ASSERT_EQ(ierr, 0);
    kx::Idat idat;
    std::string type(4, ' ');
    std::int64_t num = 0, lbuf = 0, nx = 0, ny = 0, nz = 0, n = 0;
    kx::inc3d_openim(num, "cut", idat, lbuf, "OLD", type, nx, ny, nz, n);
    ASSERT_NE(num, 0);
    EXPECT_EQ((std::vector<std::int64_t>{nx, ny, nz, n}), (std::vector<std::int64_t>{3, 4, 3, 2}));
    for (std::int64_t v = 1; v <= 2; ++v) {
        // The buffer is filled with -1 so that a voxel the reader never wrote cannot pass for one
        // of the expected zeros.
        Vec dens(36, -1.0);
        std::string name(80, ' '), history(228, ' ');
        kx::inc3d_read_head_and_dens3d(num, idat, v, dens, type, name, history);
        ASSERT_NE(num, 0);
        // Name and history have to travel with each volume into the cut file; the number in the
        // name shows that the second volume was not given the first one's header.
        EXPECT_EQ(name.substr(0, 9), "volume " + std::to_string(v) + " ");
        EXPECT_EQ(history.substr(0, 12), "made;WRITER;");
        std::size_t k = 0;
        // y runs fastest, then x, then z, and k follows that storage order; swapping the loops
        // would compare the wrong voxels.
        for (std::int64_t iz = 1; iz <= 3; ++iz)
            for (std::int64_t ix = 1; ix <= 3; ++ix)
                for (std::int64_t iy = 1; iy <= 4; ++iy, ++k) {
                    // Box index 1 falls on the corner itself, hence the - 1: ix = 3 gives 3 + 3 -
                    // 1 = 5, just past the x size of 4, and expects 0.
                    const std::int64_t sx = x0 + ix - 1, sy = y0 + iy - 1, sz = z0 + iz - 1;
                    const bool inside = sx >= 1 && sx <= 4 && sy >= 1 && sy <= 5 && sz >= 1 && sz <= 3;
                    EXPECT_EQ(dens[k], inside ? voxel_value(v, sx, sy, sz) : 0.0) << v << " " << k;
                }
    }
    kx::inc3d_closeim(num, idat);
}

TEST_F(volcmpCut, RefusalsNameTheFile) {
    write_volumes("cplx", 2, 2, 2, 1, "COMP");
    std::int64_t x0 = 1, y0 = 1, z0 = 1, m = 2, ierr = 0;
    std::string out = printed([&] { kx::inc3dt_subfile_general("missing", "cut", x0, y0, z0, m, m, m, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\n **ERROR: Cannot get file information (INC3DT_SUBFILE_GENERAL)\n          File = missing\n"),
              std::string::npos)
        << out;
    out = printed([&] { kx::inc3dt_subfile_general("cplx", "cut", x0, y0, z0, m, m, m, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("**ERROR: Complex input cannot be cut"), std::string::npos) << out;
    // Both refusals must come before the output is created, so that no header file is left behind
    // for a cut that was not made.
    EXPECT_FALSE(fs::exists("cut.hed"));
}

}  // namespace
