// volcmp: the values its four stages share (dialogue, sub-image preparation, set-up, comparison
// loop). The dialogue fills the first group; the set-up adds the second. Everything starts false,
// 0 or blank; texts keep their declared length, blank-padded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagefile/idat_lib.h"
#include "volcmp/volcmp_buffer.h"

namespace kx {

struct VolcmpSettings {
    // --- filled by the dialogue ---
    bool GUI_RUN = false;
    bool THREED_OPERATION = false;
    std::string MODE_CRITERION = std::string(80, ' ');
    bool MODE_FSC = false;
    bool MODE_FCI = false;
    bool MODE_PHASE_RESIDUAL = false;
    bool MODE_DPR = false;
    bool MODE_III = false;
    bool USE_HALF_BIT_CRITERION = false;
    bool TEST_FOR_ANISOTROPIC_RESOLUTION = false;
    bool LOOK_AT_TOPVIEWS_ANISOTROPIC_FSC = false;
    bool LOOK_AT_SIDEVIEWS_ANISOTROPIC_FSC = false;
    double BETA_LOW_THRESHOLD = 0.0;
    bool COMPARE_ONE_REFERENCE = false;
    bool COMPARE_PARALLEL = false;
    bool COMPARE_SEQUENTIAL = false;
    bool COMPARE_PAIRS = false;
    bool NO_NORMALIZATION = false;
    bool FIRST_IS_REFERENCE = false;
    bool CENTROID_IS_REFERENCE = false;
    bool SUM_HALF_DATASETS = false;
    bool RADIALLY_WEIGH_FCI_CURVE = false;
    std::string FILENAME1 = std::string(512, ' ');
    std::string FILENAME2 = std::string(512, ' ');
    std::int64_t I3D_FIRST1 = 0, I3D_LAST1 = 0, I3D_FIRST2 = 0, I3D_LAST2 = 0;
    std::int64_t IXLP2 = 0, IYLP2 = 0, IZLP2 = 0;
    std::int64_t IX_COORD = 0, IY_COORD = 0;
    std::string PLTNAME = std::string(512, ' ');
    bool CSV_OUTPUT = false;
    double SIGMA_THRESHOLD = 0.0;
    std::string POINTGROUP = std::string(12, ' ');
    double FILL_DEGREE = 0.0;
    double ANGSTROM_PER_VOXEL = 0.0;
    bool FULL_OUT = false;
    bool PLT_OUTPUT = false;
    // Terminal units and run state from the start of the dialogue.
    bool ACCUMULATE = false;
    bool INTERACTIVE = false;
    std::int64_t ITIN = 5;
    std::int64_t ITOUT = 6;

    // --- set by the sub-image preparation ---
    bool SAME_FILE = false;
    bool SUM_CURVES = false;

    // --- filled by the set-up ---
    Idat IDAT1{}, IDAT2{};                           // header records of location 1
    std::string TYPE1 = std::string(4, ' '), TYPE2 = std::string(4, ' ');
    std::string NAME1 = std::string(80, ' '), NAME2 = std::string(80, ' ');
    std::string HIST1 = std::string(228, ' '), HIST2 = std::string(228, ' ');
    std::int64_t IX = 0, IY = 0, IZ = 0;             // input sizes
    std::int64_t IX2 = 0, IY2 = 0, IZ2 = 0;          // reference sizes
    std::int64_t NIMG1 = 0, NIMG2 = 0;               // images (sections) in each file
    std::int64_t I2D_FIRST1 = 0, I2D_LAST1 = 0, I2D_FIRST2 = 0, I2D_LAST2 = 0;
    bool COMPLEX1 = false, COMPLEX2 = false;
    bool INPUT_REAL = false, REFERENCE_REAL = false;
    bool HALF_SPECTRA = false;                       // real files, FFTW engine: compared on half spectra
    double SYMMETRY_FACTOR = 1.0;
    std::int64_t LL_DENS = 0;
    std::int64_t MAXRING = 0;
    std::string CSVNAME = std::string(512, ' ');
    std::int64_t PLT_UNIT = 0, CSV_UNIT = 0;         // 0: not open
    std::int64_t NUM1 = 0, NUM2 = 0;                 // image-pair handles, 0: not open

    VolcmpVolume DENS1_3D, DENS2_3D;
    std::vector<double> VOLCMP_PHASE_RESIDUAL, DPR_DIFFERENTIAL_PHASE_RESIDUAL,
        FOURIER_CROSS_INFORMATION, SIGMA_CURVE, ONE_BIT_CURVE, HALF_BIT_CURVE, RADIAL_SPECTRUM_1,
        RADIAL_SPECTRUM_2, FSC_VOLCMP_CORRELATION;
    std::vector<std::int64_t> N_VOXELS_PER_RADIUS;
    std::vector<double> SUM_FOURIER_CROSS_INFORMATION;
    // anisotropic FSC only
    std::vector<double> FSC_VOLCMP_CORRELATION_LOWBETA, FSC_VOLCMP_CORRELATION_HIGHBETA;
    std::vector<std::int64_t> N_VOXELS_PER_RADIUS_LOWBETA, N_VOXELS_PER_RADIUS_HIGHBETA;
    std::vector<double> RADIAL_SPECTRUM_1_LOWBETA, RADIAL_SPECTRUM_2_LOWBETA,
        RADIAL_SPECTRUM_1_HIGHBETA, RADIAL_SPECTRUM_2_HIGHBETA, FOURIER_CROSS_INFORMATION_LOWBETA,
        FOURIER_CROSS_INFORMATION_HIGHBETA, SUM_FOURIER_CROSS_INFORMATION_LOWBETA,
        SUM_FOURIER_CROSS_INFORMATION_HIGHBETA;
    std::vector<double> GRAPHICS_ARRAY, HORIZONTAL_COOS;
};

// The short name of fatal-error reports and of the closing progress line.
inline constexpr const char* kVolcmpShortName = "VOLCMP";

// The dialogue: reads the program arguments, runs startuib, asks every question and ends with
// enduib (which stops the program in GUI-wrapper and pure recording runs).
void volcmp_dialogue(VolcmpSettings& s);

// Information-in-images mode only: cuts and aligns the sub-images and turns the request into a
// sequential comparison of the aligned sub-images.
void volcmp_iii_prepare(VolcmpSettings& s);

// Tests the input and reference files, fixes ranges, voxel size and symmetry factor, allocates the
// work arrays and opens the curve files and both image pairs. Every refusal is fatal.
void volcmp_setup(VolcmpSettings& s);

}  // namespace kx
