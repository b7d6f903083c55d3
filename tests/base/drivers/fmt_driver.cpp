// Test driver: renders values with the library's formatter, one line per input line.
//
// Input lines: "<kind> <format> <value>", kind d (DOUBLE PRECISION, 16 hex digits of its bits),
// s (REAL, 8 hex digits) or i (a decimal integer); format "*" means list-directed, otherwise a
// format of one data descriptor such as F10.3, written as "(A,<format>,A)" between brackets.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "base/fortran_format.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string kind, format, value;
        if (!(in >> kind >> format >> value)) {
            std::cout << "?bad input line\n";
            continue;
        }
        std::string out;
        if (kind == "d") {
            const double x = std::bit_cast<double>(static_cast<std::uint64_t>(std::strtoull(value.c_str(), nullptr, 16)));
            out = format == "*" ? kx::ld_line(x) : kx::fformat("(A," + format + ",A)", "[", x, "]");
        } else if (kind == "s") {
            const float x = std::bit_cast<float>(static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 16)));
            out = format == "*" ? kx::ld_line(x) : kx::fformat("(A," + format + ",A)", "[", x, "]");
        } else if (kind == "i") {
            const std::int64_t v = std::strtoll(value.c_str(), nullptr, 10);
            // The Fortran side writes a default integer where the value fits 32 bits.
            const bool fits32 = v >= INT32_MIN && v <= INT32_MAX;
            out = format != "*" ? kx::fformat("(A," + format + ",A)", "[", v, "]")
                  : fits32      ? kx::ld_line(static_cast<std::int32_t>(v))
                                : kx::ld_line(v);
        } else {
            out = "?bad kind";
        }
        std::cout << out << '\n';
    }
    return 0;
}
