// Plot device 2: PostScript file.
#include "display/g2_psm.h"

#include <cstdio>
#include <string>

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_questions.h"
#include "display/displib1.h"
#include "display/graphlib.h"

namespace kx {

// Turns plot calls into lines of PostScript text on one output unit. The start asks for a file
// name, opens the file and writes the header. The drawing entries then open a page when they first
// need one and write paths into it. A clear ends the page, and the end entry writes the trailer
// and closes the unit. The entries share the state in psm: psopen guards the writing entries, and
// pageopen tells whether a "showpage" is still owed.
Psm psm;

namespace {

// The names live in strings padded with blanks to 512 characters, so they are cut at len_ch before
// they are searched, opened or shown.
std::string trimmed(const std::string& s) {
  return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

void put(const std::string& text) { write_line(psm.lunps, text); }

// The doubled percent signs are snprintf escapes: n = 3 gives "%%Page:     3     3", with the same
// number as page label and as ordinal.
void page_line(std::int64_t n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%%%%Page: %5lld %5lld", static_cast<long long>(n),
                static_cast<long long>(n));
  put(buf);
}

void coord(std::int64_t a, std::int64_t b, const char* op) {
  char buf[80];
  std::snprintf(buf, sizeof buf, " %12lld %12lld %s", static_cast<long long>(a),
                static_cast<long long>(b), op);
  put(buf);
}

// A page is counted only when something is drawn on it, so npage agrees with the number of
// "showpage" lines by the time the trailer is written. The scale is repeated on every page because
// "showpage" resets the transformation.
void page_start() {
  if (psm.pageopen) return;
  psm.npage += 1;
  put(" ");
  page_line(psm.npage);
  put(" ");
  put(" 0.8 0.8 scale");
  put(" ");
  psm.pageopen = true;
}

// Values outside 2 to 6, among them the -1 that g2_setmode stores, give the empty array, which is
// a solid line. The numbers are lengths on and off in turn, so "[2 1]" draws 2 units and skips 1.
const char* dash_line(std::int64_t mode) {
  switch (mode) {
    case 2: return "[2] 0 setdash";
    case 3: return "[2 1] 0 setdash";
    case 4: return "[2 1 1 1] 0 setdash";
    case 5: return "[3 1 1 1] 0 setdash";
    case 6: return "[3 1 1 1 1] 0 setdash";
    default: return "[] 0 setdash";
  }
}

}  // namespace

void g2_init(std::int64_t& ndev, std::int64_t& ilowx, std::int64_t& ilowy, std::int64_t& ihighx,
             std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw, std::int64_t& iycharw,
             std::int64_t& ncolors, bool& hard_copy, bool& iwindev, std::int64_t& /*idevword*/,
             std::int64_t& ichan) {
  // A file still open from an earlier start is finished first, so that no plot is left without
  // its trailer.
  if (psm.psopen) g2_exit(ichan);
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  std::string source(512, ' ');
  getsfile("plot:gl_psm", source);
  ilowx = 1;
  ilowy = 1;
  ihighx = 512;
  ihighy = 786;
  standasp = 1.0;
  ixcharw = 12;
  iycharw = 10;
  ncolors = 1;
  hard_copy = false;
  iwindev = false;
  d_g_res.graphics_reserved = true;

  std::string question = "PostScript (output) file";
  std::string name(512, ' ');
  std::int64_t first = 0, last = 0;
  bool dflt = false;
  readfil(question, name, first, last, dflt, source, "HHH");
  // A name with a dot anywhere in it is taken as it stands; only a name without one goes to defext
  // for ".ps".
  if (trimmed(name).find('.') == std::string::npos) {
    std::int64_t ierr = 0;
    defext(name, name, ".ps", ierr);
    if (ierr != 0) { ndev = 0; d_g_res.graphics_reserved = false; return; }
  }
  lefttext(name);
  psm.psfile = name;
  write_empty(out);
  write_line(out, " The graphics will be written to: " + trimmed(psm.psfile));

  psm.lunps = 33;
  std::int64_t ierr = 0;
  open_text(psm.lunps, trimmed(psm.psfile), "UNKNOWN", false, false, ierr);
  if (ierr != 0) { ndev = 0; d_g_res.graphics_reserved = false; return; }
  // Set only after the open succeeded, because the other entries take it as leave to write to the
  // unit.
  psm.psopen = true;

  std::string date(10, ' '), time(10, ' ');
  kxdate(date);
  kxtime(time);
  // Brings both fields to exactly 10 characters, whatever length the two calls left.
  date.resize(10, ' ');
  time.resize(10, ' ');
  put("%!PS-Adobe-2.0");
  put("%%Title: KORVEX 5 Postscript file");
  put("%%Creator: KORVEX 5");
  put("%%CreationDate: " + date + " " + time);
  put("%%Pages: (atend)");
  put("%%EndComments");
  put(" ");
  put("%%EndProlog");
  put(" ");
  psm.npage = 0;
  psm.pageopen = false;
}

void g2_exit(std::int64_t& /*ichan*/) {
  // Makes a second end, or an end after a failed start, do nothing.
  if (!psm.psopen) return;
  // The open page is printed by its own "showpage"; the trailer gives the number of pages that
  // "%%Pages: (atend)" in the header promised.
  if (psm.pageopen) {
    put("showpage");
    put(" ");
  }
  put("%%Trailer");
  put("%%Pages: " + std::to_string(psm.npage));
  close_unit(psm.lunps);
  psm.psopen = false;
  psm.pageopen = false;
  d_g_res.graphics_reserved = false;
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  write_line(out, " ");
  write_line(out, " The file " + trimmed(psm.psfile) + " can now be sent to your PostScript printer");
  write_line(out, " ");
}

void g2_clearw(std::int64_t& /*ichan*/) {
  // Only a started page is ended: a clear before any drawing prints no empty page.
  if (!psm.psopen || !psm.pageopen) return;
  put("showpage");
  put(" ");
  psm.pageopen = false;
}

// The point is a stroke one unit long, since a path of no length leaves no mark with the default
// line ends: (1, 1) is drawn from (101, 130) to (101, 131).
void g2_point(std::int64_t ix, std::int64_t iy, std::int64_t, std::int64_t&) {
  if (!psm.psopen) return;
  page_start();
  put("newpath");
  put("[1] 0 setdash");
  coord(ix + 100, iy + 129, "moveto");
  coord(ix + 100, iy + 130, "lineto");
  put("stroke");
}

void g2_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
             std::int64_t, std::int64_t, std::int64_t&) {
  if (!psm.psopen) return;
  page_start();
  put("newpath");
  coord(ix1 + 100, iy1 + 130, "moveto");
  coord(ix2 + 100, iy2 + 130, "lineto");
  // Written for every line, because a point drawn before it leaves its own dash pattern in force.
  put(dash_line(psm.linemode));
  put("stroke");
}

// n points give n - 1 separate strokes, so fewer than 2 draw nothing and the dash pattern begins
// anew at each vertex.
void g2_poly(std::span<const double> x, std::span<const double> y, std::int64_t n,
             std::int64_t imode, std::int64_t icolor, std::int64_t& ichan) {
  for (std::int64_t i = 0; i + 1 < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    g2_line(static_cast<std::int64_t>(x[k]), static_cast<std::int64_t>(y[k]),
            static_cast<std::int64_t>(x[k + 1]), static_cast<std::int64_t>(y[k + 1]), imode, icolor,
            ichan);
  }
}

void g2_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t, std::int64_t& ichan) {
  if (!psm.psopen) return;
  page_start();
  drawachar(ix, iy, c, ichan);
}

// The colour is changed in the caller's variable, and setmode in the graphics library then stores
// 1 as the colour of the channel.
void g2_setmode(std::int64_t&, std::int64_t& icolor, std::int64_t&) {
  icolor = 1;
  psm.linemode = -1;
}

}  // namespace kx
