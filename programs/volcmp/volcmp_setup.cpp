// volcmp's set-up: the input and reference files tested against the settings, the volume/image
// mode reconciled with the input, the location ranges, voxel size and symmetry factor fixed, the
// work arrays allocated and the curve files and both image pairs opened.
#include "volcmp/volcmp_setup.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "base/pltlib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "fft/cuda_dummy.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc3d/ang_lib.h"
#include "inc3d/inc3d_io_lib.h"
#include "volcmp/volcmp_info.h"
#include "volcmp/volcmp_spectrum.h"

namespace kx {
namespace {

using uib_text::put_text;
using uib_text::trimmed;

// Each check runs in a fixed order on the one shared VolcmpSettings, because later steps use what
// earlier ones left there: the input header gives the sizes, the sizes give the work arrays, and
// the reference must then match them. Fatal findings go through refuse, which prints, cleans up
// and ends the run; a curve file that cannot be opened only switches its own output off. The curve
// files are opened after the header checks and just before the image pairs, and g_created
// remembers which of them are new, so that a later failure can remove exactly those.
constexpr const char* kRoutine = "VOLCMP";
const std::string kIndent(9, ' ');   // under the text of "**ERROR: "
const std::string kWarnIndent(11, ' ');  // under the text of "**WARNING: "

// The converter fills a 24-character buffer and reports the used length in n. The longest 64-bit
// value has 20 characters with its sign, so the buffer is wide enough for every argument.
std::string int_text(std::int64_t v) {
    std::string t(24, ' ');
    std::int64_t n = 0, ierr = 0;
    integer_to_text(v, t, n, ierr);
    return t.substr(0, static_cast<std::size_t>(n));
}

// substr clips at the end of text, so a text shorter than head compares unequal instead of being
// read past its end. Testing only the start also lets the blank-padded settings be compared with
// plain literals.
bool begins(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Curve files this run created, removed again when the run fails.
struct CreatedOutputs {
    // An empty name means there is nothing to remove. A file that was there before the run is not
    // entered here, so a failed run closes it but does not delete it.
    std::string plt, csv;
} g_created;

// Puts one blank before the text, while an empty line is written without it.
void say(const VolcmpSettings& s, std::string_view line) {
    write_line(s.ITOUT, line.empty() ? std::string() : " " + std::string(line));
}

// The message is written first, then the curve files are closed and removed, and only then is
// errline called, since it may end the program. When errline returns, as it can inside the command
// shell, stop_process ends the run; callers rely on this and have no code for coming back.
[[noreturn]] void refuse(VolcmpSettings& s, std::initializer_list<std::string> lines) {
    write_line(s.ITOUT, "");
    for (const std::string& l : lines) say(s, l);
    volcmp_discard_outputs(s);
    errline(kVolcmpShortName);
    stop_process(1);
}

// The settings hold names padded with blanks to their declared length, and this gives the bare
// name for opening files and for messages.
std::string name_of(const std::string& file) { return std::string(trimmed(file)); }

// The result starts at 0, and callers treat a size of 0 or below as not given.
double pixel_size(const Idat& idat) {
    double r = 0;
    std::int64_t i = 0;
    get_from_idat(idat, "PIXSIZE", r, i);
    return r;
}

template <typename T>
void alloc(std::vector<T>& v, std::int64_t n, const char* name) {
    ea_alloc(v, n, name, kRoutine);
}

// Overload for the volume buffers, which are not plain vectors of the template above. The byte
// size is tested before the count is cast to size_t, and both exceptions a resize can raise for
// want of room end in the same report, naming the array.
void alloc(VolcmpVolume& v, std::int64_t n, const char* name) {
    if (!ea_size_ok(n, static_cast<std::int64_t>(sizeof(double)))) ea_buf(n, name, kRoutine);
    try {
        v.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        ea_buf(n, name, kRoutine);
    } catch (const std::length_error&) {
        ea_buf(n, name, kRoutine);
    }
}

// Needs IX, IY, IZ, LL_DENS, MAXRING and HALF_SPECTRA to be set already. The curve arrays get one
// value per ring, and the summed and low/high beta ones are allocated only when their option is
// on, so other code must test the same flags before using them.
void allocate_work_arrays(VolcmpSettings& s) {
    // A half spectrum takes little more than half the room of the full complex volume: for 64 x 64
    // x 64 voxels it is 2*64*64*33 = 270336 doubles against LL_DENS = 524288.
    const std::int64_t dens = s.HALF_SPECTRA ? volcmp_half_spectrum_values(s.IX, s.IY, s.IZ) : s.LL_DENS;
    alloc(s.DENS1_3D, dens, "DENS1_3D");
    alloc(s.DENS2_3D, dens, "DENS2_3D");
    const std::int64_t m = s.MAXRING;
    alloc(s.VOLCMP_PHASE_RESIDUAL, m, "VOLCMP_PHASE_RESIDUAL");
    alloc(s.DPR_DIFFERENTIAL_PHASE_RESIDUAL, m, "DPR_DIFFERENTIAL_PHASE_RESIDUAL");
    alloc(s.FOURIER_CROSS_INFORMATION, m, "FOURIER_CROSS_INFORMATION");
    alloc(s.SIGMA_CURVE, m, "SIGMA_CURVE");
    alloc(s.ONE_BIT_CURVE, m, "ONE_BIT_CURVE");
    alloc(s.HALF_BIT_CURVE, m, "HALF_BIT_CURVE");
    alloc(s.RADIAL_SPECTRUM_1, m, "RADIAL_SPECTRUM_1");
    alloc(s.RADIAL_SPECTRUM_2, m, "RADIAL_SPECTRUM_2");
    alloc(s.FSC_VOLCMP_CORRELATION, m, "FSC_VOLCMP_CORRELATION");
    alloc(s.N_VOXELS_PER_RADIUS, m, "N_VOXELS_PER_RADIUS");
    if (s.SUM_CURVES) alloc(s.SUM_FOURIER_CROSS_INFORMATION, m, "SUM_FOURIER_CROSS_INFORMATION");
    if (s.TEST_FOR_ANISOTROPIC_RESOLUTION) {
        alloc(s.FSC_VOLCMP_CORRELATION_LOWBETA, m, "FSC_VOLCMP_CORRELATION_LOWBETA");
        alloc(s.FSC_VOLCMP_CORRELATION_HIGHBETA, m, "FSC_VOLCMP_CORRELATION_HIGHBETA");
        alloc(s.N_VOXELS_PER_RADIUS_LOWBETA, m, "N_VOXELS_PER_RADIUS_LOWBETA");
        alloc(s.N_VOXELS_PER_RADIUS_HIGHBETA, m, "N_VOXELS_PER_RADIUS_HIGHBETA");
        alloc(s.RADIAL_SPECTRUM_1_LOWBETA, m, "RADIAL_SPECTRUM_1_LOWBETA");
        alloc(s.RADIAL_SPECTRUM_2_LOWBETA, m, "RADIAL_SPECTRUM_2_LOWBETA");
        alloc(s.RADIAL_SPECTRUM_1_HIGHBETA, m, "RADIAL_SPECTRUM_1_HIGHBETA");
        alloc(s.RADIAL_SPECTRUM_2_HIGHBETA, m, "RADIAL_SPECTRUM_2_HIGHBETA");
        alloc(s.FOURIER_CROSS_INFORMATION_LOWBETA, m, "FOURIER_CROSS_INFORMATION_LOWBETA");
        alloc(s.FOURIER_CROSS_INFORMATION_HIGHBETA, m, "FOURIER_CROSS_INFORMATION_HIGHBETA");
        if (s.SUM_CURVES) {
            alloc(s.SUM_FOURIER_CROSS_INFORMATION_LOWBETA, m, "SUM_FOURIER_CROSS_INFORMATION_LOWBETA");
            alloc(s.SUM_FOURIER_CROSS_INFORMATION_HIGHBETA, m, "SUM_FOURIER_CROSS_INFORMATION_HIGHBETA");
        }
    }
    alloc(s.GRAPHICS_ARRAY, 2 * m, "GRAPHICS_ARRAY");
    alloc(s.HORIZONTAL_COOS, 2 * m, "HORIZONTAL_COOS");
}

// Header of location 1 and the range check of one file. false: the header cannot be read.
bool file_information(VolcmpSettings& s, const std::string& file, Idat& idat, std::string& history,
                      std::string& type, std::string& name, std::int64_t& n2d, std::int64_t& first3d,
                      std::int64_t& last3d, std::int64_t& first2d, std::int64_t& last2d, std::int64_t& ix,
                      std::int64_t& iy, std::int64_t& iz, bool& is_comp) {
    std::int64_t loc = 1, kind = 0, err = 0, jx = 0, jy = 0;
    get_korvex_file_info(s.ITOUT, loc, name_of(file), idat, history, type, name, s.INTERACTIVE, jx, jy, n2d, kind,
                         err);
    if (err != 0 || kind < 2) return false;
    std::int64_t all2d = 0, i4lp = 0, i5lp = 0;
    first2d = last2d = 0;
    checkup_3d(idat, type, first3d, last3d, first2d, last2d, all2d, ix, iy, iz, i4lp, i5lp, is_comp);
    // A file with no z size counts as one section, which makes IZ == 1 the test for images in the
    // rest of the set-up.
    iz = std::max<std::int64_t>(iz, 1);
    // Sizes below 1 are reported like an unreadable header, so the array sizes computed from them
    // later cannot become zero or negative.
    return ix >= 1 && iy >= 1;
}

// The file decides between image and volume mode, not the command. A criterion named for the wrong
// dimension is renamed in MODE_CRITERION and THREED_OPERATION is turned to match; when both
// already agree nothing is printed or changed. Needs IZ from the input header.
void reconcile_mode(VolcmpSettings& s) {
    const std::string sizes = "X = " + int_text(s.IX) + ",  Y = " + int_text(s.IY) + ",  Z = ";
    if (s.IZ == 1 && s.THREED_OPERATION) {
        write_line(s.ITOUT, "");
        say(s, "**WARNING: Input file contains no 3D volume(s)");
        say(s, kWarnIndent + "" + sizes + "1");
        write_line(s.ITOUT, "");
        if (begins(s.MODE_CRITERION, "FSC")) {
            say(s, kWarnIndent + "Am calculating Fourier RING correlation");
            put_text(s.MODE_CRITERION, "FRC");
        } else if (begins(s.MODE_CRITERION, "FSPR")) {
            say(s, kWarnIndent + "Am calculating Fourier RING phase residual");
            put_text(s.MODE_CRITERION, "FRPR");
        } else {
            say(s, kWarnIndent + "Am calculating 2D resolution criteria");
        }
        write_line(s.ITOUT, "");
        s.THREED_OPERATION = false;
    } else if (s.IZ > 1 && !s.THREED_OPERATION) {
        // The two directions differ: FSC on images is turned into FRC with a warning, but FRC on
        // volumes is refused. The test stands before the warning so that only the error is
        // printed.
        if (begins(s.MODE_CRITERION, "FRC")) {
            refuse(s, {"**ERROR: Input file contains no 2D image(s)", kIndent + sizes + int_text(s.IZ), "",
                       kIndent + "Use command FOURIER-SHELL-CORRELATION"});
        }
        write_line(s.ITOUT, "");
        say(s, "**WARNING: Input file contains no 2D image(s)");
        say(s, kWarnIndent + "" + sizes + int_text(s.IZ));
        write_line(s.ITOUT, "");
        if (begins(s.MODE_CRITERION, "FRPR")) {
            say(s, kWarnIndent + "Am calculating Fourier SHELL phase residual");
            put_text(s.MODE_CRITERION, "FSPR");
        } else {
            say(s, kWarnIndent + "Am calculating 3D resolution criteria");
        }
        write_line(s.ITOUT, "");
        s.THREED_OPERATION = true;
    }
}

// The sections of the volume range, after the range was changed.
void volume_sections(VolcmpSettings& s) {
    // Volumes lie one after another in the file, IZ sections each. With IZ = 64, volumes 2 to 3
    // give sections (2 - 1)*64 + 1 = 65 to 3*64 = 192. For images the section range is itself the
    // chosen range and must stay as it is.
    if (s.IZ > 1) {
        s.I2D_FIRST1 = (s.I3D_FIRST1 - 1) * s.IZ + 1;
        s.I2D_LAST1 = s.I3D_LAST1 * s.IZ;
    }
}

// Images are counted by the 2D range and volumes by the 3D range. Both names are references into
// the settings, so shortening last here changes the range that the later stages see.
void sequential_range(VolcmpSettings& s) {
    const bool images = s.IZ == 1;
    std::int64_t& first = images ? s.I2D_FIRST1 : s.I3D_FIRST1;
    std::int64_t& last = images ? s.I2D_LAST1 : s.I3D_LAST1;
    if (first >= last) {
        refuse(s, {std::string(images ? "**ERROR: At least two images needed " : "**ERROR: At least two volumes needed ") +
                   "for sequential comparison"});
    }
    // Pairs need an even count: a range of 1 to 5 holds five locations and is cut to 1 to 4. The
    // check above guarantees first < last, so an odd count is at least 3 and one pair or more
    // remains.
    if (s.COMPARE_PAIRS && (last - first + 1) % 2 != 0) {
        last = std::max(first, last - 1);
        write_line(s.ITOUT, "");
        if (images) {
            say(s, "**WARNING: This option requires an even number of images");
            say(s, kWarnIndent + "The last image will be ignored");
            write_line(s.ITOUT, "");
        } else {
            say(s, "**WARNING: This option requires an even number of volumes");
            say(s, kWarnIndent + "The last volume will be ignored");
            say(s, kWarnIndent + "First location    = " + int_text(first));
            say(s, kWarnIndent + "New last location = " + int_text(last));
            // The cut changed only the volume range, so the section range has to be derived from
            // it again.
            volume_sections(s);
        }
    }
}

// The CSV name is derived first, while PLTNAME is still as the dialogue left it, because the PLT
// part overwrites PLTNAME with the completed name. A failure in either part is reported and clears
// that output's flag, and the comparison goes on without the file.
void open_curve_files(VolcmpSettings& s) {
    std::error_code ec;
    if (s.CSV_OUTPUT) {
        std::int64_t ierr = 0;
        defext(name_of(s.PLTNAME), s.CSVNAME, ".csv", ierr);
        if (ierr != 0) {
            write_line(s.ITOUT, "");
            say(s, "**ERROR: Cannot create CSV file name");
            say(s, kIndent + "File = " + name_of(s.CSVNAME));
            say(s, kIndent + "No CVS output file will be created");
            s.CSV_OUTPUT = false;
        } else {
            const std::string csv = name_of(s.CSVNAME);
            // This has to be asked before opening, since opening with status UNKNOWN can create
            // the file and it would then look as if it had been there all along.
            const bool existed = std::filesystem::exists(csv, ec);
            s.CSV_UNIT = 11;
            open_text(s.CSV_UNIT, csv, "UNKNOWN", false, true, ierr);
            if (ierr != 0 || s.CSV_UNIT == 0) {
                // A unit of 0 means not open throughout the settings, so the number asked for must
                // not stay behind after a failure.
                s.CSV_UNIT = 0;
                write_line(s.ITOUT, "");
                say(s, "**ERROR: Cannot open output CSV file");
                say(s, kIndent + "File = " + csv);
                say(s, kIndent + "No CVS output file will be created");
                s.CSV_OUTPUT = false;
            } else if (!existed) {
                g_created.csv = csv;
            }
        }
    }
    if (s.PLT_OUTPUT) {
        std::int64_t ierr = 0;
        // defext writes its result into PLTNAME, so the name it started from is kept for the error
        // message.
        std::string plt = s.PLTNAME;
        defext(name_of(plt), s.PLTNAME, ".plt", ierr);
        if (ierr != 0) {
            write_line(s.ITOUT, "");
            say(s, "**ERROR: Cannot create PLT file name");
            say(s, kIndent + "File = " + name_of(plt));
            say(s, kIndent + "No PLT output file will be created");
            s.PLT_OUTPUT = false;
        } else {
            const std::string name = name_of(s.PLTNAME);
            const bool existed = std::filesystem::exists(name, ec);
            s.PLT_UNIT = 18;
            plt_open(s.PLT_UNIT, name, "UNKNOWN");
            // plt_open has no error argument here; a unit turned to 0 is the sign that the file
            // was not opened.
            if (s.PLT_UNIT == 0) {
                write_line(s.ITOUT, "");
                say(s, "**ERROR: Cannot open output PLT file");
                say(s, kIndent + "File = " + name);
                say(s, kIndent + "No PLT output file will be created");
                s.PLT_OUTPUT = false;
            } else if (!existed) {
                g_created.plt = name;
            }
        }
    }
}

}  // namespace

std::string volcmp_real_text(double v) {
    std::string t(32, ' ');
    std::int64_t n = 0, ierr = 0;
    real_to_text(v, t, n, ierr);
    return t.substr(0, static_cast<std::size_t>(n));
}

// Files are closed before they are removed, and a removal that fails is ignored because the run is
// already ending with an error. Units and names are cleared afterwards, so a second call finds no
// curve file to close or delete. The image pairs NUM1 and NUM2 are not closed here.
void volcmp_discard_outputs(VolcmpSettings& s) {
    std::error_code ec;
    if (s.CSV_OUTPUT && s.CSV_UNIT > 0) close_unit(s.CSV_UNIT);
    if (s.PLT_OUTPUT && s.PLT_UNIT > 0) plt_close(s.PLT_UNIT);
    if (s.CSV_OUTPUT) s.CSV_UNIT = 0;
    if (s.PLT_OUTPUT) s.PLT_UNIT = 0;
    if (!g_created.csv.empty()) std::filesystem::remove(g_created.csv, ec);
    if (!g_created.plt.empty()) std::filesystem::remove(g_created.plt, ec);
    g_created = CreatedOutputs{};
    volcmp_iii_discard_pairs();
}

void volcmp_setup(VolcmpSettings& s) {
    // Forgets the names from an earlier call, so that a refusal in this one cannot delete curves
    // that belong to a finished run.
    g_created = CreatedOutputs{};
    // 1-2: the reference file of each scheme.
    if (s.COMPARE_SEQUENTIAL || s.COMPARE_PAIRS) s.FILENAME2 = s.FILENAME1;
    // The names are compared as text, so two spellings of one path count as two files. The flag is
    // only ever raised here; a true value set by the sub-image preparation stays.
    if (s.FILENAME1 == s.FILENAME2) s.SAME_FILE = true;
    if (s.SAME_FILE && s.COMPARE_PARALLEL) {
        refuse(s, {"**ERROR: Input and reference file must be", kIndent + "different in COMPARE_PARALLEL mode"});
    }
    // 3: symmetry factor of the threshold curves.
    if (s.MODE_FSC) {
        std::int64_t ierr = 0;
        s.SYMMETRY_FACTOR = 1.0;
        get_symmetry_factor(trimmed(s.POINTGROUP), s.SYMMETRY_FACTOR, false, ierr);
        // A point group that cannot be resolved counts as no symmetry, which leaves the threshold
        // curves unscaled instead of stopping the run.
        if (ierr != 0) s.SYMMETRY_FACTOR = 1.0;
        if (len_ch(s.POINTGROUP) > 0 && !begins(s.POINTGROUP, "C1")) {
            write_line(s.ITOUT, "");
            say(s, "Point-group symmetry used is       : " + std::string(trimmed(s.POINTGROUP)));
            say(s, "Symmetry factor for threshold curve: " +
                       int_text(static_cast<std::int64_t>(std::llround(s.SYMMETRY_FACTOR))));
        }
    }
    // 4: the input.
    if (!file_information(s, s.FILENAME1, s.IDAT1, s.HIST1, s.TYPE1, s.NAME1, s.NIMG1, s.I3D_FIRST1, s.I3D_LAST1,
                          s.I2D_FIRST1, s.I2D_LAST1, s.IX, s.IY, s.IZ, s.COMPLEX1)) {
        refuse(s, {"**ERROR: Cannot get input file information", kIndent + "File = " + name_of(s.FILENAME1)});
    }
    // 5-6: volume or image mode, and the ranges of the sequential schemes.
    if (!s.MODE_III) reconcile_mode(s);
    // Must follow the reading of the input, which supplies IZ and the checked ranges that this
    // call tests and trims.
    if (s.COMPARE_SEQUENTIAL || s.COMPARE_PAIRS) sequential_range(s);
    // 7-8: the input's header, the sizes of the work arrays.
    datpr(s.IDAT1);
    histpr(s.IDAT1);
    // Two doubles per voxel, room for a full complex volume. The same figure is later given to
    // openim as the buffer length.
    s.LL_DENS = 2 * s.IX * s.IY * s.IZ;
    // Half of the longest axis, rounded down: an image of 128 x 100 gives 64 rings.
    s.MAXRING = std::max({s.IX, s.IY, s.IZ}) / 2;
    // Real files, transformed by FFTW, are compared on their half spectra (both files are of one type).
    s.HALF_SPECTRA = fftw_module.use_fftw && !s.COMPLEX1;
    allocate_work_arrays(s);
    // 9-10: the reference and the voxel size.
    if (!s.SAME_FILE) {
        if (!file_information(s, s.FILENAME2, s.IDAT2, s.HIST2, s.TYPE2, s.NAME2, s.NIMG2, s.I3D_FIRST2, s.I3D_LAST2,
                              s.I2D_FIRST2, s.I2D_LAST2, s.IX2, s.IY2, s.IZ2, s.COMPLEX2)) {
            refuse(s, {"**ERROR: Cannot get reference information", kIndent + "File = " + name_of(s.FILENAME2)});
        }
        // The work arrays were sized from the input alone, so equal sizes are also what makes the
        // reference fit into them.
        if (s.IX2 != s.IX || s.IY2 != s.IY || s.IZ2 != s.IZ) {
            refuse(s, {"**ERROR: Input and reference size are not the same",
                       kIndent + "Input     X,Y,Z = " + int_text(s.IX) + ", " + int_text(s.IY) + ", " + int_text(s.IZ),
                       kIndent + "Reference X,Y,Z = " + int_text(s.IX2) + ", " + int_text(s.IY2) + ", " +
                           int_text(s.IZ2)});
        }
        // HALF_SPECTRA was decided from the input's type only, which holds for both files because
        // a mixed pair is refused here.
        if (s.COMPLEX1 != s.COMPLEX2) {
            refuse(s, {"**ERROR: Input and reference type are not the same",
                       kIndent + "Input     type = " + s.TYPE1, kIndent + "Reference type = " + s.TYPE2});
        }
        // Location by location the two ranges advance together, so the input range is cut to the
        // shorter count. Input 1 to 10 against reference 3 to 8 gives counts 10 and 6, and last1
        // becomes 1 + 6 - 1 = 6. The end of the reference range is left alone.
        if (s.COMPARE_PARALLEL) {
            const bool images = s.IZ == 1;
            std::int64_t& first1 = images ? s.I2D_FIRST1 : s.I3D_FIRST1;
            std::int64_t& last1 = images ? s.I2D_LAST1 : s.I3D_LAST1;
            const std::int64_t n1 = last1 - first1 + 1;
            const std::int64_t n2 = images ? s.I2D_LAST2 - s.I2D_FIRST2 + 1 : s.I3D_LAST2 - s.I3D_FIRST2 + 1;
            last1 = first1 + std::min(n1, n2) - 1;
            volume_sections(s);
        }
        // A positive size from the dialogue wins, and the headers are then not consulted, even if
        // they disagree with each other.
        if (s.ANGSTROM_PER_VOXEL <= 0) {
            const double p1 = pixel_size(s.IDAT1), p2 = pixel_size(s.IDAT2);
            // Sizes below 0 count as not given (a negative size would turn every curve's axis round).
            if (p1 <= 0 && p2 <= 0) {
                refuse(s, {"**ERROR: No voxel/pixel sizes specified in headers",
                           kIndent + "File 1 = " + name_of(s.FILENAME1), kIndent + "File 2 = " + name_of(s.FILENAME2)});
            }
            // The sizes must be exactly equal. A header without a size lands here too when the
            // other has one: 1.2 against 0 is refused, not filled in from the first file.
            if (p1 != p2 || p1 <= 0) {
                refuse(s, {"**ERROR: Different voxel/pixel sizes found in headers",
                           kIndent + "File 1 = " + volcmp_real_text(p1) + "  (" + name_of(s.FILENAME1) + ")",
                           kIndent + "File 2 = " + volcmp_real_text(p2) + "  (" + name_of(s.FILENAME2) + ")"});
            }
            s.ANGSTROM_PER_VOXEL = p1;
        }
        datpr(s.IDAT2);
        histpr(s.IDAT2);
    } else {
        // With one file the reference takes over the input's type, sizes and image count. Its
        // header record and ranges are not filled here, and NUM2 stays unopened, so code that
        // works on the reference must look at SAME_FILE first.
        s.TYPE2 = s.TYPE1;
        s.IX2 = s.IX;
        s.IY2 = s.IY;
        s.IZ2 = s.IZ;
        s.NIMG2 = s.NIMG1;
        s.COMPLEX2 = s.COMPLEX1;
        if (s.ANGSTROM_PER_VOXEL <= 0) {
            s.ANGSTROM_PER_VOXEL = pixel_size(s.IDAT1);
            if (s.ANGSTROM_PER_VOXEL <= 0) {
                refuse(s, {"**ERROR: No voxel/pixel size specified in header",
                           kIndent + "File = " + name_of(s.FILENAME1)});
            }
        }
    }
    // 11: real files are transformed before each comparison.
    s.INPUT_REAL = s.TYPE1 != "COMP";
    s.REFERENCE_REAL = s.TYPE2 != "COMP";
    // Both sides of a comparison must be in the same form, so half spectra are used only when
    // neither file already holds transforms.
    s.HALF_SPECTRA = s.HALF_SPECTRA && s.INPUT_REAL && s.REFERENCE_REAL;
    // 12-13: the curve files.
    open_curve_files(s);
    // 14: both image pairs, read only.
    Idat in_head{};
    // The read-only mark travels in the header record, so it has to be set before openim is called
    // with it.
    put_into_idat(in_head, "READONLY", 1.0, 1);
    // Length and type are passed as local copies and set anew before the second open, so whatever
    // the first call leaves in them reaches neither the settings nor the reference file.
    std::int64_t lbuf = s.LL_DENS;
    std::string type = s.TYPE1;
    openim(s.NUM1, name_of(s.FILENAME1), in_head, lbuf, "OLD", type);
    if (s.NUM1 == 0) refuse(s, {"**ERROR: Cannot open input file", kIndent + "File = " + name_of(s.FILENAME1)});
    // From here on IDAT1 is the record that belongs to the open pair, replacing the one read for
    // the checks; closeim is given this one.
    s.IDAT1 = in_head;
    if (!s.SAME_FILE) {
        Idat ref_head{};
        put_into_idat(ref_head, "READONLY", 1.0, 1);
        lbuf = s.LL_DENS;
        type = s.TYPE2;
        openim(s.NUM2, name_of(s.FILENAME2), ref_head, lbuf, "OLD", type);
        if (s.NUM2 == 0) {
            // refuse cleans up the curve files but not the image pairs, so the input that is
            // already open must be closed before calling it.
            closeim(s.NUM1, s.IDAT1);
            refuse(s, {"**ERROR: Cannot open reference file", kIndent + "File = " + name_of(s.FILENAME2)});
        }
        s.IDAT2 = ref_head;
    }
}

}  // namespace kx
