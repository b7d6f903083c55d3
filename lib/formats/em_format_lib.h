// What every foreign image format family shares: the header buffer the conversion hands to the
// families, the capability record filled by each format's info_ routine, and the module record of
// values the conversion program and the families share outside their argument lists.
//
// A family is a set of free routines named by a prefix and the format's short name: info_
// (capability record), get_header_ (import header reader), put_header_ (export header writer), and
// where the format needs them get_local_header_ / put_local_header_ (the header in front of each
// image), put_footer_ (what follows the last image) and the format's own data readers and writers.
// A family routine that fails prints an empty line and a message that begins "**ERROR: " and ends
// with the routine's name in capitals in parentheses, returns status 1 and sets its unit to 0.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imagefile/idat_lib.h"

namespace kx {

// ---- Header buffer ----------------------------------------------------------------------------

inline constexpr std::int64_t kFormatHeaderWords = 512;
inline constexpr std::int64_t kFormatHeaderBytes = kFormatHeaderWords * 8;
inline constexpr std::int64_t kFormatTextLength = 800;  // the header text of a family routine

// The import or export header buffer: 512 words of 8 bytes, seen as bytes, as signed 8-byte
// integers and as 8-byte reals at once. Words 1 to 256 are the suite's header of the current image
// (`head`); words 257 to 512 are the carried words, values one routine leaves for another within a
// conversion (a family's own header values, answers of the conversion dialogue).
struct FormatHeaderBuffer {
    Idat head;                                               // words 1..256
    std::array<std::int64_t, kFormatHeaderWords - kIdatSlots> carried{};  // words 257..512

    // Integer view of word n (1..512).
    std::int64_t& iword(std::int64_t n) {
        return n <= kIdatSlots ? head.idat(n) : carried.at(static_cast<std::size_t>(n - kIdatSlots - 1));
    }
    const std::int64_t& iword(std::int64_t n) const {
        return n <= kIdatSlots ? head.idat(n) : carried.at(static_cast<std::size_t>(n - kIdatSlots - 1));
    }
    // Real view of word n (1..512): the same 8 bytes read as an IEEE double.
    double rword(std::int64_t n) const { return std::bit_cast<double>(iword(n)); }
    void set_rword(std::int64_t n, double value) { iword(n) = std::bit_cast<std::int64_t>(value); }

    // Byte view: the 4096 bytes of the 512 words, word 1 first, each word in the host's order.
    std::span<std::byte, kFormatHeaderBytes> bytes() {
        return std::span<std::byte, kFormatHeaderBytes>(reinterpret_cast<std::byte*>(this), kFormatHeaderBytes);
    }
    std::span<const std::byte, kFormatHeaderBytes> bytes() const {
        return std::span<const std::byte, kFormatHeaderBytes>(reinterpret_cast<const std::byte*>(this),
                                                              kFormatHeaderBytes);
    }

    // All 512 words to zero.
    void clear() { *this = FormatHeaderBuffer{}; }
};
static_assert(sizeof(FormatHeaderBuffer) == kFormatHeaderBytes);

// Carried words of the import header buffer in use.
inline constexpr std::int64_t kCarriedMrcNsymbt = 258;       // integer: bytes of the MRC extended header
inline constexpr std::int64_t kCarriedImportMark = 259;      // real: PGM magic digit / FABOSA inversion (-1)
inline constexpr std::int64_t kCarriedPifScale = 260;        // real: density scale factor of a PIF import
inline constexpr std::int64_t kCarriedSpiderCpu = 261;       // real: byte order wanted for a SPIDER export
inline constexpr std::int64_t kCarriedPixelSize = 263;       // real: pixel size given in the export questions
inline constexpr std::int64_t kCarriedPixelSizeUse = 264;    // real: 1.0 the given pixel size replaces the header's
inline constexpr std::int64_t kCarriedXplorCell = 266;       // real: 266..268 cell lengths, 269..271 angles
inline constexpr std::int64_t kCarriedSpiderFirst = 272;     // real: 272..286 and 315..318 SPIDER-only values
inline constexpr std::int64_t kCarriedMrcValid = 287;        // integer: 1 = 258 and 288..310 hold MRC/PIF values
inline constexpr std::int64_t kCarriedMrcFirst = 288;        // 288..310: the carried MRC values
inline constexpr std::int64_t kCarriedSitusValid = 311;      // integer: 1 = 312..314 hold a SITUS origin
inline constexpr std::int64_t kCarriedSitusOrigin = 312;     // real: 312..314 first coordinate along y, x, z
inline constexpr std::int64_t kCarriedMrcReorder = 319;      // integer: 1 = the MRC data are stored in another axis order
inline constexpr std::int64_t kCarriedMrcStoredOrder = 320;  // integer: 320..322 the file's MAPC, MAPR, MAPS
inline constexpr std::int64_t kCarriedMrcStoredSize = 323;   // integer: 323..325 columns, rows, sections of one object

// ---- Capability record ------------------------------------------------------------------------

// What a format's info_ routine reports about it (fields 2 to 24 of the record; field 1, the
// format name, is the routine's first argument). Sign words are "SIGNED", "UNSIGNED", "BOTH" or a
// blank, 8 characters.
struct FormatCapability {
    std::string extension = std::string(8, ' ');  // default extension; ".???" none
    bool format_2d = false;       // a file may hold one 2D image
    bool format_3d = false;       // one 3D volume
    bool format_2d_mult = false;  // a stack of 2D images
    bool format_3d_mult = false;  // a series of 3D volumes
    bool upside_down = false;     // lines stored in the opposite order to the suite's pair
    bool reverse_z = false;       // sections stored in the opposite order
    bool pack = false;
    std::string pack_sign = std::string(8, ' ');
    bool intg = false;
    std::string intg_sign = std::string(8, ' ');
    bool long_ = false;
    std::string long_sign = std::string(8, ' ');
    bool real = false;
    bool pcomp = false;  // complex with 1-byte integer parts
    bool icomp = false;  // complex with 2-byte integer parts
    bool lcomp = false;  // complex with 4-byte integer parts
    bool comp = false;   // complex with real parts
    bool text_avail = false;      // the header carries a title text
    bool stat_avail = false;      // the header supplies density statistics
    bool stat_header = false;     // the header has places for density statistics
    bool pixsize_avail = false;   // the header supplies a pixel size
    bool pixsize_header = false;  // the header stores a pixel size

    friend bool operator==(const FormatCapability&, const FormatCapability&) = default;
};

// The capability routines: each reads nothing but the first letters of `name` (and, for
// info_offset, the upside_down and reverse_z fields it is given), may rewrite the name (keeping its
// length), fills `cap` and cannot fail.
void info_bh_stem(std::string& name, FormatCapability& cap);
void info_em(std::string& name, FormatCapability& cap);
void info_fei_raw(std::string& name, FormatCapability& cap);
void info_format(std::string& name, FormatCapability& cap);
void info_digital_micrograph(std::string& name, FormatCapability& cap);
void info_korvex(std::string& name, FormatCapability& cap);
void info_jpeg(std::string& name, FormatCapability& cap);
void info_kontron(std::string& name, FormatCapability& cap);
void info_mdpp(std::string& name, FormatCapability& cap);
void info_medipix(std::string& name, FormatCapability& cap);
void info_mrc(std::string& name, FormatCapability& cap);
void info_offset(std::string& name, FormatCapability& cap);
void info_pgm(std::string& name, FormatCapability& cap);
void info_pif(std::string& name, FormatCapability& cap);
void info_protomo(std::string& name, FormatCapability& cap);
void info_ps(std::string& name, FormatCapability& cap);
void info_rawiv(std::string& name, FormatCapability& cap);
void info_shf(std::string& name, FormatCapability& cap);
void info_situs(std::string& name, FormatCapability& cap);
void info_smv(std::string& name, FormatCapability& cap);
void info_spider(std::string& name, FormatCapability& cap);
void info_suprim(std::string& name, FormatCapability& cap);
void info_tia(std::string& name, FormatCapability& cap);
void info_tiff(std::string& name, FormatCapability& cap);
void info_xplor(std::string& name, FormatCapability& cap);

// ---- Shared module record ---------------------------------------------------------------------

// Values the conversion program and the families share outside the argument lists; all zero when
// the program starts.
struct Fx2fxModuleFormats {
    std::int64_t imfirst1 = 0;  // first location of the import file to convert (0: none given)
    std::int64_t imlast1 = 0;   // last location (0: none given)
    std::int64_t imp_istack = 0;  // SPIDER import: 0 no stack, below 0 an indexed stack
    std::int64_t exp_istack = 0;  // SPIDER export stack flag
    std::int64_t iform = 0;       // SPIDER header read or written last: file type,
    std::int64_t maxim = 0;       //   image count,
    std::int64_t imgnum = 0;      //   image number,
    std::int64_t lastindx = 0;    //   last index
    std::int64_t itia_total_number_elements = 0;  // TIA series read last
    std::int64_t itia_valid_number_elements = 0;
    std::vector<std::int64_t> itia_start_imn_import_head;  // byte positions of each image's header
    std::vector<std::int64_t> itia_start_imn_import_dens;  // and of its data
};
extern Fx2fxModuleFormats fx2fx_module_formats;

}  // namespace kx
