// Byte-order probes of the foreign formats and the small value swaps.
#include "formats/em_clib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"

namespace kx {

// Guesses which byte order a foreign image file was written in by reading a few marker bytes at a
// format-specific offset. The inner probes (c_..._) do the reading and comparing through
// probe_read, and the outer ones pass the code through and normalise the status. A status of 0
// with code 0 means the read worked but the bytes settled nothing, which differs from a failed
// read. The remaining functions convert values in place; of these, SwapReal depends on HostType
// having run.
static_assert(std::endian::native == std::endian::little, "the probes assume a little-endian host");

bool em_clib_debug = false;

namespace {

constexpr std::int64_t kVax = kRealTypeVax;
constexpr std::int64_t kLittle = kRealTypeLittleEndian;
constexpr std::int64_t kBig = kRealTypeBigEndian;

int host_type = 0;  // set by HostType

// Reads `bytes` bytes at the 0-based offset into buf. On success the file is back at offset 0
// and true is returned; on failure status becomes 1 (and, when rewind_on_failure, the file goes
// back to offset 0 as well).
bool probe_read(const std::int64_t& unit, std::int64_t offset, std::int64_t bytes, void* buf,
                std::int64_t& status, bool rewind_on_failure = true) {
    std::int64_t ierr = 0;
    // read_imfile_at counts positions from 1 while the probes give offsets from 0, hence the + 1.
    read_imfile_at(unit, offset + 1, bytes, buf, ierr);
    std::int64_t seek_err = 0;
    if (ierr != 0) {
        if (rewind_on_failure) set_file_position(unit, 0, seek_err);
        status = 1;
        return false;
    }
    // Rewinding after success lets several probes run on the same unit one after another; the
    // result of the seek is not examined.
    set_file_position(unit, 0, seek_err);
    return true;
}

// memcpy avoids an unaligned or aliasing access, and the bytes are taken in host order: 1, 0, 0, 0
// gives 1, while 0, 0, 0, 1 gives 16777216.
std::int32_t host_int(const unsigned char* p) {
    std::int32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// A copy of the 4-byte word converted by `convert` (which works on 8 bytes at a time) in the
// first half of a scratch area; nullptr takes the word as it is.
float converted(const unsigned char* word, void (*convert)(void*)) {
    // Eight bytes are needed because the converter would otherwise run past a 4-byte word, and
    // word 5 is the last one in the caller's buffer. The unused half stays zero.
    std::array<unsigned char, 8> scratch{};
    std::memcpy(scratch.data(), word, 4);
    if (convert != nullptr) convert(scratch.data());
    float v = 0.0F;
    std::memcpy(&v, scratch.data(), 4);
    return v;
}

// Accepts 1.0 up to just below 17.0, since the fraction is dropped before comparing: 16.9 passes,
// 0.9 does not. The finite test keeps NaN and infinity out.
bool truncates_to_1_16(float v) {
    if (!std::isfinite(v)) return false;
    const double t = std::trunc(static_cast<double>(v));
    return t >= 1.0 && t <= 16.0;
}

// Positive statuses pass through unchanged and negative ones become 1, so callers of the outer
// probes never see a negative status.
void outer(std::int64_t inner_status, std::int64_t& status) {
    status = inner_status == 0 ? 0 : (inner_status > 0 ? inner_status : 1);
}

}  // namespace

// ---- Inner probes -------------------------------------------------------------------------------

void c_em_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    unsigned char b = 0;
    if (!probe_read(unit, 0, 1, &b, status)) return;
    if (b == 1) {
        code = kVax;
    } else if (b == 6) {
        // The order of the tests matters: 1 and 6 are taken out first, so the next branch covers
        // 0, 2, 3, 4, 5 and 7. From 8 upwards the code stays 0.
        code = kLittle;
    } else if (b <= 7) {
        code = kBig;
    }
}

void c_dm34_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    std::array<unsigned char, 4> w{};
    if (!probe_read(unit, 8, 4, w.data(), status)) return;
    // Only zero or not zero counts, so the byte order of the word itself has no influence on the
    // answer.
    code = host_int(w.data()) != 0 ? kLittle : kBig;
}

void c_dm4_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    c_dm34_cpu_(unit, code, status);
}

void c_pif_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    std::array<unsigned char, 4> w{};
    if (!probe_read(unit, 28, 4, w.data(), status)) return;
    // The sense is the reverse of c_dm34_cpu_: here a nonzero word means big-endian.
    code = host_int(w.data()) != 0 ? kBig : kLittle;  // never a VAX host
}

void c_protomo_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    std::array<unsigned char, 4> w{};
    if (!probe_read(unit, 0, 4, w.data(), status)) return;
    if (w[0] == 'I' && w[1] == '3' && w[2] == 'P' && w[3] == 0) {
        code = kBig;
    } else if (w[0] == '3' && w[1] == 'I' && w[2] == 0 && w[3] == 'P') {
        // These are the same four bytes as in the big-endian mark, with each pair swapped.
        code = kLittle;
    }
}

void c_mdpp_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    std::array<unsigned char, 4> w{};
    if (!probe_read(unit, 86, 4, w.data(), status)) return;
    // One character decides the VAX case, while the other two need three matching characters; the
    // fourth byte read is not tested.
    if (w[0] == '1') {
        code = kVax;
    } else if (w[0] == '2' && w[1] == '1' && w[2] == '0') {
        code = kLittle;
    } else if (w[0] == '2' && w[1] == '2' && w[2] == '1') {
        code = kBig;
    }
}

void c_suprim_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    std::array<unsigned char, 4> w{};  // bytes 9..12
    if (!probe_read(unit, 9, 4, w.data(), status)) return;
    const unsigned char b11 = w[2];
    const unsigned char b12 = w[3];
    if (b11 == 3 || b12 == 3) code = kVax;
    if (b11 == 0 && b12 == 0) code = kLittle;
    // The tests are not exclusive and the last match wins: bytes 3 and 4 together set VAX first
    // and then big-endian.
    if (b11 == 4 || b12 == 4) code = kBig;
}

void c_mrc_2000_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    status = 0;
    std::array<unsigned char, 4> w{};
    if (!probe_read(unit, 212, 4, w.data(), status)) return;
    // Groups the second byte in blocks of 16: 17 to 32 give 1, 33 to 48 give 2, 65 to 80 give 4.
    // So 68, 65 is little-endian and 17, 17 is big-endian.
    const int v = (static_cast<int>(w[1]) - 1) / 16;  // truncated towards zero
    if (w[0] == 17 && v == 1) {
        code = kBig;
    } else if (w[0] == 68 && v == 4) {
        code = kLittle;
    } else if (w[0] == 68 && v == 2) {
        code = kVax;
    } else {
        code = 0;
    }
}

void c_mrc_old_cpu_(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    std::array<unsigned char, 4> w{};
    // Passing false leaves the file position alone when the read fails; a successful read still
    // rewinds.
    if (!probe_read(unit, 204, 4, w.data(), status, false)) return;
    if (w[0] == 16 && w[1] == 16) {
        code = kBig;
    } else if (w[0] == 32 && w[1] == 64) {
        code = kVax;
    } else if (w[0] == 64 && w[1] == 64) {
        code = kLittle;
    } else {
        // No stamp: the word at offset 64 in the host's order (little-endian here).
        if (!probe_read(unit, 64, 4, w.data(), status, false)) return;
        const std::int32_t v = host_int(w.data());
        // A small value gives 0, not little-endian, so the caller learns only that big-endian was
        // not indicated. A big-endian 2 reads as 33554432 here and gives kBig.
        code = (v >= 0 && v <= 3) ? 0 : kBig;
    }
}

void c_spider_cpu_(const std::int64_t& unit, const std::int64_t& position, std::int64_t& code,
                   std::int64_t& status) {
    code = 0;
    status = 0;
    std::array<unsigned char, 20> w{};
    if (!probe_read(unit, position, 20, w.data(), status)) return;
    const unsigned char* word1 = w.data();
    const unsigned char* word5 = w.data() + 16;
    // VAX trial.
    if (converted(word1, fvax_to_fdec_) < 0.0F && truncates_to_1_16(converted(word5, fvax_to_fdec_))) {
        code = kVax;
        return;
    }
    // Little-endian trial (a value that is not a number counts as not 0).
    if (converted(word1, nullptr) != 0.0F && truncates_to_1_16(converted(word5, nullptr))) {
        code = kLittle;
        return;
    }
    // Big-endian trial.
    if (converted(word1, fsun_to_fdec_) != 0.0F && truncates_to_1_16(converted(word5, fsun_to_fdec_))) {
        code = kBig;
    }
}

void c_shift_short_(const std::int64_t& count, std::span<std::int16_t> values) {
    // Clamping makes a negative count do nothing and a large one stop at the end of the span;
    // shift_short refuses both beforehand.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(values.size())));
    for (std::size_t i = 0; i < n; ++i) {
        const auto u = static_cast<std::uint16_t>(values[i]);
        // Unsigned arithmetic wraps modulo 65536, so 0 becomes -32768 and -1 (pattern 65535)
        // becomes 32767. Applying it twice restores the input.
        values[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(u - 32768U));
    }
}

// ---- Outer probes -------------------------------------------------------------------------------

#define KX_OUTER_PROBE(name, inner)                                                  \
    void name(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) { \
        std::int64_t st = 0;                                                         \
        inner(unit, code, st);                                                       \
        outer(st, status);                                                           \
    }

// Each expansion gives the inner probe a local status, so the caller's status is written once, by
// outer.
KX_OUTER_PROBE(em_cpu, c_em_cpu_)
KX_OUTER_PROBE(dm34_cpu, c_dm34_cpu_)
KX_OUTER_PROBE(mdpp_cpu, c_mdpp_cpu_)
KX_OUTER_PROBE(mrc_2000_cpu, c_mrc_2000_cpu_)
KX_OUTER_PROBE(mrc_old_cpu, c_mrc_old_cpu_)
KX_OUTER_PROBE(pif_cpu, c_pif_cpu_)
KX_OUTER_PROBE(protomo_cpu, c_protomo_cpu_)
KX_OUTER_PROBE(suprim_cpu, c_suprim_cpu_)
#undef KX_OUTER_PROBE

void ccp4_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    // Any change to the stamp test in c_mrc_2000_cpu_ applies here too.
    mrc_2000_cpu(unit, code, status);
}

void mrc_fei_cpu(const std::int64_t& /*unit*/, std::int64_t& code, std::int64_t& status) {
    // Nothing is read, so the answer is the same for any unit and the file position does not move.
    code = kLittle;
    status = 0;
}

void spider_cpu(const std::int64_t& unit, const std::int64_t& position, std::int64_t& code,
                std::int64_t& status) {
    std::int64_t st = 0;
    c_spider_cpu_(unit, position, code, st);
    outer(st, status);
}

void shift_short(const std::int64_t& count, std::span<std::int16_t> values, std::int64_t& status) {
    if (count < 0 || count > static_cast<std::int64_t>(values.size())) {
        status = 1;
        return;
    }
    c_shift_short_(count, values);
    status = 0;
}

// ---- Swaps ----------------------------------------------------------------------------------------

void SwapShort(std::span<std::byte, 2> value) { std::swap(value[0], value[1]); }

// Reverses all four bytes whatever host_type holds, unlike SwapReal.
void SwapLong(std::span<std::byte, 4> value) { std::reverse(value.begin(), value.end()); }

// Until HostType has been called, host_type is 0 and the bytes are left as they are; afterwards
// the four bytes are reversed.
void SwapReal(std::span<std::byte, 4> value) {
    if (host_type == 2) {
        std::reverse(value.begin(), value.end());
    } else if (host_type == 1) {
        const std::byte b1 = value[0];
        const std::byte b2 = value[1];
        value[0] = b2;
        value[1] = static_cast<std::byte>(static_cast<unsigned char>(b1) + 1U);
        std::swap(value[2], value[3]);
    }
}

void HostType() {
    // Set unconditionally, which agrees with the little-endian assertion at compile time; the
    // debug flag affects only the message.
    host_type = 2;
    if (em_clib_debug) {
        write_line(6, "HostType: This is a little-endian CPU");
    }
}

}  // namespace kx
