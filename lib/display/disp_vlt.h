// The interactive change of the colour table of display window 1: brightness and contrast from
// the mouse (or typed screen positions), with a grey wedge along the window's foot.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// Loads the table file lutfile into window 1 and, when the user wants it, changes it from
// screen positions: the column gives the brightness, the line the contrast (see intlut). With
// the cursor the dialogue goes on until the same position is read three times in a row, then
// asks whether to continue. buffer (at least one window line of 16-bit values) receives the
// strip of the image under the wedge, which is put back at the end. ierr: the status of the last
// display operation; 1 when the table cannot be read or loaded, when the buffer does not hold
// one line or window 1 has no size.
void change_vlt(std::span<std::int16_t> buffer, const std::int64_t& buffer_length, const std::string& lutfile,
                std::int64_t& ierr);
// Back to the state of program start (no table changed yet, no position read).
void change_vlt_reset();

}  // namespace kx
