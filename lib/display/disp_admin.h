// Images shown in a display window: one image scaled to grey values and written into a window, the
// positions of a series of images side by side, and the part of an image a requested area covers.
#pragma once

#include "imagefile/idat_lib.h"

#include <cstdint>
#include <span>

namespace kx {

// Shows image (NX = IXLP lines of NY = IYLP columns, columns fastest) in window iwin with its
// upper-left pixel at line ixorig, column iyorig (raised to 1 in the caller's variables when
// smaller). Grey values come from DENSMIN and DENSMAX of the header (both 0: the image's own
// range); an image larger than the room from the origin to the window's edges is sampled down
// by the step F, scale = 1 / F. clear: clear the window first. ierr: status of the last window
// write; 1 with a message when the origin lies outside the window or the image has no size.
void inc_display(const std::int64_t& unused, std::span<const double> image, const Idat& header,
                 const std::int64_t& iwin, std::int64_t& ixorig, std::int64_t& iyorig, const bool& clear,
                 double& scale, std::int64_t& ierr);

// Clips the area from line ixstart, column iystart to line ixend, column iyend (0 or less: the
// image edge) to an image of ixlp lines and iylp columns: first and last line and column, and the
// numbers of lines nxs and columns nys.
void check_img_params(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                      const std::int64_t& iyend, std::int64_t& ixs, std::int64_t& iys, std::int64_t& ixe,
                      std::int64_t& iye, std::int64_t& nxs, std::int64_t& nys, const std::int64_t& ixlp,
                      const std::int64_t& iylp);


// Finds the position (ixpos, iypos) of the next image of nx lines and ny columns of a series in
// window 1, side by side in rows; when the window is full it asks how to go on. newstart: start
// at the caller's position; else cont: next in the row; else the upper-left corner. icur,
// ifirst, ipage, iprev: the current image, the first of the series, the first of the page shown
// and the page start of the last PREVIOUS choice. back: offer BACK_TO_DISPLAY_SETTINGS. istat: 0
// granted (igrant 0, cont true, newstart false), 1 the cursor failed, 2 end of the display, 3 back
// to the settings, 4 back to the previous page.
void screen_adminstration(bool& cont, bool& newstart, std::int64_t& ixpos, std::int64_t& iypos, const std::int64_t& nx,
                          const std::int64_t& ny, std::int64_t& icur, const std::int64_t& ifirst, std::int64_t& ipage,
                          std::int64_t& iprev, std::int64_t& igrant, const bool& back, std::int64_t& istat);
// Back to the state of program start (no image placed).
void screen_adminstration_reset();

}  // namespace kx
