// Saving what a display window shows as an image of the suite's own format, and the part of a
// large image that one tile of a tiled display covers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// Asks where to save a window (file name and locations), under which title and which
// rectangle (the whole window, a rectangle from the cursor or typed corners), the rectangle
// clipped to window iwin. done: true on entry only turns it false and returns; false runs the
// dialogue and turns it true, so that a caller calling it twice in a row with the same flag
// is asked once. ierr 0.
void ask_save(bool& done, std::string& filename, std::string& title, std::int64_t& iloc1, std::int64_t& iloc2,
              std::int64_t& ixstart, std::int64_t& iystart, std::int64_t& ixend, std::int64_t& iyend,
              const std::int64_t& iwin, std::int64_t& ierr);

// Saves lines ixstart to ixend and columns iystart to iyend of window iwin as one REAL image
// into location iloc1 (below 1: 1) of the pair filename, reading the window in blocks of at
// most maxblk pixels through buffer; a rectangle smaller than the window gets its outline drawn
// first. An existing pair is extended (or its location replaced) when iloc1 is above 1, else
// replaced. ierr 0 saved; 1 after the message of a failure, the pair then removed when the save
// created it, or given back its old locations when the save extended it.
void saveimag(std::span<std::int16_t> buffer, const std::string& filename, const std::string& title,
              std::int64_t& iloc1, std::int64_t& iloc2, const std::int64_t& ixstart, const std::int64_t& iystart,
              const std::int64_t& ixend, const std::int64_t& iyend, const std::int64_t& iwin, std::int64_t& ierr);

// The image area (lines ixs to ixe, columns iys to iye) that tile n of rows of ncol tiles covers
// when an image of nx lines and ny columns is shown in windows of ixw lines and iyw columns at
// sampling step scale, tiles overlapping by iorig window pixels. first true, ierr 0.
void scan_imag(bool& first, const double& scale, const std::int64_t& nx, const std::int64_t& ny,
               const std::int64_t& ixw, const std::int64_t& iyw, const std::int64_t& iorig, const std::int64_t& n,
               const std::int64_t& unused, const std::int64_t& ncol, std::int64_t& ixs, std::int64_t& ixe,
               std::int64_t& iys, std::int64_t& iye, std::int64_t& ierr);

}  // namespace kx
