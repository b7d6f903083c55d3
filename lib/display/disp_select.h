// Marking images of a page shown as a grid in a display window, with NEXT and STOP buttons.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Draws the frames of the images up to nshow whose flag in select (image k at select[k - 1]) is
// set (red above 0, black below), the buttons NEXT and STOP in the window's lower right corner,
// and then toggles the flag of each image (up to nlast) the user clicks, until NEXT or STOP is
// pressed. The tiles are nx * scale lines by ny * scale columns, nrows by ncols a page, image
// ifirst + (ipage - 1) * npage first on the page. cont becomes false on STOP. ierr 0 when a button
// ended the selection, 1 when the cursor failed.
void disp_select_images(bool& cont, const std::int64_t& nshow, std::span<std::int64_t> select,
                        const std::int64_t& ifirst, const std::int64_t& nlast, const std::int64_t& nx,
                        const std::int64_t& ny, const double& scale, const std::int64_t& nrows,
                        const std::int64_t& ncols, const std::int64_t& npage, const std::int64_t& ipage,
                        const std::int64_t& iwin, std::int64_t& ierr);

}  // namespace kx
