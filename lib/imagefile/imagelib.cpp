// The suite's image file pair: opening, sizes and the services around it.
#include "imagefile/imagelib.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "base/fortran_format.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

namespace kx {

bool ea_size_ok(std::int64_t length, std::int64_t element_size) {
    if (length < 0 || element_size < 1) return false;
    if (length > std::numeric_limits<std::int64_t>::max() / element_size) return false;
    const double bytes = static_cast<double>(length) * static_cast<double>(element_size);
    if (bytes > static_cast<double>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
    // No buffer larger than the machine's memory and swap together can ever be served.
    double total = 0, free_memory = 0, total_swap = 0, free_swap = 0;
    c_memory_(total, free_memory, total_swap, free_swap);
    if (total > 0 && bytes > total + total_swap) return false;
    return true;
}

void ea_buf(const std::int64_t& length, const std::string& buffer, const std::string& routine) {
    std::string_view name = buffer;
    const std::int64_t used = len_ch(name);
    name = name.substr(0, static_cast<std::size_t>(used));
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);

    std::string_view who = std::string_view(routine).substr(0, static_cast<std::size_t>(len_ch(routine)));
    const std::size_t colon = who.rfind(':');
    if (colon != std::string_view::npos) who = who.substr(colon + 1);

    write_empty(6);
    write_free(6, "**ERROR: Cannot allocate buffer " + std::string(name));
    write_line(6, ld_line("         Buffer needed = ", fitem::integer8(length)));
    errline(who);
    // Even inside the command shell a missing buffer cannot be worked around.
    stop_process(1);
}

}  // namespace kx
