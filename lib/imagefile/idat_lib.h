// The image header: 256 numbered slots per location, their table of labels and types, the
// conversion between the 8-byte slots in memory and the 4-byte words on disk, label-based access
// to single fields and field groups, and the take-over of slot groups from one header to another.
//
// Slots are numbered 1 to 256. Each slot holds 8 bytes, seen either as a signed 64-bit integer
// (the `idat` view) or as an IEEE double (the `dat` view); which view is meaningful depends on the
// slot's type (INTG, REAL or CHAR). A routine that takes "dat, idat" takes the one Idat holding
// both views. CHAR slots hold four characters: the first in the lowest byte, the 32-bit word
// sign-extended to 64 bits.
//
// Messages are written in free form on unit 6; nothing here stops the program.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

inline constexpr std::int64_t kIdatSlots = 256;

// Slot numbers the file layer and the readers need directly.
inline constexpr std::int64_t kIdatSlotType = 15;         // TYPE: element type, 4 characters
inline constexpr std::int64_t kIdatSlotTitle = 30;        // first slot of the 80-character title
inline constexpr std::int64_t kIdatTitleChars = 80;
inline constexpr std::int64_t kIdatSlotImavers = 68;      // IMAVERS: version stamp, 0 = old header
inline constexpr std::int64_t kIdatSlotRealtype = 69;     // REALTYPE: number format, never converted
inline constexpr std::int64_t kIdatSlotHistory = 200;     // first slot of the 228-character history
inline constexpr std::int64_t kIdatHistoryChars = 228;

// One header: 256 slots of 8 bytes with its integer and double views over the same storage.
struct Idat {
    std::array<std::int64_t, kIdatSlots> slot{};  // slot k is slot[k - 1]

    // Integer view of slot k (1..256).
    std::int64_t& idat(std::int64_t k) { return slot.at(static_cast<std::size_t>(k - 1)); }
    const std::int64_t& idat(std::int64_t k) const { return slot.at(static_cast<std::size_t>(k - 1)); }
    // Double view of slot k (1..256): the same 8 bytes read as an IEEE double.
    double dat(std::int64_t k) const { return std::bit_cast<double>(idat(k)); }
    // Stores a double into slot k (1..256) through the double view.
    void set_dat(std::int64_t k, double value) { idat(k) = std::bit_cast<std::int64_t>(value); }
    // `count` consecutive slots from slot `first` (for the character packing routines).
    std::span<std::int64_t> slots(std::int64_t first, std::int64_t count) {
        return std::span<std::int64_t>(slot).subspan(static_cast<std::size_t>(first - 1),
                                                      static_cast<std::size_t>(count));
    }
    std::span<const std::int64_t> slots(std::int64_t first, std::int64_t count) const {
        return std::span<const std::int64_t>(slot).subspan(static_cast<std::size_t>(first - 1),
                                                            static_cast<std::size_t>(count));
    }

    friend bool operator==(const Idat&, const Idat&) = default;
};

// The 256 header words as they lie on disk, in the local number format: INTG and CHAR slots as
// 32-bit integers, REAL slots as the bits of a single-precision value.
using HeadWords = std::array<std::uint32_t, kIdatSlots>;

// The three slot types.
enum class IdatType { INTG, REAL, CHAR };

// ---- The slot table ---------------------------------------------------------------------------

// Type of slot k (1..256); INTG for a number outside the table.
IdatType idat_slot_type(std::int64_t k);
// True when slot k (1..256) is one of the slots an output header inherits from its input.
bool idat_slot_taken_over(std::int64_t k);
// Table label of slot k (1..256), runs answering with their run label; empty outside the table.
std::string_view idat_slot_label(std::int64_t k);

// ---- Look-ups ---------------------------------------------------------------------------------

// Slot number to type word ("INTG", "REAL", "CHAR") and label (up to 8 characters); both keep
// their size, blank-padded. A number outside 1..256 is reported and gives blanks.
void find_idat_type_label(const std::int64_t& index, std::string& type, std::string& label);
// The type word alone, through find_idat_type_label.
void find_idat_type(const std::int64_t& index, std::string& type);
// Public name of find_idat_type.
void get_type_of_idat(const std::int64_t& index, std::string& type);
// Label (trailing blanks ignored, case-sensitive) or alias to slot number; an unknown label is
// reported and gives 0. TITLE gives 30, HISTORY 200.
void find_idat_index(std::string_view label, std::int64_t& index);
// The label of a slot number through find_idat_type_label (type discarded).
void find_idat_label(const std::int64_t& index, std::string& label);

// ---- Slots and disk words ---------------------------------------------------------------------

// 256 slots to 256 disk words: INTG slots saturate at the 32-bit range, CHAR slots give their low
// 32 bits, REAL slots round to single precision (finite values beyond its range saturate at the
// largest single-precision magnitude; infinities and NaN stay as they are).
void head8_to_head4(const Idat& slots, HeadWords& words);
// 256 disk words to 256 slots: INTG and CHAR words sign-extended, REAL words widened.
void head4_to_head8(const HeadWords& words, Idat& slots);

// Old headers (IMAVERS 0) kept the Euler angles in slots 130 to 132: when IMAVERS is 0, copies
// slots 130, 131, 132 into ALPHA, BETA, GAMMA (65 to 67), slot for slot. The readers call it.
void idat_old_header_angles(Idat& idat);

// ---- Texts in CHAR runs -----------------------------------------------------------------------

// Unpacks nchar characters from slot `first` on into text (keeps its size, blank-padded); slots
// beyond 256 are not read.
void idat_get_text(const Idat& idat, const std::int64_t& first, const std::int64_t& nchar,
                   std::string& text);
// Packs nchar characters of text (blanks beyond its end) into the slots from `first` on; slots
// beyond 256 are not written.
void idat_put_text(Idat& idat, const std::int64_t& first, const std::int64_t& nchar,
                   std::string_view text);

// ---- Single fields by label -------------------------------------------------------------------

// INTG slot: ivalue = the integer, rvalue = it as a real. REAL slot: rvalue = the real, ivalue =
// it rounded half away from zero (saturated, NaN 0). CHAR slot: the raw 8 bytes through each view.
// Unknown label: reported, outputs unchanged.
void get_from_idat(const Idat& header, std::string_view label, double& rvalue, std::int64_t& ivalue);
// INTG slot := ivalue, REAL slot := rvalue, CHAR slot: nothing; unknown label reported.
void put_into_idat(Idat& header, std::string_view label, const double& rvalue,
                   const std::int64_t& ivalue);
// The four characters of TYPE (slot 15) into type (keeps its size).
void get_from_idat_type(const Idat& idat, std::string& type);
// The first four characters of type (blank-padded) into TYPE (slot 15).
void put_into_idat_type(Idat& idat, std::string_view type);

// Sizes: IXLP, IYLP (+ IZLP, + I4LP, + I5LP, I6LP).
void get_idat_img_size_2d(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp);
void get_idat_img_size_3d(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp, std::int64_t& izlp);
void get_idat_img_size_4d(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp, std::int64_t& izlp,
                          std::int64_t& i4lp);
void get_idat_img_size(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp, std::int64_t& izlp,
                       std::int64_t& i4lp, std::int64_t& i5lp, std::int64_t& i6lp);
void put_idat_img_size_2d(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp);
void put_idat_img_size_3d(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp,
                          const std::int64_t& izlp);
void put_idat_img_size_4d(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp,
                          const std::int64_t& izlp, const std::int64_t& i4lp);
void put_idat_img_size(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp,
                       const std::int64_t& izlp, const std::int64_t& i4lp, const std::int64_t& i5lp,
                       const std::int64_t& i6lp);

// IMAVERS.
void get_idat_version(const Idat& idat, std::int64_t& version);

// ---- Field groups -----------------------------------------------------------------------------

// Alignment: REF (integer), CCC, ANGLE, XSHIFT, YSHIFT.
void get_idat_ali(const Idat& h, std::int64_t& ref, double& ccc, double& angle, double& xshift,
                  double& yshift);
void put_idat_ali(Idat& h, const std::int64_t& ref, const double& ccc, const double& angle,
                  const double& xshift, const double& yshift);
// Angular reconstitution: ALPHA, BETA, GAMMA, ERRAR, REF3D (integer).
void get_idat_angrec(const Idat& h, double& alpha, double& beta, double& gamma, double& errar,
                     std::int64_t& ref3d);
void put_idat_angrec(Idat& h, const double& alpha, const double& beta, const double& gamma,
                     const double& errar, const std::int64_t& ref3d);
// Euler angles of the angular reconstitution: ALPHA, BETA, GAMMA.
void get_idat_euler_ar(const Idat& h, double& alpha, double& beta, double& gamma);
void put_idat_euler_ar(Idat& h, const double& alpha, const double& beta, const double& gamma);
// Euler angles of the projection matching: ALPHA2, BETA2, GAMMA2.
void get_idat_euler_pm(const Idat& h, double& alpha2, double& beta2, double& gamma2);
void put_idat_euler_pm(Idat& h, const double& alpha2, const double& beta2, const double& gamma2);
// Classification: CLASSNO, NUMCLS (REAL slots, integer arguments: get rounds, put converts).
void get_idat_cls(const Idat& h, std::int64_t& classno, std::int64_t& numcls);
void put_idat_cls(Idat& h, const std::int64_t& classno, const std::int64_t& numcls);
// Cut-out origin: LOCOLD (REAL slot, integer argument), IXOLD, IYOLD, IZOLD.
void get_idat_cut(const Idat& h, std::int64_t& locold, std::int64_t& ixold, std::int64_t& iyold,
                  std::int64_t& izold);
void put_idat_cut(Idat& h, const std::int64_t& locold, const std::int64_t& ixold,
                  const std::int64_t& iyold, const std::int64_t& izold);
// Defocus: DEFOCUS1, DEFOCUS2, DEFANGLE.
void get_idat_defocus(const Idat& h, double& defocus1, double& defocus2, double& defangle);
void put_idat_defocus(Idat& h, const double& defocus1, const double& defocus2, const double& defangle);
// Microscope: VOLTAGE, FOCDIST, SPHABER, APERTURE, PIXSIZE.
void get_idat_em(const Idat& h, double& voltage, double& focdist, double& sphaber, double& aperture,
                 double& pixsize);
void put_idat_em(Idat& h, const double& voltage, const double& focdist, const double& sphaber,
                 const double& aperture, const double& pixsize);
// Defocus, then microscope.
void get_idat_defocus_em(const Idat& h, double& defocus1, double& defocus2, double& defangle,
                         double& voltage, double& focdist, double& sphaber, double& aperture,
                         double& pixsize);
void put_idat_defocus_em(Idat& h, const double& defocus1, const double& defocus2,
                         const double& defangle, const double& voltage, const double& focdist,
                         const double& sphaber, const double& aperture, const double& pixsize);
// In-plane move: ANGLE, XSHIFT, YSHIFT.
void get_idat_move(const Idat& h, double& angle, double& xshift, double& yshift);
void put_idat_move(Idat& h, const double& angle, const double& xshift, const double& yshift);
// Equivalent move: EANGLE, EXSHIFT, EYSHIFT.
void get_idat_equ_move(const Idat& h, double& eangle, double& exshift, double& eyshift);
void put_idat_equ_move(Idat& h, const double& eangle, const double& exshift, const double& eyshift);
// Multi-reference alignment: REF (integer), CCC, ANGLE, XSHIFT, YSHIFT, EANGLE, EXSHIFT, EYSHIFT,
// REF3D (integer), ALPHA2, BETA2, GAMMA2.
void get_idat_mra(const Idat& h, std::int64_t& ref, double& ccc, double& angle, double& xshift,
                  double& yshift, double& eangle, double& exshift, double& eyshift,
                  std::int64_t& ref3d, double& alpha2, double& beta2, double& gamma2);
void put_idat_mra(Idat& h, const std::int64_t& ref, const double& ccc, const double& angle,
                  const double& xshift, const double& yshift, const double& eangle,
                  const double& exshift, const double& eyshift, const std::int64_t& ref3d,
                  const double& alpha2, const double& beta2, const double& gamma2);
// Density statistics: AVDENS, SIGMA, DENSMIN, DENSMAX.
void get_idat_statistics(const Idat& h, double& avdens, double& sigma, double& densmin,
                         double& densmax);
void put_idat_statistics(Idat& h, const double& avdens, const double& sigma, const double& densmin,
                         const double& densmax);

// ---- Counts of images, volumes and frames -----------------------------------------------------

// Derives nimages (IFOL + 1), nframes (NUMFRAME), nstacks and nvolumes from the header, reporting
// inconsistent values; outputs a path does not reach stay unchanged.
void get_idat_number_of_objects(const Idat& idat, std::int64_t& nimages, std::int64_t& nstacks,
                                std::int64_t& nframes, std::int64_t& nvolumes);
// Checks the wanted counts against the sizes in the header and stores IFOL, IZLP, I4LP and
// NUMFRAME; nimages 0 with volumes is filled in. Nothing is stored after an error.
void put_idat_number_of_objects(Idat& idat, std::int64_t& nimages, const std::int64_t& nstacks,
                                const std::int64_t& nvolumes);

// ---- Take-over (raw 8 bytes a slot, from -> to) ------------------------------------------------

// The one slot of the label; an unknown label is reported and nothing is copied.
void takeover_single(std::string_view label, const Idat& from, Idat& to);
void takeover_single_idat(const Idat& from, Idat& to, std::string_view label);
void takeover_euler(const Idat& from, Idat& to);            // ALPHA, BETA, GAMMA
void takeover_angrec(const Idat& from, Idat& to);           // euler, ERRAR, REF3D, LOCOLD
void takeover_3d_angrec(const Idat& from, Idat& to);        // angrec, ERR3D
void takeover_pm_euler(const Idat& from, Idat& to);         // ALPHA2, BETA2, GAMMA2
void takeover_proj_matching(const Idat& from, Idat& to);    // CCC, REF, REF3D, pm_euler
void takeover_3d_proj_matching(const Idat& from, Idat& to); // proj_matching, ERR3D
void takeover_move(const Idat& from, Idat& to);             // ANGLE, XSHIFT, YSHIFT
void takeover_equi_move(const Idat& from, Idat& to);        // EANGLE, EXSHIFT, EYSHIFT
// move, equi_move, CCC, REF, ALPHA2, BETA2, GAMMA2, NALISUM.
void takeover_align(const Idat& from, Idat& to);
void takeover_defocus(const Idat& from, Idat& to);          // DEFOCUS1, DEFOCUS2, DEFANGLE
void takeover_em(const Idat& from, Idat& to);               // VOLTAGE, SPHABER, FOCDIST, APERTURE, PIXSIZE
void takeover_defocus_em(const Idat& from, Idat& to);       // defocus, em
// REPQUAL, CLASSNO, NUMCLS, OVQUAL, CMTOTVAR, INFORMAT, NUMEIGEN, NMETRIC, ACTMSA, slots 131-199.
void takeover_msa(const Idat& from, Idat& to);
void takeover_size_3d(const Idat& from, Idat& to);          // IXLP, IYLP, IZLP
void takeover_statistics(const Idat& from, Idat& to);       // AVDENS, SIGMA, DENSMIN, DENSMAX
// COMPLEX, PGROUP, MIDENT; a REALTYPE of 0 in `to` becomes the local number format; name_to and
// history_to take name_from and history_from (keeping their own sizes).
void takeover_basics(const Idat& from, std::string_view name_from, std::string_view history_from,
                     Idat& to, std::string& name_to, std::string& history_to);

// ---- Other routines ---------------------------------------------------------------------------

// For every slot whose flag is true, the flag stays true only when both headers hold the same
// 8 bytes there; false flags stay false.
void compare_all_idat(const Idat& idat1, const Idat& idat2, std::array<bool, kIdatSlots>& select);
// Packs `count` 16-bit values of `array` in place into bytes (value 1 in the first byte), each
// clipped to 0..255 (is_unsigned) or -128..127; an odd count ends with a zero byte. A count
// beyond the array is reported and nothing is changed.
void int2_to_byte(std::span<std::int16_t> array, const std::int64_t& count, const bool& is_unsigned);
// The inverse: `count` bytes at the start of `array` become `count` 16-bit values in place,
// 0..255 (is_unsigned) or -128..127. A count beyond the array is reported and nothing is changed.
void byte_to_int2(std::span<std::int16_t> array, const std::int64_t& count, const bool& is_unsigned);

}  // namespace kx
