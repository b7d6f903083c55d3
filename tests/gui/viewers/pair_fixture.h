// Small image pairs made byte by byte for the viewer tests: a header record per location (NBLOCKS
// blocks of 1024 bytes) with its numeric words in the record's own byte order, and the data file.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shell/header_access.h"

namespace pair_fixture {

struct PairSpec {
    std::string type = "REAL";
    int width = 4;    // IYLP
    int height = 3;   // IXLP
    int count = 1;
    int sections = 1;
    int blocks = 1;
    std::uint32_t realType = kRealTypeLittle;
    std::map<int, std::uint32_t> words;  // further words of every record, host order
};

inline std::uint32_t realBits(float v) { return std::bit_cast<std::uint32_t>(v); }

inline std::uint32_t textWord(const char* four) {
    std::uint32_t w = 0;
    std::memcpy(&w, four, 4);
    return w;
}

// The header bytes of such a pair; record k's words: IFOL (count - 1 in record 1), IXLP, IYLP, TYPE,
// IZLP, I4LP, NBLOCKS, REALTYPE and the extra words.
inline std::string headerBytes(const PairSpec& s) {
    std::string out;
    const bool big = s.realType == kRealTypeBig;
    for (int k = 1; k <= s.count; ++k) {
        std::vector<std::uint32_t> w(static_cast<std::size_t>(s.blocks) * 256, 0);
        w[0] = static_cast<std::uint32_t>(k);
        w[1] = k == 1 ? static_cast<std::uint32_t>(s.count - 1) : 0;
        w[3] = static_cast<std::uint32_t>(s.blocks);
        w[12] = static_cast<std::uint32_t>(s.height);
        w[13] = static_cast<std::uint32_t>(s.width);
        w[14] = textWord(s.type.c_str());
        w[60] = static_cast<std::uint32_t>(s.sections);
        w[61] = k == 1 ? static_cast<std::uint32_t>(s.count / s.sections) : 0;
        for (const auto& [n, v] : s.words) w[static_cast<std::size_t>(n - 1)] = v;
        for (std::size_t i = 0; i < w.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            if (big && n != kRealTypeWord && !(n <= 256 && isTextWord(n))) w[i] = reverseBytes32(w[i]);
        }
        w[kRealTypeWord - 1] = s.realType;
        out.append(reinterpret_cast<const char*>(w.data()), w.size() * 4);
    }
    return out;
}

inline void spitBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Element values (as doubles) in the file's bytes of the type and order.
inline std::string dataBytes(const PairSpec& s, const std::vector<double>& values) {
    std::string out;
    const bool big = s.realType == kRealTypeBig;
    for (double v : values) {
        if (s.type == "PACK") {
            out.push_back(static_cast<char>(static_cast<std::uint8_t>(v)));
        } else if (s.type == "INTG") {
            std::uint16_t u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
            if (big) u = reverseBytes16(u);
            out.append(reinterpret_cast<const char*>(&u), 2);
        } else {
            std::uint32_t u = s.type == "LONG" ? static_cast<std::uint32_t>(static_cast<std::int32_t>(v))
                                               : realBits(static_cast<float>(v));
            if (big) u = reverseBytes32(u);
            out.append(reinterpret_cast<const char*>(&u), 4);
            if (s.type == "COMP") {
                std::uint32_t zero = 0;
                out.append(reinterpret_cast<const char*>(&zero), 4);
            }
        }
    }
    return out;
}

// Writes base.hed and base.img; values cover all images (missing ones are zero).
inline void writePair(const std::string& base, const PairSpec& s, std::vector<double> values = {}) {
    values.resize(static_cast<std::size_t>(s.width) * s.height * s.count, 0.0);
    spitBytes(base + ".hed", headerBytes(s));
    spitBytes(base + ".img", dataBytes(s, values));
}

}  // namespace pair_fixture
