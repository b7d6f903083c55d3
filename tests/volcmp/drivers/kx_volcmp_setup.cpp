// Test driver: volcmp up to the comparison loop. It runs the dialogue, the sub-image preparation
// and the set-up exactly as volcmp does, then prints the settings they fixed as "NAME=value"
// lines in place of the comparisons.
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "volcmp/volcmp_settings.h"

namespace {

// Text settings are cut to the length kx::len_ch gives before they are printed, so that fill
// characters do not end up in the value.
std::string t(const std::string& s) { return s.substr(0, static_cast<std::size_t>(kx::len_ch(s))); }
// One letter per flag lets several flags be joined into one value; a reader tells them apart by
// position alone.
std::string b(bool v) { return v ? "T" : "F"; }
std::string i(std::int64_t v) { return std::to_string(v); }
// std::to_string prints a double with six decimals, so 2.5 comes out as 2.500000 and a nonzero
// value below 0.0000005 as zero.
std::string r(double v) { return std::to_string(v); }

// The leading @ sets these lines apart from whatever else the dialogue and the set-up print on
// unit 6.
void put(const std::string& key, const std::string& value) { kx::write_line(6, "@" + key + "=" + value); }

}  // namespace

int main() {
    static kx::VolcmpSettings s;
    kx::volcmp_dialogue(s);
    put("GUI_RUN", b(s.GUI_RUN));
    put("THREED_OPERATION", b(s.THREED_OPERATION));
    put("MODE_CRITERION", t(s.MODE_CRITERION));
    put("FLAGS", b(s.MODE_FSC) + b(s.MODE_FCI) + b(s.MODE_PHASE_RESIDUAL) + b(s.MODE_DPR) + b(s.MODE_III));
    put("HALF_BIT", b(s.USE_HALF_BIT_CRITERION));
    put("ANISO", b(s.TEST_FOR_ANISOTROPIC_RESOLUTION) + b(s.LOOK_AT_TOPVIEWS_ANISOTROPIC_FSC) +
                     b(s.LOOK_AT_SIDEVIEWS_ANISOTROPIC_FSC) + " " + r(s.BETA_LOW_THRESHOLD));
    put("SCHEME", b(s.COMPARE_ONE_REFERENCE) + b(s.COMPARE_PARALLEL) + b(s.COMPARE_SEQUENTIAL) +
                      b(s.COMPARE_PAIRS) + b(s.NO_NORMALIZATION));
    put("III_REF", b(s.FIRST_IS_REFERENCE) + b(s.CENTROID_IS_REFERENCE) + b(s.SUM_HALF_DATASETS));
    put("WEIGH", b(s.RADIALLY_WEIGH_FCI_CURVE));
    put("FILE1", t(s.FILENAME1) + " " + i(s.I3D_FIRST1) + " " + i(s.I3D_LAST1));
    put("FILE2", t(s.FILENAME2) + " " + i(s.I3D_FIRST2) + " " + i(s.I3D_LAST2));
    put("SUB", i(s.IXLP2) + " " + i(s.IYLP2) + " " + i(s.IZLP2) + " " + i(s.IX_COORD) + " " + i(s.IY_COORD));
    put("PLTNAME", t(s.PLTNAME));
    put("CSV", b(s.CSV_OUTPUT));
    put("SIGMA", r(s.SIGMA_THRESHOLD));
    put("POINTGROUP", t(s.POINTGROUP));
    put("FILL", r(s.FILL_DEGREE));
    put("APV", r(s.ANGSTROM_PER_VOXEL));
    put("FULL_OUT", b(s.FULL_OUT));
    put("PLT", b(s.PLT_OUTPUT));
    // The preparation belongs between the dialogue and the set-up, so that the set-up starts from
    // the settings as the preparation leaves them.
    if (s.MODE_III) kx::volcmp_iii_prepare(s);
    kx::volcmp_setup(s);
    // THREED_OPERATION, MODE_CRITERION, APV, PLT and CSV are printed both before and after this
    // line, since the set-up may change them. A reader has to use this marker to tell the two
    // values apart; the later PLT and CSV lines also carry the file name.
    put("SETUP", "done");
    put("THREED_OPERATION", b(s.THREED_OPERATION));
    put("MODE_CRITERION", t(s.MODE_CRITERION));
    put("SAME_FILE", b(s.SAME_FILE));
    put("SIZE", i(s.IX) + " " + i(s.IY) + " " + i(s.IZ));
    put("RANGE1", i(s.I3D_FIRST1) + " " + i(s.I3D_LAST1) + " " + i(s.I2D_FIRST1) + " " + i(s.I2D_LAST1));
    put("RANGE2", i(s.I3D_FIRST2) + " " + i(s.I3D_LAST2) + " " + i(s.I2D_FIRST2) + " " + i(s.I2D_LAST2));
    put("REAL", b(s.INPUT_REAL) + b(s.REFERENCE_REAL));
    put("SYMMETRY_FACTOR", r(s.SYMMETRY_FACTOR));
    put("LL_DENS", i(s.LL_DENS));
    put("MAXRING", i(s.MAXRING));
    put("APV", r(s.ANGSTROM_PER_VOXEL));
    put("PLT", b(s.PLT_OUTPUT) + " " + t(s.PLTNAME));
    put("CSV", b(s.CSV_OUTPUT) + " " + t(s.CSVNAME));
    // A unit number of 0 means that no file is open on it, so TT here stands for two open inputs.
    put("OPEN", b(s.NUM1 != 0) + b(s.NUM2 != 0));
    kx::stop_process(0);
}
