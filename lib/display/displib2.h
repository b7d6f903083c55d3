// The display devices: the state of the current device and the device-independent entry points.
//
// Every operation of the interactive image display goes through an id_ routine, which hands its
// arguments unchanged to the routine of the current device `disp_module_devices.ndev`: device 1
// is the X11 display, devices 2 to 6 are placeholders that refuse every request. Positions are
// 1-based: the first coordinate counts display lines from the top, the second columns from the
// left. The status is the last argument: 0 success, anything else failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kx {

// What the current display device offers. Flags are -1 for true and 0 for false.
struct DispDevices {
  std::int64_t ndev = 1;  // current device; the X11 display until resdisp chooses another
  std::int64_t nxpixel[10] = {};  // per window: lines, requested and then granted
  std::int64_t nypixel[10] = {};  // per window: columns
  std::int64_t numgrey = 0;
  std::int64_t maxblk = 0;
  std::int64_t zoomdev = 0, graphdev = 0, lutdev = 0, color3dev = 0, windev = 0, pakdev = 0;
};
extern DispDevices disp_module_devices;

// A drawing request as a recorder keeps it: op ("BOX", "LINE", "CIRC", "POINT", "MARK", "WWINDOW"),
// its position arguments in order (a circle: line, column, radius; a window write: first line,
// first column, lines, columns) and the colour word (blank for a window write).
struct IdDrawCall {
  std::string op;
  std::int64_t a = 0, b = 0, c = 0, d = 0;
  std::string color;
  bool operator==(const IdDrawCall&) const = default;
};
// While set (tests), id_drawbox, id_drawline, id_drawcirc, id_drawpoint, id_markpos and
// id_wwindow append their request here instead of calling the device, with status 0.
extern std::vector<IdDrawCall>* id_draw_recorder;

// Non-zero (4712) when the next reservation is the screen plot device's graphics window.
extern std::int64_t xflags;

void id_resdisp(const std::int64_t& iwin, const std::int64_t& ixpos, const std::int64_t& iypos,
                const std::int64_t& iwh, const std::int64_t& iww, std::int64_t& ierr);
void id_reldisp(const std::int64_t& iwin, std::int64_t& ierr);
void id_clear(const std::int64_t& iwin, std::int64_t& ierr);
void id_wwindow(const std::int64_t& ixs, const std::int64_t& iys, const std::int64_t& ilengx,
                const std::int64_t& ilengy, const bool& packed, std::span<std::int16_t> buffer,
                const std::int64_t& iwin, std::int64_t& ierr);
void id_rwindow(const std::int64_t& ixs, const std::int64_t& iys, const std::int64_t& ilengx,
                const std::int64_t& ilengy, const bool& packed, std::span<std::int16_t> buffer,
                const std::int64_t& iwin, std::int64_t& ierr);
void id_oncursor(const std::int64_t& iwin, std::int64_t& ierr);
void id_offcursor(const std::int64_t& iwin, std::int64_t& ierr);
void id_rcursor(std::int64_t& ixcoord, std::int64_t& iycoord, const std::string& mode, std::int64_t& iradius,
                const std::int64_t& iwin, std::int64_t& ierr);
void id_wcursor(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::int64_t& iwin,
                std::int64_t& ierr);
void id_loadlut(std::span<const std::int16_t> ired, std::span<const std::int16_t> igreen,
                std::span<const std::int16_t> iblue, const std::int64_t& iwin, std::int64_t& ierr);
void id_drawbox(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                const std::int64_t& iyend, const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);
void id_drawline(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                 const std::int64_t& iyend, const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);
void id_drawcirc(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::int64_t& iradius,
                 const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);
void id_drawarc(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::int64_t& iradius,
                const std::int64_t& start, const std::int64_t& extent, const std::string& color,
                const std::int64_t& iwin, std::int64_t& ierr);
void id_drawpoint(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::string& color,
                  const std::int64_t& iwin, std::int64_t& ierr);
void id_markpos(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::string& color,
                const std::int64_t& iwin, std::int64_t& ierr);
void id_winpaint(const std::int64_t& iwin, std::int64_t& ierr);
void id_winzoom(const std::int64_t& iwin, std::int64_t& ierr);
void id_panima(const std::int64_t& unused, std::int64_t& ierr);

}  // namespace kx
