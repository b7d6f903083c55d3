// The suite's image file pair: opening, sizes and the services around it.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx {

// Fatal report of a buffer that cannot be allocated: prints an empty line,
// "**ERROR: Cannot allocate buffer " + buffer and "         Buffer needed = " + length, then
// ends the program through errline with the routine's name (cut after its last ":").
[[noreturn]] void ea_buf(const std::int64_t& length, const std::string& buffer, const std::string& routine);

// True when `length` elements of `element_size` bytes may be asked of the allocator: the
// length is at least 0, the byte count does not overflow and fits the machine's physical
// memory plus swap.
bool ea_size_ok(std::int64_t length, std::int64_t element_size);

// Sizes `buffer` to `length` elements (value-initialised), checking the size first; an
// impossible size or a failed allocation ends the program through ea_buf.
template <typename T>
void ea_alloc(std::vector<T>& buffer, const std::int64_t& length, const std::string& name,
              const std::string& routine) {
    if (!ea_size_ok(length, static_cast<std::int64_t>(sizeof(T)))) ea_buf(length, name, routine);
    try {
        buffer.assign(static_cast<std::size_t>(length), T{});
    } catch (const std::bad_alloc&) {
        ea_buf(length, name, routine);
    } catch (const std::length_error&) {
        ea_buf(length, name, routine);
    }
}

}  // namespace kx
