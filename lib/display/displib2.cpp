// The display devices: dispatch to the current device and the placeholder devices 2 to 6.
#include "display/displib2.h"

#include "base/unx_io_lib.h"
#include "dialogue/uib_questions.h"
#include "display/dl_x11.h"

#include <cstdio>
#include <string_view>

namespace kx {

// Shared by all operations here: ndev decides at each call which device answers, so changing it
// redirects the calls that follow.
DispDevices disp_module_devices;
std::int64_t xflags = 0;
// While this points to a list, the operations that call recorded() append to it and leave the
// display alone; null means drawing for real. The list belongs to whoever sets the pointer and
// must outlive its use here.
std::vector<IdDrawCall>* id_draw_recorder = nullptr;

namespace {

// The kinds of operation that the placeholder devices answer differently; oncursor stands for
// switching the cursor both on and off.
enum class Op { resdisp, oncursor, other };

// The placeholder devices: the reservation says that the device does not exist, the cursor
// switches answer with the window number, everything else with 1.
void placeholder(Op op, const std::int64_t& iwin, std::int64_t& ierr) {
  if (op == Op::resdisp) {
    std::printf(" \n **ERROR: Display device #%lld not implemented\n \n",
                static_cast<long long>(disp_module_devices.ndev));
    std::fflush(stdout);
    ierr = 1;
  } else if (op == Op::oncursor) {
    ierr = iwin;
  } else {
    ierr = 1;
  }
}

// The report of a device number outside 1 to 6: first and/or second form, a pause, status 1.
void wrong_device(std::string_view name, bool first_form, bool second_form, std::int64_t& ierr) {
  // Converted because the printf formats expect long long, which std::int64_t need not be.
  const auto n = static_cast<long long>(disp_module_devices.ndev);
  if (first_form)
    std::printf(" **ERROR: Wrong (display) device number in ID_%.*s, NDEV =%4lld\n", static_cast<int>(name.size()),
                name.data(), n);
  if (second_form) std::printf("**ERROR: Wrong (display) device number NDEV =%4lld\n", n);
  std::printf("\n");
  std::fflush(stdout);
  // Both variables exist just to satisfy input_cr; the answer is dropped, the call serves as a
  // pause so that the message can be read.
  std::int64_t key = 0;
  std::string source;
  input_cr("Give \"CR\" or \"ENTER\" to continue", key, source, "");
  ierr = 1;
}

// Common head of every dispatched operation: true when device 1 is to be called; for devices
// 2 to 6 and for a wrong number the status is set here.
bool to_x11(std::string_view name, Op op, const std::int64_t& iwin, std::int64_t& ierr,
            bool first_form = true, bool second_form = false) {
  // A result of false means that ierr is final and the caller has nothing left to do. With ndev 3
  // a clear returns 1 without a message; with ndev 9 it prints the report, waits for a key and
  // returns 1.
  const std::int64_t dev = disp_module_devices.ndev;
  if (dev == 1) return true;
  if (dev >= 2 && dev <= 6) {
    placeholder(op, iwin, ierr);
    return false;
  }
  wrong_device(name, first_form, second_form, ierr);
  return false;
}

const std::int64_t kNoWindow = 0;

bool recorded(const char* op, std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
              const std::string& color, std::int64_t& ierr) {
  if (id_draw_recorder == nullptr) return false;
  id_draw_recorder->push_back({op, a, b, c, d, color});
  ierr = 0;
  return true;
}

}  // namespace

void id_resdisp(const std::int64_t& iwin, const std::int64_t& ixpos, const std::int64_t& iypos,
                const std::int64_t& iwh, const std::int64_t& iww, std::int64_t& ierr) {
  // Cleared before the dispatch, as in most operations below, so that a status left in the
  // caller's variable cannot pass for the result of this call.
  ierr = 0;
  if (to_x11("RESDISP", Op::resdisp, iwin, ierr)) d1_resdisp(iwin, ixpos, iypos, iwh, iww, ierr);
}

void id_reldisp(const std::int64_t& iwin, std::int64_t& ierr) {
  // The status is the device's: without a display process it keeps the caller's value.
  if (to_x11("RELDISP", Op::other, iwin, ierr)) d1_reldisp(iwin, ierr);
}

void id_clear(const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  if (to_x11("CLEAR", Op::other, iwin, ierr)) d1_clear(iwin, ierr);
}

void id_wwindow(const std::int64_t& ixs, const std::int64_t& iys, const std::int64_t& ilengx,
                const std::int64_t& ilengy, const bool& packed, std::span<std::int16_t> buffer,
                const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // The recorder comes before the device check, so recording works whatever ndev holds. The record
  // keeps the position and size of the block, but neither its pixels nor the window number.
  if (recorded("WWINDOW", ixs, iys, ilengx, ilengy, std::string(), ierr)) return;
  if (to_x11("WWINDOW", Op::other, iwin, ierr)) d1_wwindow(ixs, iys, ilengx, ilengy, packed, buffer, iwin, ierr);
}

void id_rwindow(const std::int64_t& ixs, const std::int64_t& iys, const std::int64_t& ilengx,
                const std::int64_t& ilengy, const bool& packed, std::span<std::int16_t> buffer,
                const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // Reading is not recorded: it goes to the device even while a recorder is set, and so does not
  // see blocks that were merely recorded.
  if (to_x11("RWINDOW", Op::other, iwin, ierr)) d1_rwindow(ixs, iys, ilengx, ilengy, packed, buffer, iwin, ierr);
}

void id_oncursor(const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  if (to_x11("ONCURSOR", Op::oncursor, iwin, ierr)) d1_oncursor(iwin, ierr);
}

void id_offcursor(const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // Passes Op::oncursor too, so on devices 2 to 6 switching the cursor off also answers with the
  // window number.
  if (to_x11("OFFCURSOR", Op::oncursor, iwin, ierr)) d1_offcursor(iwin, ierr);
}

void id_rcursor(std::int64_t& ixcoord, std::int64_t& iycoord, const std::string& mode, std::int64_t& iradius,
                const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // On a device other than 1 the position and radius keep the caller's values and ierr is 1, so
  // the status has to be looked at before the position is used.
  if (to_x11("RCURSOR", Op::other, iwin, ierr)) d1_rcursor(ixcoord, iycoord, mode, iradius, iwin, ierr);
}

void id_wcursor(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::int64_t& iwin,
                std::int64_t& ierr) {
  ierr = 0;
  if (to_x11("WCURSOR", Op::other, iwin, ierr)) d1_wcursor(ixcoord, iycoord, iwin, ierr);
}

void id_loadlut(std::span<const std::int16_t> ired, std::span<const std::int16_t> igreen,
                std::span<const std::int16_t> iblue, const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  if (to_x11("LOADLUT", Op::other, iwin, ierr)) d1_loadlut(ired, igreen, iblue, iwin, ierr);
}

void id_drawbox(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                const std::int64_t& iyend, const std::string& color, const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // The record carries the short name BOX, while the report of a wrong device says DRAWBOX; code
  // reading the list must compare with the short names.
  if (recorded("BOX", ixstart, iystart, ixend, iyend, color, ierr)) return;
  // The two flags make a wrong device number print both forms of the report, the one with the
  // operation's name and the one without.
  if (to_x11("DRAWBOX", Op::other, iwin, ierr, true, true))
    d1_drawbox(ixstart, iystart, ixend, iyend, color, iwin, ierr);
}

void id_drawline(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                 const std::int64_t& iyend, const std::string& color, const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  if (recorded("LINE", ixstart, iystart, ixend, iyend, color, ierr)) return;
  if (to_x11("DRAWLINE", Op::other, iwin, ierr)) d1_drawline(ixstart, iystart, ixend, iyend, color, iwin, ierr);
}

void id_drawcirc(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::int64_t& iradius,
                 const std::string& color, const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // The radius takes the third number and the fourth is filled with 0, so a reader of the list has
  // to go by the name to know what the numbers mean.
  if (recorded("CIRC", ixcoord, iycoord, iradius, 0, color, ierr)) return;
  if (to_x11("DRAWCIRC", Op::other, iwin, ierr)) d1_drawcirc(ixcoord, iycoord, iradius, color, iwin, ierr);
}

void id_drawarc(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::int64_t& iradius,
                const std::int64_t& start, const std::int64_t& extent, const std::string& color,
                const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // An arc needs five numbers where a record holds four; it goes to the device even while a
  // recorder is set.
  if (to_x11("DRAWARC", Op::other, iwin, ierr))
    d1_drawarc(ixcoord, iycoord, iradius, start, extent, color, iwin, ierr);
}

void id_drawpoint(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::string& color,
                  const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  if (recorded("POINT", ixcoord, iycoord, 0, 0, color, ierr)) return;
  if (to_x11("DRAWPOINT", Op::other, iwin, ierr)) d1_drawpoint(ixcoord, iycoord, color, iwin, ierr);
}

void id_markpos(const std::int64_t& ixcoord, const std::int64_t& iycoord, const std::string& color,
                const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // MARK and POINT records have the same layout, two coordinates and two zeros, and differ in the
  // name alone.
  if (recorded("MARK", ixcoord, iycoord, 0, 0, color, ierr)) return;
  if (to_x11("MARKPOS", Op::other, iwin, ierr)) d1_markpos(ixcoord, iycoord, color, iwin, ierr);
}

void id_winpaint(const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  // Here a wrong device number prints just the second form of the report, which does not name the
  // operation; id_winzoom does the same.
  if (to_x11("WINPAINT", Op::other, iwin, ierr, false, true)) d1_winpaint(iwin, ierr);
}

void id_winzoom(const std::int64_t& iwin, std::int64_t& ierr) {
  ierr = 0;
  if (to_x11("WINZOOM", Op::other, iwin, ierr, false, true)) d1_winzoom(iwin, ierr);
}

// Refuses on every device, device 1 included: ndev is not consulted and the status is 1 each time.
void id_panima(const std::int64_t& /*unused*/, std::int64_t& ierr) {
  std::printf(" \n **ERROR: This option is not available\n \n");
  std::fflush(stdout);
  ierr = 1;
  (void)kNoWindow;
}

}  // namespace kx
