// Byte-order probes of the foreign formats and the small value swaps.
//
// A probe reads a few bytes at a fixed place of an import file opened through the large-file
// layer (open_imfile) and returns the number-format code of the file's binary values: 16777216
// VAX, 33686018 little-endian IEEE, 67372036 big-endian IEEE, or 0 when the bytes say nothing.
// After a successful read the file is back at offset 0. Each probe has an inner routine (c_*_)
// that does the reading and an outer one with the families' conventions: status 0 when the inner
// status is 0, the status itself when positive, 1 when negative.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// ---- Inner probes -------------------------------------------------------------------------------
// code and status start at 0 (c_mrc_2000_cpu_ sets only the status); a failed read gives status 1.

void c_em_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);       // byte 0
void c_dm34_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);     // word at 8
void c_dm4_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);      // the same
void c_pif_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);      // word at 28
void c_protomo_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);  // bytes 0..3
void c_mdpp_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);     // text at 86
void c_suprim_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);   // bytes 11, 12
// MRC 2000 machine stamp at byte 212; on a failed read the code stays as the caller passed it.
void c_mrc_2000_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
// Pre-2000 MRC: stamp bytes 204, 205, else the word at offset 64.
void c_mrc_old_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
// SPIDER header starting at the 0-based offset `position`: trials on its words 1 and 5.
void c_spider_cpu_(const std::int64_t& unit, const std::int64_t& position, std::int64_t& code,
                   std::int64_t& status);
// Subtracts 32768 from each of the first `count` 16-bit values, modulo 65536.
void c_shift_short_(const std::int64_t& count, std::span<std::int16_t> values);

// ---- Outer probes -------------------------------------------------------------------------------

void em_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
void dm34_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
void mdpp_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
void mrc_2000_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
void ccp4_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);  // as mrc_2000_cpu
void mrc_old_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
// FEI files are little-endian: code 33686018, status 0, nothing read.
void mrc_fei_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
void pif_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
void protomo_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
void spider_cpu(const std::int64_t& unit, const std::int64_t& position, std::int64_t& code,
                std::int64_t& status);
void suprim_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);
// c_shift_short_ on the first `count` values (at most the span's size); status 0, 1 for a count
// beyond the values (nothing changed).
void shift_short(const std::int64_t& count, std::span<std::int16_t> values, std::int64_t& status);

// ---- Swaps ----------------------------------------------------------------------------------------

void SwapShort(std::span<std::byte, 2> value);  // exchanges the two bytes
void SwapLong(std::span<std::byte, 4> value);   // reverses the four bytes
// By the host type HostType sets (0 until set): 2 reverses the four bytes; 1 exchanges bytes 1
// and 2 (the one moving to position 2 increased by 1) and bytes 3 and 4; 0 leaves the value.
void SwapReal(std::span<std::byte, 4> value);
// Sets the host type to 2 (little-endian); with the debug flag set it says so.
void HostType();
// The module's debug flag of HostType.
extern bool em_clib_debug;

}  // namespace kx
