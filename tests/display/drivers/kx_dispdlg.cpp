// Runs one display dialog as a small dialogue program ("ds:dsdlg", stored defaults "_dsdlg.dff")
// and prints what it left in its arguments.
//
//   KX_DLG       "NAME key=value ..."   the dialog (ask_coord, ask_select, ask_greyvalues,
//                                       ask_start, ask_text, ask_scan, ask_profile, ask_zoom,
//                                       ask_paint, ask_vlt; also read_coord and
//                                       screen_adminstration) and the values its arguments start
//                                       with (flags 0/1; unnamed ones 0 or blank)
//   KX_DLG_DEV   "LINES,COLUMNS,WINDEV,COLOUR,NDEV"   the display device as the dialog sees it
//                (default 512,512,0,0,1); with KX_DLG_RESERVE=1 window 1 is reserved on the X
//                server of DISPLAY at that size instead, and released at the end
//   KX_DLG_CALLS number of calls (default 1), each printed
// The program's own arguments ("ZUNO_INP file", ...) go to the dialogue. After each call one line
// "DLG: key=value ..." is printed; then enduib ends the dialogue.
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_run.h"
#include "display/disp_admin.h"
#include "display/disp_coord.h"
#include "display/disp_dialogs.h"
#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11c.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using i64 = std::int64_t;
// Starting arguments by key, filled from KX_DLG in main. A key that is missing reads as false, 0
// or blank through the helpers below. The map outlives a call, and main overwrites some flags in
// it between calls.
std::map<std::string, std::string> values;

// The fallback stands in only for an unset variable; one set to empty text comes back as empty
// text.
std::string env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : fallback;
}
// Only the exact text "1" counts as true. The count check comes first because indexing the map
// with a missing key would insert it.
bool b(const std::string& k) { return values.count(k) && values[k] == "1"; }
i64 i(const std::string& k) { return values.count(k) ? std::stoll(values[k]) : 0; }
double d(const std::string& k) { return values.count(k) ? std::stod(values[k]) : 0.0; }
// Gives a text of exactly n characters, padded with blanks or cut: with opt=AB, s("opt", 8) is
// "AB" and six blanks.
std::string s(const std::string& k, std::size_t n) {
  std::string t(n, ' ');
  // The length replaced equals the length inserted, so t keeps its n characters whatever the size
  // of the value.
  if (values.count(k)) t.replace(0, std::min(n, values[k].size()), values[k].substr(0, n));
  return t;
}
// Drops blanks at the end only; leading ones stay, and an all-blank text becomes empty.
std::string trim(const std::string& t) {
  const auto e = t.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : t.substr(0, e + 1);
}

// The result line of the current call. Each put appends a blank, the key, "=" and the value; main
// relies on that leading blank when it looks a flag up again.
std::string out;
// A bare string literal as the value would land in this overload, because pointer to bool ranks
// before the conversion to std::string. Texts must therefore be passed as std::string, and
// integers as i64, since a plain int would be ambiguous.
void put(const std::string& k, bool v) { out += " " + k + "=" + (v ? "1" : "0"); }
void put(const std::string& k, i64 v) { out += " " + k + "=" + std::to_string(v); }
// %g keeps six significant digits, so 1234567 is printed as 1.23457e+06.
void put(const std::string& k, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  out += " " + k + "=" + buf;
}
// The brackets show where a text starts and ends, since it may hold blanks itself.
void put(const std::string& k, const std::string& v) { out += " " + k + "=[" + trim(v) + "]"; }

// Makes one call of the dialog called name: the arguments are built from values, the dialog
// changes them in place, and put collects them in out.
void run(const std::string& name) {
  if (name == "ask_coord") {
    bool asked = b("asked"), store = b("store");
    std::string file = s("file", 80);
    kx::ask_coord(s("opt", 8), asked, store, s("default", 80), file);
    put("asked", asked), put("store", store), put("file", file);
  } else if (name == "ask_select") {
    bool asked = b("asked");
    std::string file = s("file", 80);
    kx::ask_select(s("opt", 8), asked, s("default", 80), file);
    put("asked", asked), put("file", file);
  } else if (name == "ask_greyvalues") {
    // Apart from sigma, these flags start at true whatever KX_DLG says, and black and white at -1,
    // so a changed value shows that the dialog set it.
    bool survey = true, global = true, l2 = true, l3 = true, sigma = b("sigma"), window = true, header = true;
    double nsigma = d("nsigma"), black = -1, white = -1;
    i64 ixs = i("ixs"), iys = i("iys"), ixe = i("ixe"), iye = i("iye");
    kx::ask_greyvalues(b("volume"), survey, global, l2, l3, sigma, nsigma, window, header, black, white, ixs, iys,
                       ixe, iye, i("lo_l"), i("hi_l"), i("lo_c"), i("hi_c"));
    put("survey", survey), put("global", global), put("local2d", l2), put("local3d", l3), put("sigma", sigma);
    put("nsigma", nsigma), put("window", window), put("header", header), put("black", black), put("white", white);
    put("ixs", ixs), put("iys", iys), put("ixe", ixe), put("iye", iye);
  } else if (name == "ask_start") {
    bool set = false, second = true;
    i64 line = i("line"), column = i("column");
    kx::ask_start(set, second, line, column, i("last_l"), i("last_c"), i("img_l"), i("img_c"), d("mag"));
    put("set", set), put("second", second), put("line", line), put("column", column);
  } else if (name == "ask_text") {
    bool asked = b("asked"), vertical = b("vertical"), before = b("before"), after = b("after");
    i64 line = i("line"), column = i("column"), length = -1;
    std::string text = s("text", 80);
    kx::ask_text(s("opt", 8), asked, vertical, before, after, line, column, text, length);
    put("asked", asked), put("vertical", vertical), put("before", before), put("after", after);
    put("line", line), put("column", column), put("text", text), put("length", length);
  } else if (name == "ask_scan") {
    bool scan = b("scan"), field = b("field"), overlap = b("overlap");
    double scale = d("scale");
    i64 number = i("number"), pixels = i("pixels"), fl = -1, fc = -1;
    kx::ask_scan(s("opt", 8), scan, field, overlap, i("img_l"), i("img_c"), i("scr_l"), i("scr_c"), scale, number,
                 pixels, fl, fc);
    put("scan", scan), put("field", field), put("overlap", overlap), put("scale", scale);
    put("number", number), put("pixels", pixels), put("fl", fl), put("fc", fc);
  } else if (name == "ask_profile") {
    bool asked = b("asked");
    double sl = d("sl"), sc = d("sc"), el = d("el"), ec = d("ec");
    kx::ask_profile(asked, i("off_l"), i("off_c"), d("mag"), sl, sc, el, ec, i("img_l"), i("img_c"), 1);
    put("asked", asked), put("sl", sl), put("sc", sc), put("el", el), put("ec", ec);
  } else if (name == "ask_zoom") {
    bool zoom = b("zoom"), mouse = true;
    i64 cl = i("cl"), cc = i("cc"), width = i("width"), fl = -1, ll = -1, fc = -1, lc = -1;
    double factor = d("factor");
    kx::ask_zoom(s("opt", 8), zoom, cl, cc, width, i("disp_w"), i("scr_l"), i("scr_c"), fl, ll, fc, lc,
                 i("img_l"), i("img_c"), d("mag"), factor, mouse);
    put("zoom", zoom), put("mouse", mouse), put("cl", cl), put("cc", cc), put("width", width);
    // Order is first line, last line, first column, last column; "-1,-1,-1,-1" means the starting
    // values are still there.
    put("area", std::to_string(fl) + "," + std::to_string(ll) + "," + std::to_string(fc) + "," + std::to_string(lc));
    put("factor", factor);
  } else if (name == "ask_paint") {
    bool asked = b("asked"), point = b("point"), line = b("line"), circle = b("circle"), rect = b("rect"),
         box = b("box"), mouse = b("mouse");
    std::string figure = s("figure", 12), colour = s("colour", 16);
    // Number of points the two arrays hold, also handed to the dialog as its limit. It has to be
    // at least 1, as the first point is stored right away.
    const i64 room = values.count("room") ? i("room") : 99;
    std::vector<i64> xs(static_cast<std::size_t>(room), 0), ys(static_cast<std::size_t>(room), 0);
    xs[0] = i("x1"), ys[0] = i("y1");
    i64 el = i("el"), ec = i("ec"), radius = i("radius"), corners = i("corners");
    kx::ask_paint(s("opt", 8), asked, point, line, circle, rect, box, figure, xs, ys, el, ec, radius, corners, room,
                  colour, mouse);
    put("asked", asked), put("figure", figure), put("colour", colour), put("mouse", mouse);
    // One digit per flag in the order point, line, circle, rect, box: "01000" means that only line
    // is set.
    put("flags", std::to_string(point) + std::to_string(line) + std::to_string(circle) + std::to_string(rect) +
                     std::to_string(box));
    std::string pts;
    // Prints at least the first point, even with corners at 0, and never reads past the arrays:
    // corners=5 with room=3 prints three points.
    for (i64 k = 0; k < std::max<i64>(1, std::min(corners, room)); ++k)
      pts += (k ? ";" : "") + std::to_string(xs[k]) + "," + std::to_string(ys[k]);
    put("points", pts), put("end", std::to_string(el) + "," + std::to_string(ec)), put("radius", radius);
    put("corners", corners);
  } else if (name == "ask_vlt") {
    // Here room sets the length of the blank file text, so a short one can be tried.
    std::string file(values.count("room") ? static_cast<std::size_t>(i("room")) : 200, ' '), text(40, ' ');
    i64 status = -1;
    kx::ask_vlt(b("colour"), file, text, status);
    put("file", file), put("text", text), put("status", status);
  } else if (name == "read_coord") {
    i64 ierr = -1;
    kx::read_coord(s("plt", 80), d("scale"), i("iximg"), i("iyimg"), i("location"), i("ixorig"), i("iyorig"),
                   b("store"), ierr);
    put("ierr", ierr);
  } else if (name == "screen_adminstration") {
    bool cont = true, newstart = false;
    i64 ixpos = 1, iypos = 1, icur = i("icur"), ipage = 1, iprev = 0, igrant = 1, istat = -1;
    // The window is full once the first image has taken it.
    kx::screen_adminstration(cont, newstart, ixpos, iypos, i("nx"), i("ny"), icur, 1, ipage, iprev, igrant, false,
                             istat);
    // Same image number again, with the position, page and flags as the first call left them; only
    // the outcome of this second call is printed.
    kx::screen_adminstration(cont, newstart, ixpos, iypos, i("nx"), i("ny"), icur, 1, ipage, iprev, igrant, false,
                             istat);
    put("at", std::to_string(ixpos) + "," + std::to_string(iypos)), put("istat", istat);
  } else {
    // Replaces the line instead of appending, so the output names the dialog that was not found.
    out = " UNKNOWN=" + name;
  }
}

}  // namespace

int main() {
  bool accumulate = false, interactive = false;
  i64 itin = 5, itout = 6;
  std::string source(512, ' ');
  kx::startuib("Display dialogs", accumulate, itin, itout, "ds:dsdlg", source, interactive);

  // Items are split at white space, so a value cannot contain a blank.
  std::stringstream spec(env("KX_DLG", ""));
  std::string name, item;
  spec >> name;
  while (spec >> item) {
    // Splits at the first "=", so text=a=b gives the value "a=b". An item without "=" is skipped,
    // and a repeated key keeps its last value.
    const auto eq = item.find('=');
    if (eq != std::string::npos) values[item.substr(0, eq)] = item.substr(eq + 1);
  }
  std::vector<i64> dev = {512, 512, 0, 0, 1};
  {
    std::stringstream ds(env("KX_DLG_DEV", ""));
    std::string f;
    // Fields that are not given keep their defaults: "256,300" yields 256,300,0,0,1. Fields beyond
    // the fifth are ignored.
    for (std::size_t k = 0; k < dev.size() && std::getline(ds, f, ','); ++k) dev[k] = std::stoll(f);
  }
  const bool reserve = env("KX_DLG_RESERVE", "0") == "1";
  if (reserve) {
    i64 nx = dev[0], ny = dev[1], numgrey = 0, maxblk = 0, zoom = 0, lut = 0, graph = 0, color3 = 0, win = 0,
        pak = 0, ierr = 0;
    kx::resdisp(1, nx, ny, numgrey, maxblk, zoom, lut, graph, color3, win, pak, 1, 1, 1, dev[0], dev[1], ierr);
    int shm = 0, sem = 0, child = 0;
    kx::display_ipc_ids(shm, sem, child);
    std::printf("resdisp: ierr=%lld windev=%lld colour=%lld\nipc: shm=%d sem=%d child=%d\n", (long long)ierr,
                (long long)win, (long long)color3, shm, sem, child);
    std::fflush(stdout);
    // Ends with status 1 before any dialog has run, so no DLG line appears.
    if (ierr != 0) return 1;
  } else {
    // Index 0 belongs to window 1. Only these fields are filled in; no window is opened.
    kx::disp_module_devices.nxpixel[0] = dev[0];
    kx::disp_module_devices.nypixel[0] = dev[1];
    kx::disp_module_devices.windev = dev[2];
    kx::disp_module_devices.color3dev = dev[3];
    kx::disp_module_devices.ndev = dev[4];
  }
  const int calls = std::stoi(env("KX_DLG_CALLS", "1"));
  for (int c = 0; c < calls; ++c) {
    out.clear();
    run(name);
    // A later call starts from what the earlier one left.
    for (const char* k : {"asked", "store", "zoom", "scan", "field", "overlap"}) {
      // The leading blank keeps a key from matching the tail of a longer one. The value follows
      // the blank, the key and "=": in " asked=1" the match is at 0 and the digit at 0 + 5 + 2 =
      // 7. Flags the dialog did not print keep their value, and other arguments start again from
      // KX_DLG.
      const auto at = out.find(std::string(" ") + k + "=");
      if (at != std::string::npos) values[k] = out.substr(at + std::string(k).size() + 2, 1);
    }
    kx::write_line(6, "DLG:" + out);
  }
  if (reserve) {
    i64 ierr = 0;
    kx::reldisp(-1, ierr);
  }
  kx::enduib();
  kx::stop_process(0);
}
