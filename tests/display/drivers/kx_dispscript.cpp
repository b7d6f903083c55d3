// Drives the X11 display device one command at a time, read from standard input, so that a test
// can look at the server (xwd, xprop) and move the mouse (xdotool) between the steps. Every
// command ends with the line "done NAME ierr=N" (and what it read back); positions are 1-based
// lines and pixels as the display administration gives them.
//
//   res W LINES COLUMNS [LINE PIXEL]   reserve window W at the screen position (default 1, 1)
//   rel W                              release window W
//   fill W VALUE                       the whole window one grey value
//   pattern W                          the whole window the grey value (7 * line + 3 * pixel) % 256
//   ramp W N                           one line of the values 0 .. N - 1 at line 1, pixel 1
//   image W LINE PIXEL LINES PIXELS V... an image of the given values
//   rw W LINE PIXEL LINES PIXELS       read back: "values v1 v2 ..."
//   box|line W L1 P1 L2 P2 COLOUR      figures over the image
//   circ W L P R COLOUR, arc W L P R START END COLOUR, point|mark W L P COLOUR
//   poly W COLOUR N L1 P1 ... LN PN     a poly-line through N positions
//   polysteps W COLOUR                 2500 points: 1000 along line 11, 1000 along 31, 500 along 51
//   text W                             the text request
//   dither W                           the window's pattern diffused and packed as for one plane:
//                                      "bits b1 b2 ..." (0 or 1 a pixel)
//   read W MODE LINE PIXEL             a position read: "at LINE PIXEL radius R"
//   zoom W | paint W | on W | off W
//   lut W KIND                         a colour table: "grey" (i, i, i), "red" (i, 0, 0), "inv" (255 - i, ...)
//   open NAME...                       open the files (for the window title); "close" closes them
//   quit
// While a display process runs, "ipc: shm=S sem=M child=C" names its shared objects (after res).
#include "base/io_clib.h"
#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11c.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::int64_t> units;

void done(const std::string& name, std::int64_t ierr, const std::string& extra = "") {
  std::printf("done %s ierr=%lld%s\n", name.c_str(), static_cast<long long>(ierr), extra.c_str());
  std::fflush(stdout);
}

void write_image(std::int64_t w, std::int64_t line, std::int64_t pixel, std::int64_t lines, std::int64_t pixels,
                 std::vector<std::int16_t>& values, std::int64_t& ierr) {
  kx::id_wwindow(line, pixel, lines, pixels, false, values, w, ierr);
}

std::vector<std::int16_t> table(const std::string& kind, int channel) {
  std::vector<std::int16_t> t(256);
  for (int i = 0; i < 256; ++i) {
    int v = i;
    if (kind == "inv") v = 255 - i;
    if (kind == "red" && channel != 0) v = 0;
    t[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(v);
  }
  return t;
}

}  // namespace

int main() {
  std::string text;
  while (std::getline(std::cin, text)) {
    std::istringstream in(text);
    std::string cmd;
    in >> cmd;
    std::int64_t w = 0, ierr = 0;
    if (cmd == "quit" || cmd.empty()) break;
    if (cmd == "open") {
      std::string name;
      while (in >> name) {
        std::int64_t unit = 50 + static_cast<std::int64_t>(units.size()), e = 0;
        kx::open_imfile(unit, name, 3, e);
        if (e == 0) units.push_back(unit);
        ierr += e;
      }
      done(cmd, ierr);
      continue;
    }
    if (cmd == "close") {
      for (std::int64_t u : units) kx::close_imfile(u);
      units.clear();
      done(cmd, 0);
      continue;
    }
    in >> w;
    if (cmd == "res") {
      std::int64_t lines = 0, columns = 0, line = 1, pixel = 1;
      in >> lines >> columns;
      if (!(in >> line >> pixel)) line = pixel = 1;
      std::int64_t nx = lines, ny = columns, grey = 0, maxblk = 0, zoom = 0, lut = 0, graph = 0, colour = 0, win = 0,
                   pak = 0;
      kx::resdisp(1, nx, ny, grey, maxblk, zoom, lut, graph, colour, win, pak, w, line, pixel, lines, columns, ierr);
      int shm = 0, sem = 0, child = 0;
      kx::display_ipc_ids(shm, sem, child);
      std::printf("ipc: shm=%d sem=%d child=%d\n", shm, sem, child);
      done(cmd, ierr, " size=" + std::to_string(nx) + "x" + std::to_string(ny) + " grey=" + std::to_string(grey) +
                          " lut=" + std::to_string(lut));
    } else if (cmd == "rel") {
      kx::reldisp(w, ierr);
      done(cmd, ierr);
    } else if (cmd == "fill" || cmd == "pattern") {
      std::int64_t value = 0;
      in >> value;
      const std::int64_t lines = kx::disp_module_devices.nxpixel[w - 1], pixels = kx::disp_module_devices.nypixel[w - 1];
      std::vector<std::int16_t> values(static_cast<std::size_t>(lines * pixels));
      for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < pixels; ++j)
          values[static_cast<std::size_t>(i * pixels + j)] =
              static_cast<std::int16_t>(cmd == "fill" ? value : (7 * (i + 1) + 3 * (j + 1)) % 256);
      write_image(w, 1, 1, lines, pixels, values, ierr);
      done(cmd, ierr);
    } else if (cmd == "ramp") {
      std::int64_t n = 0;
      in >> n;
      std::vector<std::int16_t> values(static_cast<std::size_t>(n));
      for (std::int64_t i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
      write_image(w, 1, 1, 1, n, values, ierr);
      done(cmd, ierr);
    } else if (cmd == "image" || cmd == "rw") {
      std::int64_t line = 0, pixel = 0, lines = 0, pixels = 0;
      in >> line >> pixel >> lines >> pixels;
      std::vector<std::int16_t> values(static_cast<std::size_t>(lines * pixels), -1);
      if (cmd == "image") {
        for (auto& v : values) in >> v;
        write_image(w, line, pixel, lines, pixels, values, ierr);
        done(cmd, ierr);
      } else {
        kx::id_rwindow(line, pixel, lines, pixels, false, values, w, ierr);
        std::string list = " values";
        for (auto v : values) list += " " + std::to_string(v);
        done(cmd, ierr, list);
      }
    } else if (cmd == "box" || cmd == "line") {
      std::int64_t l1 = 0, p1 = 0, l2 = 0, p2 = 0;
      std::string colour;
      in >> l1 >> p1 >> l2 >> p2 >> colour;
      if (cmd == "box") kx::id_drawbox(l1, p1, l2, p2, colour, w, ierr);
      else kx::id_drawline(l1, p1, l2, p2, colour, w, ierr);
      done(cmd, ierr);
    } else if (cmd == "circ" || cmd == "arc") {
      std::int64_t l = 0, p = 0, r = 0, start = 0, end = 0;
      std::string colour;
      in >> l >> p >> r;
      if (cmd == "arc") in >> start >> end;
      in >> colour;
      if (cmd == "circ") kx::id_drawcirc(l, p, r, colour, w, ierr);
      else kx::id_drawarc(l, p, r, start, end, colour, w, ierr);
      done(cmd, ierr);
    } else if (cmd == "point" || cmd == "mark") {
      std::int64_t l = 0, p = 0;
      std::string colour;
      in >> l >> p >> colour;
      if (cmd == "point") kx::id_drawpoint(l, p, colour, w, ierr);
      else kx::id_markpos(l, p, colour, w, ierr);
      done(cmd, ierr);
    } else if (cmd == "poly" || cmd == "polysteps") {
      std::int64_t code = 0, n = 0;
      in >> code;
      std::vector<double> lines, pixels;
      if (cmd == "poly") {
        in >> n;
        for (std::int64_t i = 0; i < n; ++i) {
          double l = 0, p = 0;
          in >> l >> p;
          lines.push_back(l);
          pixels.push_back(p);
        }
      } else {
        n = 2500;
        for (std::int64_t i = 0; i < n; ++i) {
          lines.push_back(static_cast<double>(11 + 20 * (i / 1000)));
          pixels.push_back(1.0 + static_cast<double>(i % 1000) / 10.0);
        }
      }
      kx::d1c_polygon_(lines, pixels, n, code, w, ierr);
      done(cmd, ierr);
    } else if (cmd == "dither") {
      const std::int64_t lines = kx::disp_module_devices.nxpixel[w - 1], pixels = kx::disp_module_devices.nypixel[w - 1];
      std::vector<std::int16_t> values(static_cast<std::size_t>(lines * pixels));
      for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < pixels; ++j)
          values[static_cast<std::size_t>(i * pixels + j)] = static_cast<std::int16_t>((7 * (i + 1) + 3 * (j + 1)) % 256);
      kx::display_ditherize(pixels, lines, values, 256);
      const std::int64_t per_line = (pixels + 7) / 8;
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(per_line * lines));
      kx::display_pack(pixels, lines, values, bytes);
      std::string list = " bits";
      for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < pixels; ++j)
          list += (bytes[static_cast<std::size_t>(i * per_line + j / 8)] >> (j % 8)) & 1U ? " 1" : " 0";
      done(cmd, 0, list);
    } else if (cmd == "text") {
      kx::d1c_text_(10, 10, 2, w, "text", ierr);
      done(cmd, ierr);
    } else if (cmd == "read") {
      std::string mode;
      std::int64_t line = 0, pixel = 0, radius = -1;
      in >> mode >> line >> pixel;
      kx::id_rcursor(line, pixel, mode, radius, w, ierr);
      done(cmd, ierr, " at " + std::to_string(line) + " " + std::to_string(pixel) + " radius " + std::to_string(radius));
    } else if (cmd == "zoom") {
      kx::id_winzoom(w, ierr);
      done(cmd, ierr);
    } else if (cmd == "paint") {
      kx::id_winpaint(w, ierr);
      done(cmd, ierr);
    } else if (cmd == "on" || cmd == "off") {
      if (cmd == "on") kx::id_oncursor(w, ierr);
      else kx::id_offcursor(w, ierr);
      done(cmd, ierr);
    } else if (cmd == "lut") {
      std::string kind;
      in >> kind;
      kx::id_loadlut(table(kind, 0), table(kind, 1), table(kind, 2), w, ierr);
      done(cmd, ierr);
    } else {
      std::printf("unknown command %s\n", cmd.c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
