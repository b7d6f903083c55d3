// The X11 display device's two processes and the block they share.
#include "display/dl_x11c.h"

#include "base/settings_lib.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <ctime>
#include <functional>
#include <vector>

namespace kx {

namespace {

// Runs the X11 display in a process of its own, forked at the first reservation, which shares one
// memory block with the program. The program writes a request name and its arguments into the
// block, raises semaphore 0 and waits on semaphore 1. The display process alternates between X
// events and requests; it carries a request out, leaves the results in the block and raises
// semaphore 1. The place of a name in kRequests is the case number in d_check_events_, so both
// must change together. Finished pictures are kept in a pixmap per window as well as on the
// window. Releasing the last window ends the process.
constexpr std::array<std::string_view, 23> kRequests = {
    "d1c_resdisp",   "d1c_reldisp",   "d1c_clear",     "d1c_wwindow",   "d1c_rwindow",  "d1c_drawbox",
    "d1c_drawarc",   "d1c_drawcirc",  "d1c_drawline",  "d1c_drawpoint", "d1c_markpos",  "d1c_plotpoint",
    "d1c_plotline",  "d1c_plotclear", "d1c_flush",     "d1c_polygon",   "d1c_text",     "d1c_oncursor",
    "d1c_offcursor", "d1c_rcursor",   "d1c_wcursor",   "d1c_loadlut",   "d1c_paint"};

// ---- state of both processes (the display process inherits it at the fork) --------------------
int Initialize = 1;
// Debug and SyncX are read from the settings before the fork, so both processes work with the same
// values until the display is dropped and started again.
std::int64_t Debug = 0;
std::int64_t SyncX = 0;
int ShMID = -1;
DisplayBlock* ShMPtr = nullptr;
// Set just before the fork. The display process compares it with getppid() to notice that the
// program has ended.
int ParentPID = 0;
int SemID = -1;
pid_t ChildPID = 0;  // the parent's own record of its display process
// The parent's view of the windows it holds reserved.
std::array<bool, 10> WindowOpen{};
// The program's own actions for the signals the display handles while it runs, given back at
// the last release.
constexpr std::array<int, 3> kHandledSignals = {SIGINT, SIGSEGV, SIGTERM};
// Meaningful while HandlersInstalled is true; the entries follow the order of kHandledSignals.
std::array<struct sigaction, 3> PreviousAction{};
bool HandlersInstalled = false;
// Counts X library calls for the DEBUG output. It stays 0 without DEBUG, because SyncFunction is
// then not installed.
int Request = 0;
// The last position taken from a mouse press. Both are -1 while a read waits for a press;
// afterwards one of them can be negative as the mark of a modifier key, see take_position.
int theXPos = 0, theYPos = 0;

// ---- state of the display process ----------------------------------------------------------
Display* theDisplay = nullptr;
int theScreen = 0;
int theDepth = 0;
Visual* theVisual = nullptr;
// Line padding in bits for XCreateImage, chosen from the screen depth in open_display.
int theBitmapPad = 32;
std::array<Window, 10> theWindow{};
std::array<Pixmap, 10> thePixmap{};
std::array<GC, 10> theGC{};
// 0 until the window has been put on the screen. The plot requests use the same flag to decide
// whether their first-time set-up is still due.
std::array<int, 10> theMappingFlag{};
Atom WmProtocols = None, WmDeleteWindow = None;
// Holds one image while it crosses the block in pieces. IndispCount is the number of values
// already moved; 0 means that the next image request starts a new transfer, so it must return to 0
// after the last piece.
std::vector<std::int16_t> Indisp;
std::int64_t IndispCount = 0;
int NumberOfColors = 256;
int ReservedColors = 0;
// Entry ReservedColors + v shows grey value v.
std::array<XColor, 256> theColors{};
Colormap theColormap = 0;       // the screen's default colour map
Colormap theLocalColormap = 0;  // the private one of screens below 16 planes
bool Motif = false;
// The named colours and the colour of each drawing code (9 is drawn inverted).
unsigned long Black = 0, White = 1, Red = 0, Green = 0, Blue = 0, Yellow = 0, Magenta = 0, Cyan = 0;
// Fills the free area of the paint control window on screens with more than one plane.
unsigned long theBackground = 0;
std::array<unsigned long, 10> theForeground{};
// Grey values last written into each window, one byte a pixel, for the zoom of 1-plane screens.
std::array<std::vector<unsigned char>, 10> theValues;
// Cursors.
Cursor KorvexCursor = None, InvisibleCursor = None;
int KorvexCursorStyle = 0;
int KorvexCursorSize = 64;
std::string KorvexCursorColor = "red";
// 1 for a window that shows the display's own cursor; after a zoom this decides whether that
// cursor is put back or the default one returns.
std::array<int, 10> KorvexCursorState{};
// 1 while a position read is running. It changes the meaning of the mouse buttons in
// d_handle_event: outside a read the middle button inverts the colours, inside one it delivers a
// position.
int ReadCoos = 0;
Window theZoomWindow = 0;
// Choices of the paint window, kept between paint requests.
int PaintColor = 0, PaintFigure = 2, PaintBorder = 0;

// Cuts the text so that the closing zero fits: a field of 8 bytes keeps at most 7 characters. The
// size must be at least 1, otherwise size - 1 wraps round.
void set_str(char* field, std::size_t size, std::string_view text) {
  const std::size_t n = std::min(size - 1, text.size());
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Leaves the name of the running routine in the block, where the X error report finds it. The
// signal handler calls this as well, perhaps when no block is mapped, hence the test.
void set_routine(std::string_view name) {
  if (ShMPtr != nullptr) set_str(ShMPtr->routine, sizeof ShMPtr->routine, name);
}

void trace(const char* text) {
  if (Debug != 0) std::printf("%s\n", text);
}

// Integer value of a settings key, through its character codes.
std::int64_t d_getdim(std::string_view key) {
  std::vector<std::int64_t> codes(key.begin(), key.end());
  std::int64_t value = 0, ierr = 0;
  getdimc(codes, static_cast<std::int64_t>(codes.size()), value, ierr);
  return value;
}

// ---- semaphores ----------------------------------------------------------------------------
bool sem_op(unsigned short index, short delta, short flag) {
  // A negative delta waits until the semaphore is high enough, or fails at once when the flag is
  // IPC_NOWAIT; a positive delta lets a waiting side go on.
  sembuf op{index, delta, flag};
  return semop(SemID, &op, 1) == 0;
}

// When the set exists but cannot be initialised, SemID keeps its value, so the caller can tell the
// two failures apart and remove the set.
bool d_sem_init() {
  SemID = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
  if (SemID < 0) return false;
  if (Debug != 0) std::printf("Semaphore (semid=%d) created\n", SemID);
  // Semaphore 0 starts free so that the first request needs no signal; semaphore 1 starts taken,
  // so the program blocks until the first reply.
  unsigned short values[2] = {1, 0};
  if (semctl(SemID, 0, SETALL, values) < 0) return false;
  trace("Semaphore initialized");
  return true;
}

// Returns 0 when a request was taken. With IPC_NOWAIT a 1 normally just means that none is
// waiting.
int d_sem_lock_child(short flag) {
  if (!sem_op(0, -1, flag)) return 1;
  if (Debug != 0) std::printf("Semaphore 1 (child) locked (by PID=%d)\n", static_cast<int>(getpid()));
  return 0;
}

// Used by the program to hand the filled block to the display process. From here until the reply
// the request fields belong to the other side.
void d_sem_unlock_child() {
  sem_op(0, 1, 0);
  if (Debug != 0) std::printf("Semaphore 1 (child) unlocked (by PID=%d)\n", static_cast<int>(getpid()));
}

// Used by the display process once a request is finished and its results are in the block.
void d_sem_unlock_parent() {
  sem_op(1, 1, 0);
  if (Debug != 0) std::printf("Semaphore 2 (parent) unlocked (by PID=%d)\n", static_cast<int>(getpid()));
}

// Removing the set also wakes a program blocked on semaphore 1: its wait fails, and
// d_sem_lock_parent then returns false.
void d_sem_remove() {
  if (SemID >= 0) semctl(SemID, 0, IPC_RMID);
  if (Debug != 0) std::printf("Semaphore removed (by PID=%d)\n", static_cast<int>(getpid()));
  SemID = -1;
}

// True once process pid has ended. With SIGCHLD ignored the kernel reaps the child itself and
// waitpid answers ECHILD; then only the existence of the process can tell.
bool child_gone(pid_t pid) {
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) return true;
  if (r == 0) return false;
  if (errno == ECHILD) return kill(pid, 0) != 0 && errno == ESRCH;
  // Any other failure of waitpid counts as still running, so nothing is cleaned up on doubtful
  // evidence.
  return false;
}

// Waits in steps of 10 ms, at most `limit_ms`, for process pid to end.
bool wait_child_gone(pid_t pid, int limit_ms) {
  // The check comes before the limit, so a limit of 0 still looks once. With a limit of 25 the
  // process is checked at 0, 10, 20 and 30 ms.
  for (int waited = 0;; waited += 10) {
    if (child_gone(pid)) return true;
    if (waited >= limit_ms) return false;
    timespec step{0, 10000000};
    nanosleep(&step, nullptr);
  }
}

// A signal the program ignores (a job started in the background ignores SIGINT) stays ignored.
void install_handlers() {
  // A second installation would save the display's own handler as the previous action, and the
  // program's handler would be lost.
  if (HandlersInstalled) return;
  struct sigaction action {};
  action.sa_handler = d_interrupt_handler_;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    // The old action is saved even for a signal that stays ignored, because restore_handlers puts
    // back the whole list.
    sigaction(kHandledSignals[i], nullptr, &PreviousAction[i]);
    const bool ignored = (PreviousAction[i].sa_flags & SA_SIGINFO) == 0 && PreviousAction[i].sa_handler == SIG_IGN;
    if (!ignored) sigaction(kHandledSignals[i], &action, nullptr);
  }
  HandlersInstalled = true;
}

void restore_handlers() {
  if (!HandlersInstalled) return;
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) sigaction(kHandledSignals[i], &PreviousAction[i], nullptr);
  HandlersInstalled = false;
}

// The parent's side when its display process is gone: detach, remove, forget, and give the
// program its own signal handling back.
void drop_display_process() {
  // The wait after the kill collects the ended process, so no zombie remains. ChildPID is 0 when
  // the process is already known to be gone, and then no signal is sent.
  if (ChildPID > 0) {
    kill(ChildPID, SIGKILL);
    wait_child_gone(ChildPID, 5000);
  }
  ChildPID = 0;
  if (ShMPtr != nullptr) shmdt(ShMPtr);
  // The block is normally marked for removal already when it is created; this repeated call may
  // then fail, and its result is not used.
  if (ShMID >= 0) shmctl(ShMID, IPC_RMID, nullptr);
  ShMPtr = nullptr;
  ShMID = -1;
  d_sem_remove();
  WindowOpen.fill(false);
  // Puts the program's side back to its first state: the next reservation creates semaphores,
  // block and process anew.
  Initialize = 1;
  restore_handlers();
}

// Waits in timed steps for the reply of the display process. Returns false when the display
// process ended before replying (it then has released nothing, so the parent cleans up).
bool d_sem_lock_parent() {
  for (;;) {
    sembuf op{1, -1, 0};
    // The 100 ms limit is there to look after the display process, not to limit the request: a
    // mouse read may take minutes and passes through this loop many times.
    timespec limit{0, 100000000};
    if (semtimedop(SemID, &op, 1, &limit) == 0) {
      if (Debug != 0) std::printf("Semaphore 2 (parent) locked (by PID=%d)\n", static_cast<int>(getpid()));
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (ChildPID > 0 && child_gone(ChildPID)) {
        // Cleared because the process has been collected: its number may be given to another
        // process, which drop_display_process must not kill.
        ChildPID = 0;
        return false;
      }
      continue;
    }
    if (Debug != 0) std::printf("d_sem_lock_parent::error: %s\n", std::strerror(errno));
    // The set is gone (the display process removed it on its way out): let it finish its report.
    if (ChildPID > 0 && wait_child_gone(ChildPID, 2000)) ChildPID = 0;
    return false;
  }
}

// One request cycle; false (and the display gone) when no reply came.
bool send_request() {
  std::fflush(stdout);  // the program's output comes before what the display process prints
  // The request has to be complete in the block before this call, since the display process may
  // start on it at once.
  d_sem_unlock_child();
  if (d_sem_lock_parent()) return true;
  std::printf("\n**ERROR: The display process ended unexpectedly\n");
  std::fflush(stdout);
  // After this the block is no longer mapped and ShMPtr is null, so callers must not read results
  // when false is returned.
  drop_display_process();
  return false;
}

// Needs a mapped block. Window numbers count from 1 outside and from 0 in the block; w = 0 becomes
// -1, which d_reldisp_ takes as a release of all windows.
void begin_request(std::string_view name, const std::int64_t& w) {
  set_str(ShMPtr->request, sizeof ShMPtr->request, name);
  ShMPtr->window = w - 1;
}

// ---- the display process -----------------------------------------------------------------

// Ends the display process without touching the program (used when the display cannot be
// opened or a request cannot be carried out; the program sees its display process gone, and the
// request fails with status 1).
[[noreturn]] void d_child_fail() {
  // _exit does not write out the stdio buffers, so the error message just printed would be lost
  // without this flush.
  std::fflush(stdout);
  _exit(1);
}

// Ends the display process and the program: the window was closed by the window manager, the
// parent is gone, a request is outside the table or a fatal X error came under DEBUG. The
// program gets SIGTERM (never SIGKILL), so that its handler removes the shared objects and its
// output is not lost.
[[noreturn]] void d_exit_() {
  // The semaphores go first: a program waiting for a reply is woken by that even before the signal
  // reaches it.
  d_sem_remove();
  // Once the program has ended, getppid() names some other process, which must not receive the
  // signal.
  if (getppid() == ParentPID) {
    if (Debug != 0) std::printf("Sending SIGTERM to parent process (PID=%d)\n", ParentPID);
    std::fflush(stdout);
    kill(ParentPID, SIGTERM);
  }
  if (Debug != 0) std::printf("Child process (PID=%d) exiting\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  _exit(1);
}

// Without DEBUG an X error is passed over and the request goes on. With DEBUG it is reported with
// routine and call number, and both processes end. Errors arrive later than the call that caused
// them unless the calls are synchronised.
int ErrorFunction(Display* display, XErrorEvent* event) {
  if (Debug == 0) return 0;
  (void)display;
  std::printf("ErrorFunction called from PID=%d Routine=%s Request=%d ", static_cast<int>(getpid()),
              ShMPtr != nullptr ? ShMPtr->routine : "", Request);
  std::printf("%s\n", display_x_error_text(event->error_code).c_str());
  d_exit_();
}

// The connection to the X server is lost. Returning would let the X library call exit(), which
// runs the program's exit handlers and flushes its buffers a second time in this process.
int IOErrorFunction(Display* /*display*/) {
  if (Debug != 0) {
    std::printf("ErrorFunction called from PID=%d Routine=%s Request=%d ", static_cast<int>(getpid()),
                ShMPtr != nullptr ? ShMPtr->routine : "", Request);
    d_exit_();
  }
  std::fflush(stdout);
  // Without DEBUG only the display process ends here; the program finds it gone in
  // d_sem_lock_parent and the current request fails with status 1.
  _exit(1);
}

// Under DEBUG the X library calls this after its functions, which gives each report a running
// number to compare with an error message.
int SyncFunction(Display* /*display*/) {
  ++Request;
  std::printf("SyncFunction called (PID=%d, LOC=%s, Request=%d)\n", static_cast<int>(getpid()),
              ShMPtr != nullptr ? ShMPtr->routine : "", Request);
  return 0;
}

void sync_if_asked() {
  if (SyncX != 0) XSync(theDisplay, False);
}

// Before a request is answered, the server has carried out all it sent: a program that draws a
// figure and then looks at the window, or has another client look at it, finds it there. Xlib
// keeps requests in its buffer until the next poll, which a busy machine may hold back for long
// after the reply; a round trip ends them. A request that sent nothing costs no round trip.
void d_server_done_() {
  if (theDisplay != nullptr && NextRequest(theDisplay) - 1 != LastKnownRequestProcessed(theDisplay))
    XSync(theDisplay, False);
}


// The position of the lowest set bit, so 8 for the mask 0xFF00. An empty mask also gives 0.
int lowbit(unsigned long mask) {
  for (int i = 0; i < 64; ++i)
    if ((mask >> i) & 1UL) return i;
  return 0;
}

// An 8-bit intensity placed into the channel of a true-colour mask.
unsigned long compose(unsigned long mask, unsigned value8) {
  // Scales 8 bits to the width of the channel and moves them into place. For the mask 0x07E0 there
  // are 6 bits starting at bit 5: 255 becomes 63 and then 0x07E0.
  const int bits = display_highbit(mask) - lowbit(mask) + 1;
  const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value8) << (bits - 8) : value8 >> (8 - bits);
  return (v << lowbit(mask)) & mask;
}

// A channel of a pixel moved so that its highest bit lands on bit 7.
int channel(unsigned long pixel, unsigned long mask) {
  const unsigned long v = pixel & mask;
  // The shift can go either way. With the mask 0xF800 the value moves down by 8, with 0x001F it
  // moves up by 3, and full intensity gives 0xF8 in both cases.
  const int shift = display_highbit(mask) - 7;
  return static_cast<int>(shift >= 0 ? v >> shift : v << -shift) & 0xff;
}

// A pixel of a true-colour screen from three 16-bit intensities.
unsigned long compose_rgb(unsigned red, unsigned green, unsigned blue) {
  // Of the 16 bits that X uses for an intensity the upper 8 are kept, which is what compose
  // expects.
  return compose(theVisual->red_mask, red >> 8) | compose(theVisual->green_mask, green >> 8) |
         compose(theVisual->blue_mask, blue >> 8);
}

// Cells of the private colour map that the display process owns on 4 and 8 planes; a visual
// whose cells cannot be written (a static one) keeps its fixed colours.
bool writable_visual() {
  const int c = theVisual->c_class;
  return c == PseudoColor || c == GrayScale || c == DirectColor;
}

// Writes the whole table into the private colour map, installs it and gives it to window k.
void d_store_colors(int cells, int k) {
  // Writing cells of a read-only visual would raise an X error, so such a screen keeps its colours
  // and just gets the map installed.
  if (writable_visual()) XStoreColors(theDisplay, theLocalColormap, theColors.data(), cells);
  XInstallColormap(theDisplay, theLocalColormap);
  if (k >= 0 && k < 10 && theWindow[k] != 0) XSetWindowColormap(theDisplay, theWindow[k], theLocalColormap);
}

void set_entry(int cell, unsigned red, unsigned green, unsigned blue) {
  XColor& c = theColors[static_cast<std::size_t>(cell)];
  // In the private map the table index is also the pixel value. On true-colour screens the caller
  // has to overwrite this pixel after the call.
  c.pixel = static_cast<unsigned long>(cell);
  c.red = static_cast<unsigned short>(red);
  c.green = static_cast<unsigned short>(green);
  c.blue = static_cast<unsigned short>(blue);
  // Tells XStoreColors to write all three channels of the cell.
  c.flags = DoRed | DoGreen | DoBlue;
}

// Looks the name up in the default colour map and returns the nearest shade the screen can show.
// The fallback serves when the name is unknown or no cell is free.
unsigned long named_colour(const char* name, unsigned long fallback) {
  XColor shown{}, exact{};
  if (XAllocNamedColor(theDisplay, theColormap, name, &shown, &exact) == 0) return fallback;
  return shown.pixel;
}

// The colours of the default colour map that the private map keeps in its low cells.
void read_default_colors(int cells) {
  std::vector<XColor> defaults(static_cast<std::size_t>(cells));
  // XQueryColors looks colours up by their pixel value, so the cell numbers must be filled in
  // before the call.
  for (int i = 0; i < cells; ++i) defaults[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
  XQueryColors(theDisplay, theColormap, defaults.data(), cells);
  for (int i = 0; i < cells; ++i) {
    const XColor& d = defaults[static_cast<std::size_t>(i)];
    set_entry(i, d.red, d.green, d.blue);
  }
}

// Takes every cell of the private colour map (the pixels are the cell numbers from 0).
void allocate_private_cells(int cells) {
  if (!writable_visual()) return;
  std::vector<unsigned long> pixels(static_cast<std::size_t>(cells));
  XAllocColorCells(theDisplay, theLocalColormap, False, nullptr, 0, pixels.data(), static_cast<unsigned>(cells));
}

// The grey ramp of the private colour map of 4 or 8 planes, with grey levels of the table
// entries picked by the ramp rule.
void put_ramp(int cells, const std::function<void(int level, unsigned& r, unsigned& g, unsigned& b)>& colour) {
  // There are fewer grey cells than table entries, so a few evenly spread entries are left out.
  // With 256 cells and 8 reserved, one entry in 16 is dropped, and the 240 that remain fill cells
  // 8 to 247.
  const std::vector<std::int64_t> levels = display_ramp_levels(cells, ReservedColors);
  int cell = ReservedColors;
  for (std::int64_t level : levels) {
    // Keeps the ramp out of cells 248 to 255 on 8 planes, which hold the overlay colours.
    if (cell >= ReservedColors + NumberOfColors) break;
    unsigned r = 0, g = 0, b = 0;
    colour(static_cast<int>(level), r, g, b);
    set_entry(cell++, r, g, b);
  }
}

void d_create_colors_(int k) {
  set_routine("d_create_colors");
  const unsigned long black = BlackPixel(theDisplay, theScreen), white = WhitePixel(theDisplay, theScreen);
  if (theDepth == 1) {
    // One plane has two pixel values. The dithered output uses entries 0 and 255 of this table,
    // the two ends, which d_invert_colors_ can exchange.
    for (int i = 0; i < 256; ++i) theColors[static_cast<std::size_t>(i)].pixel = i < 128 ? black : white;
    Black = Red = Blue = Magenta = black;
    White = Green = Yellow = Cyan = white;
    theBackground = white;
    NumberOfColors = 256;
    ReservedColors = 0;
  } else if (theDepth == 4) {
    // The default colours are copied first and the ramp then overwrites the cells from 4 upwards,
    // so cells 0 to 3 keep what other programs show there. Twelve of the sixteen levels remain as
    // greys.
    read_default_colors(16);
    allocate_private_cells(16);
    ReservedColors = 4;
    NumberOfColors = 12;
    put_ramp(16, [](int level, unsigned& r, unsigned& g, unsigned& b) { r = g = b = static_cast<unsigned>(level) << 12; });
    d_store_colors(16, k);
    Black = black;
    White = white;
    Red = Blue = Magenta = Black;
    Green = Yellow = Cyan = theBackground = White;
  } else if (theDepth == 8) {
    read_default_colors(256);
    allocate_private_cells(256);
    // Needs Motif, which open_display has determined from the server before the first window is
    // made.
    ReservedColors = static_cast<int>(display_reserved_colours(d_getdim("DISPLAY::X11:RES_COL"), Motif));
    if (Debug != 0) std::printf("Reserved colors: %d\n", ReservedColors);
    // The 256 cells are split in three: with 8 reserved, cells 0 to 7 keep default colours, 8 to
    // 247 hold 240 greys and 248 to 255 the overlay.
    NumberOfColors = 248 - ReservedColors;
    put_ramp(256, [](int level, unsigned& r, unsigned& g, unsigned& b) { r = g = b = static_cast<unsigned>(level) << 8; });
    static const unsigned kOverlay[8][3] = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
                                            {255, 0, 255},   {0, 255, 255},   {152, 192, 208}, {0, 0, 0}};
    for (int i = 0; i < 8; ++i) set_entry(248 + i, kOverlay[i][0] << 8, kOverlay[i][1] << 8, kOverlay[i][2] << 8);
    d_store_colors(256, k);
    // These cell numbers follow the rows of kOverlay: row 0 is red in cell 248, row 6 the window
    // background in cell 254. Reordering the table means changing them too.
    Red = 248;
    Green = 249;
    Blue = 250;
    Yellow = 251;
    Magenta = 252;
    Cyan = 253;
    theBackground = 254;
    // Black and white are the screen's own cells. They keep their colours as long as they lie
    // among the reserved low cells.
    Black = black;
    White = white;
  } else {
    for (unsigned i = 0; i < 256; ++i) {
      // set_entry stores the index as pixel, so the composed true-colour pixel has to be written
      // after it. The intensities are kept as well, although no colour map is involved.
      set_entry(static_cast<int>(i), i << 8, i << 8, i << 8);
      theColors[i].pixel = compose_rgb(i << 8, i << 8, i << 8);
    }
    Red = named_colour("red", white);
    Green = named_colour("green", white);
    Blue = named_colour("blue", black);
    Yellow = named_colour("yellow", white);
    Magenta = named_colour("magenta", white);
    Cyan = named_colour("cyan", white);
    Black = named_colour("black", black);
    White = named_colour("white", white);
    theBackground = named_colour("white", white);
    NumberOfColors = 256;
    ReservedColors = 0;
  }
  // Indexed by the drawing code. Code 9 is drawn with GXinvert, which ignores the foreground, so
  // its entry has no visible effect.
  theForeground = {Black, Black, White, Red, Green, Blue, Yellow, Magenta, Cyan, Black};
}

// Names the window that has the input focus, normally the terminal the program was started from.
// Without such a window the terminal of the error output serves: "/dev/pts/3" becomes "devpts3". A
// "-" stands for no name at all.
std::string d_parent_name_() {
  set_routine("d_parent_name");
  Window focus = None;
  int revert = 0;
  XGetInputFocus(theDisplay, &focus, &revert);
  if (focus == None || focus == PointerRoot) {
    const char* tty = isatty(2) ? ttyname(2) : nullptr;
    if (tty == nullptr) return "-";
    std::string name(tty);
    name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
    return name;
  }
  char* name = nullptr;
  if (XFetchName(theDisplay, focus, &name) == 0 || name == nullptr) return "-";
  std::string result(name);
  // The string belongs to the X library and is released after it has been copied.
  XFree(name);
  return result;
}

// Runs once per display process, inside its first reservation. A failure here ends the process,
// and the waiting program reports the reservation as failed.
void open_display() {
  ShMPtr->window_count = 0;
  trace("Initializing theDisplay");
  // A null name makes the X library use the DISPLAY variable of the environment.
  theDisplay = XOpenDisplay(nullptr);
  if (theDisplay == nullptr) {
    std::printf("\n**ERROR: Cannot open display\n");
    d_child_fail();
  }
  if (Debug != 0) {
    std::printf("ServerVendorName = %s\n", ServerVendor(theDisplay));
    std::printf("Revision         = %d\n", VendorRelease(theDisplay));
    std::printf("Version          = %d\n", ProtocolVersion(theDisplay));
  }
  XSetErrorHandler(ErrorFunction);
  XSetIOErrorHandler(IOErrorFunction);
  if (Debug != 0) {
    XSynchronize(theDisplay, False);
    XSetAfterFunction(theDisplay, SyncFunction);
  }
  theScreen = DefaultScreen(theDisplay);
  theDepth = DefaultDepth(theDisplay, theScreen);
  // XCreateImage accepts a padding of 8, 16 or 32 bits; the choice follows the size of a pixel in
  // memory.
  theBitmapPad = theDepth <= 8 ? 8 : (theDepth == 16 ? 16 : 32);
  theVisual = DefaultVisual(theDisplay, theScreen);
  WmProtocols = XInternAtom(theDisplay, "WM_PROTOCOLS", False);
  WmDeleteWindow = XInternAtom(theDisplay, "WM_DELETE_WINDOW", False);
  if (theDepth != 1 && theDepth != 4 && theDepth != 8 && theDepth < 16) {
    std::printf("\n**ERROR: %d-plane device not supported\n", theDepth);
    d_child_fail();
  }
  if (Debug != 0) {
    std::printf("Number of cells  = %d\n", DisplayCells(theDisplay, theScreen));
    std::printf("Number of planes = %d\n", DisplayPlanes(theDisplay, theScreen));
    std::printf("Depth of Screen  = %d\n", theDepth);
    std::printf("MapEntries       = %d\n", theVisual->map_entries);
  }
  // The last argument asks for the atom only if it exists already. Some client must have created
  // it, and this is taken as the sign of Motif; it later decides how many cells are reserved on 8
  // planes.
  Motif = XInternAtom(theDisplay, "_MOTIF_WM_MESSAGES", True) != None;
  trace(Motif ? "Window manager runs Motif" : "Window manager doesn't run Motif");
  theColormap = DefaultColormap(theDisplay, theScreen);
  // Created even on deep screens, where windows use the default map, because later code refers to
  // it without testing for it.
  theLocalColormap = XCreateColormap(theDisplay, RootWindow(theDisplay, theScreen), theVisual, AllocNone);
}

// The 32 x 32 icon of the display windows: a framed picture with a diagonal.
Pixmap icon_bitmap() {
  std::array<unsigned char, 32 * 4> bits{};
  // X bitmaps store the leftmost pixel in the lowest bit, here with 4 bytes a line: the point x
  // 10, y 1 is bit 2 of byte 5.
  auto set = [&](int x, int y) { bits[static_cast<std::size_t>(y * 4 + x / 8)] |= static_cast<unsigned char>(1U << (x % 8)); };
  for (int i = 0; i < 32; ++i) {
    set(i, 0), set(i, 31), set(0, i), set(31, i);
    set(i, i);
    if (i >= 4 && i < 28) set(16, i), set(i, 16);
  }
  return XCreateBitmapFromData(theDisplay, RootWindow(theDisplay, theScreen), reinterpret_cast<const char*>(bits.data()),
                               32, 32);
}

// The cross cursor: '#' in the cursor colour, 'o' white, '.' transparent.
constexpr std::array<const char*, 16> kCrossCursor = {
    ".......o#o......", ".......o#o......", ".......o#o......", ".......o#o......", ".......o#o......",
    ".......o#o......", ".oooooo...oooooo", ".######...######", ".oooooo...oooooo", ".......o#o......",
    ".......o#o......", ".......o#o......", ".......o#o......", ".......o#o......", ".......o#o......",
    "................"};

Cursor make_cursor(int k, const unsigned char* data, const unsigned char* mask, int size, int hot_x, int hot_y) {
  const Window root = RootWindow(theDisplay, theScreen);
  const Pixmap source = XCreateBitmapFromData(theDisplay, root, reinterpret_cast<const char*>(data), size, size);
  const Pixmap shape = XCreateBitmapFromData(theDisplay, root, reinterpret_cast<const char*>(mask), size, size);
  XColor fg{}, bg{};
  // On screens up to 15 planes the window shows the private map, so the cursor colours are looked
  // up there once a window exists.
  const Colormap map = theWindow[k] != 0 && theDepth <= 15 ? theLocalColormap : theColormap;
  // An unreadable colour name leaves the other two channels at 0, so the cursor falls back to pure
  // red.
  if (XParseColor(theDisplay, map, KorvexCursorColor.c_str(), &fg) == 0) fg.red = 0xffff;
  if (XParseColor(theDisplay, map, "white", &bg) == 0) bg.red = bg.green = bg.blue = 0xffff;
  const Cursor cursor = XCreatePixmapCursor(theDisplay, source, shape, &fg, &bg, static_cast<unsigned>(hot_x),
                                            static_cast<unsigned>(hot_y));
  // The server has taken its copy when the cursor is made, so both bitmaps can go at once.
  XFreePixmap(theDisplay, source);
  XFreePixmap(theDisplay, shape);
  return cursor;
}

// Makes the cursors for the connection, using the style and size that d_resdisp_ has taken from
// the block beforehand. Window k only matters for the colour map.
void d_define_cursor_(int k) {
  set_routine("d_define_cursor");
  std::array<unsigned char, 32> empty{};
  // An empty mask leaves no pixel of this cursor visible; it hides the pointer during a zoom
  // outside a read.
  if (InvisibleCursor == None) InvisibleCursor = make_cursor(k, empty.data(), empty.data(), 16, 8, 7);
  if (KorvexCursorStyle == 1 || KorvexCursorStyle == 2) {
    const int size = KorvexCursorSize;
    const std::vector<std::uint8_t> bits = display_cursor_bitmap(KorvexCursorStyle, size);
    // The same bitmap is image and mask, so just the outline appears, in the cursor colour and
    // without a white edge. The hot spot is the centre, where the bitmap has its small cross.
    KorvexCursor = make_cursor(k, bits.data(), bits.data(), size, size / 2, size / 2);
    return;
  }
  std::array<unsigned char, 32> data{}, mask{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const char c = kCrossCursor[static_cast<std::size_t>(y)][x];
      const auto bit = static_cast<unsigned char>(1U << (x % 8));
      // Two bytes a row. A '#' is set in both bitmaps and takes the cursor colour, an 'o' is set
      // in the mask alone and so becomes white.
      if (c == '#') data[static_cast<std::size_t>(y * 2 + x / 8)] |= bit;
      if (c != '.') mask[static_cast<std::size_t>(y * 2 + x / 8)] |= bit;
    }
  // The hot spot at 8, 7 lies in the gap where the arms of the cross meet, so the pixel aimed at
  // stays visible.
  KorvexCursor = make_cursor(k, data.data(), mask.data(), 16, 8, 7);
}

void d_resdisp_() {
  const auto k = static_cast<int>(ShMPtr->window);
  // True for the first reservation of this process; the block at the end then sets up what belongs
  // to the connection and not to one window.
  const bool opening = theDisplay == nullptr;
  if (opening) open_display();
  set_routine("d_resdisp");
  // The window is created unmapped and appears with its first image or figure.
  theMappingFlag[k] = 0;
  if (theWindow[k] != 0) {
    // A window reserved again while it is open is made anew on the same connection; it is
    // still one window.
    XDestroyWindow(theDisplay, theWindow[k]);
    XFreePixmap(theDisplay, thePixmap[k]);
    XFreeGC(theDisplay, theGC[k]);
    theWindow[k] = 0;
  } else {
    // Counted for new windows only. The program ends this process when the count falls below 1, so
    // counting a window twice would keep it alive after its release.
    ShMPtr->window_count += 1;
  }
  std::int32_t width = ShMPtr->win_width[k], height = ShMPtr->win_height[k];
  const int sw = DisplayWidth(theDisplay, theScreen), sh = DisplayHeight(theDisplay, theScreen);
  // May shrink the size to the screen. The result goes back into the block, because later requests
  // take the window size from there.
  display_fit_window(width, height, sw, sh);
  ShMPtr->win_width[k] = width;
  ShMPtr->win_height[k] = height;
  // A position off the screen is moved to its nearest edge.
  const int x = std::clamp(ShMPtr->win_x[k], 0, sw), y = std::clamp(ShMPtr->win_y[k], 0, sh);
  ShMPtr->win_x[k] = x;
  ShMPtr->win_y[k] = y;
  const Window root = RootWindow(theDisplay, theScreen);
  if (Debug != 0) std::printf("Calling XCreatePixmap() for WinID %d (Width:%d,Height:%d)\n", k, width, height);
  thePixmap[k] = XCreatePixmap(theDisplay, root, width, height, theDepth);
  if (Debug != 0) std::printf("Completion of XCreatePixmap() for WinID %d\n", k);
  XSetWindowAttributes attributes{};
  // With the pixmap as background the server itself repaints uncovered parts of the window; the
  // event handler does nothing for Expose events.
  attributes.background_pixmap = thePixmap[k];
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                          ButtonMotionMask | ExposureMask | VisibilityChangeMask | StructureNotifyMask |
                          FocusChangeMask | ColormapChangeMask;
  attributes.colormap = theDepth <= 15 ? theLocalColormap : theColormap;
  theWindow[k] = XCreateWindow(theDisplay, root, x, y, width, height, 0, theDepth, InputOutput, theVisual,
                               CWBackPixmap | CWEventMask | CWColormap, &attributes);
  // Drops grey values left from an earlier window with this number, whose size may have been
  // different.
  theValues[k].clear();
  std::string name = "KORVEX display";
  if (d_getdim("DISPLAY::X11:NAME") == 1) name += " * " + d_parent_name_();
  // Remembers the length without a file title, so that d_wwindow_ can cut off the old title before
  // it adds the next.
  ShMPtr->name_length = static_cast<std::int32_t>(name.size());
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  // Equal minimum and maximum sizes ask the window manager to keep the user from resizing, since
  // the pixmap has this fixed size.
  hints.width = hints.min_width = hints.max_width = width;
  hints.height = hints.min_height = hints.max_height = height;
  const Pixmap icon = icon_bitmap();
  XSetStandardProperties(theDisplay, theWindow[k], name.c_str(), "DISPLAY", icon, nullptr, 0, &hints);
  // Asks the window manager to send a message when the window is closed, instead of cutting the
  // connection.
  XSetWMProtocols(theDisplay, theWindow[k], &WmDeleteWindow, 1);
  XWMHints wm{};
  wm.flags = InputHint | IconPixmapHint;
  // The window does not ask for keyboard input, so the focus can stay with the terminal and its
  // dialogue.
  wm.input = False;
  wm.icon_pixmap = icon;
  XSetWMHints(theDisplay, theWindow[k], &wm);
  theGC[k] = XCreateGC(theDisplay, theWindow[k], 0, nullptr);
  if (opening) {
    // The colours, the cursors and the zoom window live as long as the connection.
    d_create_colors_(k);
    KorvexCursorStyle = ShMPtr->cursor_style;
    KorvexCursorSize = std::clamp(ShMPtr->cursor_size, 16, 64);
    static const char* kCursorColours[9] = {"red", "black", "white", "red", "green", "blue", "yellow", "magenta", "cyan"};
    // Codes 1 to 8 pick their own colour and anything else falls back to entry 0, red. Code 3 is
    // red and code 4 green.
    const int c = ShMPtr->cursor_colour;
    KorvexCursorColor = kCursorColours[c >= 1 && c <= 8 ? c : 0];
    d_define_cursor_(k);
    XSetWindowAttributes zoom{};
    zoom.border_pixel = BlackPixel(theDisplay, theScreen);
    // The zoom window pops up over others for a moment: save_under suggests that the server keeps
    // what lies beneath, and override_redirect keeps the window manager from placing or framing
    // it.
    zoom.save_under = True;
    zoom.override_redirect = True;
    zoom.colormap = theDepth <= 15 ? theLocalColormap : theColormap;
    zoom.event_mask = ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask | StructureNotifyMask;
    // 300 x 300 holds a section of 100 x 100 pixels enlarged three times, see d_zoom_image.
    theZoomWindow = XCreateWindow(theDisplay, root, 0, 0, 300, 300, 0, theDepth, InputOutput, theVisual,
                                  CWBorderPixel | CWSaveUnder | CWOverrideRedirect | CWColormap | CWEventMask, &zoom);
    if (theDepth <= 15) XSetWindowColormap(theDisplay, theZoomWindow, theLocalColormap);
  }
  XDefineCursor(theDisplay, theWindow[k], KorvexCursor);
  KorvexCursorState[k] = 1;
  // A new pixmap has undefined contents; filling it black gives the window a clean background and
  // lets d_clear_ skip unmapped windows.
  XSetForeground(theDisplay, theGC[k], BlackPixel(theDisplay, theScreen));
  XFillRectangle(theDisplay, thePixmap[k], theGC[k], 0, 0, width, height);
  // The results that d1c_resdisp_ hands to the program after the reply.
  ShMPtr->res_width = width;
  ShMPtr->res_height = height;
  ShMPtr->res_colours = NumberOfColors;
  ShMPtr->res_depth = theDepth;
  sync_if_asked();
}

// The release effect: random strips of the window copied a little downwards, so that the
// picture seems to melt.
void d_melt_down(int k) {
  // A fixed seed makes the effect run the same way each time for a given window size.
  srandom(4711);
  const long w = ShMPtr->win_width[k], h = ShMPtr->win_height[k];
  for (long i = 2; i < h / 5; ++i) {
    for (long n = 0; n < w / 40; ++n) {
      const long r1 = random(), r2 = random(), r3 = random(), r4 = random(), r5 = random();
      // A strip moves sideways by -2 to 2 pixels and down by 1 to 4.
      const long shift = r1 % 5 - 2;
      const long drop = r2 % 4 + 1;
      // Both values are divisors in the two lines that follow, so tiny windows and the last rows
      // must be left out.
      if (w / 2 <= 0 || h - i - drop <= 0) continue;
      const long strip_w = r3 % (w / 2);
      const long strip_h = r4 % (h - i - drop);
      // The width left for the start of the strip, so that neither source nor target leaves the
      // window.
      const long room = w - strip_w - std::labs(shift);
      if (room <= 0) continue;
      long x = r5 % room;
      // A move to the left needs space before the strip: with a shift of -2 and x 0 the copy
      // starts at 2 and lands at 0.
      if (shift < 0) x += std::labs(shift);
      XCopyArea(theDisplay, theWindow[k], theWindow[k], theGC[k], static_cast<int>(x), static_cast<int>(i),
                static_cast<unsigned>(strip_w), static_cast<unsigned>(strip_h), static_cast<int>(x + shift),
                static_cast<int>(i + drop));
      sync_if_asked();
    }
  }
  // Waits until the server has drawn everything, so the pause that follows shows the finished
  // effect.
  XSync(theDisplay, False);
}

void d_reldisp_() {
  set_routine("d_reldisp");
  if (ShMPtr->melt != 0 && ShMPtr->window >= 0 && ShMPtr->window < 10 && theWindow[ShMPtr->window] != 0) {
    d_melt_down(static_cast<int>(ShMPtr->window));
    sleep(3);
  }
  // A negative window releases everything: the count becomes 0 and then -1, so the branch below
  // closes the connection and the program sees that nothing is left.
  if (ShMPtr->window < 0) ShMPtr->window_count = 0;
  ShMPtr->window_count -= 1;
  if (Debug != 0) std::printf("Number of open windows is %d\n", ShMPtr->window_count);
  const auto k = ShMPtr->window;
  // While other windows remain, just this one is destroyed and the connection with its colours and
  // cursors stays open.
  if (ShMPtr->window_count > 0 && k >= 0 && k < 10) {
    if (Debug != 0) std::printf("Closing window %d\n", static_cast<int>(k));
    XDestroyWindow(theDisplay, theWindow[k]);
    theWindow[k] = 0;
    sync_if_asked();
  } else {
    trace("Closing theDisplay");
    // Closing the connection releases its windows, pixmaps, contexts and cursors on the server, so
    // the identifiers are merely forgotten here.
    XCloseDisplay(theDisplay);
    // From now on d_event_handler_ returns at once; the process idles until the program ends it.
    theDisplay = nullptr;
    theWindow.fill(0);
    thePixmap.fill(0);
    theGC.fill(nullptr);
    for (auto& v : theValues) v.clear();
    KorvexCursor = InvisibleCursor = None;
    theZoomWindow = 0;
  }
}

void map_window(int k) {
  if (theMappingFlag[k] == 0) {
    XMapWindow(theDisplay, theWindow[k]);
    theMappingFlag[k] = 1;
  }
}

void d_clear_() {
  set_routine("d_clear");
  const auto k = static_cast<int>(ShMPtr->window);
  // An unmapped window still has the black pixmap from its reservation, so there is nothing to
  // clear.
  if (theMappingFlag[k] == 0) return;
  XSetForeground(theDisplay, theGC[k], BlackPixel(theDisplay, theScreen));
  // The pixmap is cleared along with the window; otherwise the old picture would return when the
  // window is uncovered, read back or zoomed.
  XFillRectangle(theDisplay, thePixmap[k], theGC[k], 0, 0, ShMPtr->win_width[k], ShMPtr->win_height[k]);
  XFillRectangle(theDisplay, theWindow[k], theGC[k], 0, 0, ShMPtr->win_width[k], ShMPtr->win_height[k]);
  sync_if_asked();
}

// Sizes the transfer buffer of one window image (the first chunk of a transfer); a failed
// allocation fails the request.
void size_indisp(std::int64_t total) {
  try {
    Indisp.assign(static_cast<std::size_t>(total), 0);
  } catch (const std::bad_alloc&) {
    std::printf("\n**ERROR: Unable to malloc INDISP array\n");
    d_child_fail();
  }
}

// An X image of the screen depth with its own data, nullptr when the memory is not there.
XImage* new_image(int width, int height) {
  // Created without data first, because the X library works out bytes_per_line, padding included,
  // and the buffer size depends on it.
  XImage* image = XCreateImage(theDisplay, theVisual, static_cast<unsigned>(theDepth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), theBitmapPad, 0);
  if (image == nullptr) return nullptr;
  // Allocated with calloc because XDestroyImage later releases the data with free.
  image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height), 1));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

// Grey values shown on a screen of one plane: diffused to black and white, one bit a pixel.
void put_dithered(XImage* image, std::span<const std::int16_t> values, int width, int height) {
  // Dithering changes the values it works on, so it gets a copy and the caller's image stays as it
  // was.
  std::vector<std::int16_t> diffused(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(width) * height);
  display_ditherize(width, height, diffused, NumberOfColors);
  const std::int64_t per_line = (width + 7) / 8;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(per_line * height));
  display_pack(width, height, diffused, bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool set = (bits[static_cast<std::size_t>(y * per_line + x / 8)] >> (x % 8)) & 1U;
      // The two ends of the table stand for black and white; after an inversion they are
      // exchanged, and later images come out inverted.
      XPutPixel(image, x, y, theColors[set ? 255 : 0].pixel);
    }
}

// Called once for each piece of an image. The pieces are collected in Indisp, and the picture is
// drawn when the last has arrived, so a large image appears in one go.
void d_wwindow_() {
  set_routine("d_wwindow");
  const auto k = static_cast<int>(ShMPtr->window);
  const std::int64_t lines = ShMPtr->size_a, per_line = ShMPtr->size_b;
  const std::int64_t total = lines * per_line;
  if (total <= 0) return;
  if (IndispCount == 0) size_indisp(total);
  // The program cuts the image with the same formula. An image of two and a half chunks takes
  // three requests: two full copies and one of half a chunk.
  const std::int64_t n = std::min(kDisplayChunk, total - IndispCount);
  std::copy_n(ShMPtr->pixels, n, Indisp.begin() + IndispCount);
  IndispCount += n;
  if (IndispCount < total) return;
  map_window(k);
  if (d_getdim("DISPLAY::X11:NAME") == 1 && ShMPtr->title[0] != '\0') {
    char* old = nullptr;
    std::string base;
    if (XFetchName(theDisplay, theWindow[k], &old) != 0 && old != nullptr) {
      // Keeps the fixed part of the name, so that the title of the next file replaces the old one
      // instead of being added to it.
      base.assign(old, std::min<std::size_t>(std::strlen(old), ShMPtr->name_length));
      XFree(old);
    }
    const std::string name = base + " * " + ShMPtr->title;
    XStoreName(theDisplay, theWindow[k], name.c_str());
  }
  if (theDepth != 1 && theDepth != 4 && theDepth != 8 && theDepth != 24 && theDepth != 32) {
    std::printf("\n**ERROR: %d-plane device not supported\n", theDepth);
    d_child_fail();
  }
  trace("Allocating ImageData");
  XImage* image = new_image(static_cast<int>(per_line), static_cast<int>(lines));
  if (image == nullptr) {
    std::printf("\n**ERROR: Unable to malloc ImageData\n");
    d_child_fail();
  }
  if (Debug != 0) std::printf("Switching to %d-bit device\n", theDepth);
  if (theDepth == 1) {
    const int ww = ShMPtr->win_width[k], wh = ShMPtr->win_height[k];
    // The store is made at the first image, in window size, and survives later partial writes.
    if (theValues[k].empty()) {
      try {
        theValues[k].assign(static_cast<std::size_t>(ww) * static_cast<std::size_t>(wh), 0);
      } catch (const std::bad_alloc&) {
        std::printf("\n**ERROR: Unable to malloc theValues[%d]\n", k);
        d_child_fail();
      }
    }
    // The grey values kept for the zoom, where they fall inside the window.
    const std::int64_t y0 = ShMPtr->pos_a - 1, x0 = ShMPtr->pos_b - 1;
    for (std::int64_t i = 0; i < lines; ++i)
      for (std::int64_t j = 0; j < per_line; ++j)
        if (y0 + i >= 0 && y0 + i < wh && x0 + j >= 0 && x0 + j < ww)
          theValues[k][static_cast<std::size_t>((y0 + i) * ww + x0 + j)] =
              static_cast<unsigned char>(Indisp[static_cast<std::size_t>(i * per_line + j)] & 0xff);
    put_dithered(image, Indisp, static_cast<int>(per_line), static_cast<int>(lines));
  } else {
    for (std::int64_t i = 0; i < lines; ++i)
      for (std::int64_t j = 0; j < per_line; ++j) {
        // Limits the value to the available greys, so the index cannot reach the overlay cells. On
        // 8 planes with 8 reserved, 300 becomes 239 and uses entry 247.
        const int v = std::clamp<int>(Indisp[static_cast<std::size_t>(i * per_line + j)], 0, NumberOfColors - 1);
        XPutPixel(image, static_cast<int>(j), static_cast<int>(i), theColors[static_cast<std::size_t>(ReservedColors + v)].pixel);
      }
  }
  // Gives the memory back and sets the count to 0, which makes the next image request start a new
  // transfer.
  Indisp.clear();
  Indisp.shrink_to_fit();
  IndispCount = 0;
  trace("Combines image in memory with image on the drawable");
  // For images pos_a is the line and pos_b the pixel, both from 1, so x comes from pos_b. In the
  // figure requests pos_a is x already and counts from 0.
  const int x = ShMPtr->pos_b - 1, y = ShMPtr->pos_a - 1;
  // The pixmap receives the image too, since zoom, read-back and repainting work from it.
  XPutImage(theDisplay, thePixmap[k], theGC[k], image, 0, 0, x, y, per_line, lines);
  XPutImage(theDisplay, theWindow[k], theGC[k], image, 0, 0, x, y, per_line, lines);
  // Releases the pixel data together with the image.
  XDestroyImage(image);
  sync_if_asked();
}

// The grey value a pixel of the window stands for.
int grey_of_pixel(unsigned long p) {
  // Deep screens carry the colour in the pixel itself, so the grey is weighted from three
  // channels; otherwise the pixel is a cell number, and the grey is its distance from the reserved
  // cells.
  if (theDepth >= 16)
    return display_grey_of_rgb(channel(p, theVisual->red_mask), channel(p, theVisual->green_mask),
                               channel(p, theVisual->blue_mask));
  return display_grey_of_cell(static_cast<std::int64_t>(p), ReservedColors);
}

void d_rwindow_() {
  set_routine("d_rwindow");
  const auto k = static_cast<int>(ShMPtr->window);
  const std::int64_t lines = ShMPtr->size_a, per_line = ShMPtr->size_b;
  const std::int64_t total = lines * per_line;
  if (total <= 0) return;
  // The first request reads the whole rectangle; the following ones just hand out the next piece,
  // so all pieces come from the same moment.
  if (IndispCount == 0) {
    size_indisp(total);
    // Read from the pixmap, because the window may be covered or not yet mapped. Figures drawn
    // over the image are in the pixmap too and come back as greys.
    XImage* image = XGetImage(theDisplay, thePixmap[k], ShMPtr->pos_b - 1, ShMPtr->pos_a - 1,
                              static_cast<unsigned>(per_line), static_cast<unsigned>(lines), AllPlanes, ZPixmap);
    // If the server returns no image, the buffer keeps the zeros from its allocation.
    if (image != nullptr) {
      for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < per_line; ++j) {
          const unsigned long p = XGetPixel(image, static_cast<int>(j), static_cast<int>(i));
          Indisp[static_cast<std::size_t>(i * per_line + j)] = static_cast<std::int16_t>(grey_of_pixel(p));
        }
      XDestroyImage(image);
    }
    sync_if_asked();
  }
  const std::int64_t n = std::min(kDisplayChunk, total - IndispCount);
  std::copy_n(Indisp.begin() + IndispCount, n, ShMPtr->pixels);
  IndispCount += n;
  // After the last piece the buffer is released and the count returns to 0, ready for the next
  // read or write.
  if (IndispCount >= total) {
    Indisp.clear();
    Indisp.shrink_to_fit();
    IndispCount = 0;
  }
}

void take_position(int x, int y, unsigned state) {
  theXPos = x;
  theYPos = y;
  // Modifier keys are passed on as a sign: a press at 120, 80 gives y -80 with Control and x -120
  // with Shift and Control. The comparison is exact, so any further key or button in the state
  // switches the mark off.
  if (state == ControlMask) {
    theYPos = -theYPos;
    trace("Control pressed");
  } else if (state == (ShiftMask | ControlMask)) {
    theXPos = -theXPos;
    trace("Shift+Control pressed");
  }
}

void check_parent() {
  if (getppid() != ParentPID) {
    trace("\n**ERROR: inter-process-communication failed in d_check_events()");
    d_exit_();
  }
}

// Sleeps until the X server sends something or `ms` milliseconds have passed; a display process
// whose program is gone ends here.
void wait_on_connection(int ms) {
  // Requests still in the library's buffer would otherwise not reach the server during the sleep.
  XFlush(theDisplay);
  const int fd = ConnectionNumber(theDisplay);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  // The time is given in microseconds, so ms has to stay below 1000; the callers pass 20 or 100.
  timeval pause{0, ms * 1000};
  select(fd + 1, &set, nullptr, nullptr, &pause);
  check_parent();
}

bool window_ok(int k) { return k >= 0 && k < 10 && theWindow[static_cast<std::size_t>(k)] != 0; }
int request_window() { return static_cast<int>(ShMPtr->window); }

void d_zoom_(int k);
void d_invert_colors_(int k);

void d_handle_event(XEvent& event) {
  // Closing a display window by the window manager ends the program as well. The paint loop
  // filters out the message for its own control window before it comes here.
  if (event.type == ClientMessage && event.xclient.message_type == WmProtocols &&
      static_cast<Atom>(event.xclient.data.l[0]) == WmDeleteWindow) {
    std::printf("\nWM_DELETE_WINDOW event received... Exit forced\n");
    d_exit_();
  }
  // The private colour map shows correctly only while installed, so it is installed again whenever
  // the pointer enters a window.
  if (event.type == EnterNotify && theDepth < 24) XInstallColormap(theDisplay, theLocalColormap);
  if (event.type == ButtonPress) {
    const XButtonEvent& b = event.xbutton;
    if (b.button == Button2) {
      take_position(b.x, b.y, b.state);
      // Outside a read the middle button inverts the window it was pressed in. During a read the
      // position taken above is all that is wanted.
      if (ReadCoos == 0) {
        ReadCoos = 1;
        for (int k = 0; k < 10; ++k)
          if (theWindow[static_cast<std::size_t>(k)] != 0 && theWindow[static_cast<std::size_t>(k)] == b.window)
            d_invert_colors_(k);
        ReadCoos = 0;
      }
    } else if (b.button == Button3) {
      for (int k = 0; k < 10; ++k) {
        // A press in a window other than the ten display windows starts no zoom.
        const Window w = theWindow[static_cast<std::size_t>(k)];
        if (w == 0 || w != b.window) continue;
        take_position(b.x, b.y, b.state);
        // During a read the user aims through the zoom, so the cursor stays visible; otherwise it
        // is hidden to leave the enlarged picture free.
        const Cursor shown = ReadCoos == 0 ? InvisibleCursor : KorvexCursor;
        XDefineCursor(theDisplay, w, shown);
        XDefineCursor(theDisplay, theZoomWindow, shown);
        d_zoom_(k);
        // Puts back what the window showed before the zoom.
        if (KorvexCursorState[static_cast<std::size_t>(k)] == 1) {
          XDefineCursor(theDisplay, w, KorvexCursor);
        } else {
          XUndefineCursor(theDisplay, w);
        }
        XUndefineCursor(theDisplay, theZoomWindow);
        break;
      }
    } else if (b.button == Button1) {
      take_position(b.x, b.y, b.state);
    }
  }
  // During a read the point where the right button is let go counts, not the one where it was
  // pressed.
  if (event.type == ButtonRelease && event.xbutton.button == Button3 && ReadCoos == 1)
    take_position(event.xbutton.x, event.xbutton.y, event.xbutton.state);
}

void d_event_handler_() {
  if (theDisplay == nullptr) return;
  // XPending also sends buffered requests and reads what has arrived, so the loop ends when
  // nothing more is waiting.
  while (XPending(theDisplay) > 0) {
    XEvent event;
    XNextEvent(theDisplay, &event);
    d_handle_event(event);
    if (Debug != 0)
      std::printf("Event.type = %d; Events queued = %d; Events pending = %d\n", event.type,
                  XEventsQueued(theDisplay, QueuedAlready), XPending(theDisplay));
  }
  if (Debug != 0) XSynchronize(theDisplay, False);
}

// ---- figures over the image -------------------------------------------------------------------

// A drawing code outside the table draws inverted, like an unknown colour word.
int drawing_code(int code) { return code >= 0 && code <= 9 ? code : 9; }

// The common frame of the figures: mapped window, colour or inversion, pixmap first, then window.
void draw_figure(std::string_view name, const std::function<void(Drawable, GC)>& figure) {
  set_routine(name);
  const int k = request_window();
  if (!window_ok(k)) return;
  // A figure drawn into a window not yet shown makes it appear, with the figure already in its
  // pixmap or drawn right after.
  map_window(k);
  const int code = drawing_code(ShMPtr->colour);
  GC gc = theGC[static_cast<std::size_t>(k)];
  // Inversion makes a figure visible on any background, and drawing it a second time removes it
  // again.
  if (code == 9) XSetFunction(theDisplay, gc, GXinvert);
  XSetForeground(theDisplay, gc, theForeground[static_cast<std::size_t>(code)]);
  figure(thePixmap[static_cast<std::size_t>(k)], gc);
  figure(theWindow[static_cast<std::size_t>(k)], gc);
  // The context is shared by everything drawn in this window, so the normal copy mode has to be
  // restored.
  if (code == 9) XSetFunction(theDisplay, gc, GXcopy);
  sync_if_asked();
}

void d_drawbox_() {
  const int x = ShMPtr->pos_a, y = ShMPtr->pos_b;
  // X takes sizes without a sign; a negative value would turn into a huge one.
  const auto w = static_cast<unsigned>(std::abs(ShMPtr->size_a)), h = static_cast<unsigned>(std::abs(ShMPtr->size_b));
  draw_figure("d_drawbox", [&](Drawable d, GC gc) { XDrawRectangle(theDisplay, d, gc, x, y, w, h); });
}

void d_drawarc_() {
  const int x = ShMPtr->pos_a, y = ShMPtr->pos_b;
  const auto size = static_cast<unsigned>(std::abs(ShMPtr->diameter));
  // X counts angles in 1/64 degree, counter-clockwise from three o'clock; the request counts
  // degrees clockwise from the top. Start 0 and end 90 give 5760 and -5760, the quarter from
  // twelve to three o'clock.
  const int start = (90 - ShMPtr->angle_start) * 64, extent = (ShMPtr->angle_start - ShMPtr->angle_end) * 64;
  draw_figure("d_drawarc", [&](Drawable d, GC gc) { XDrawArc(theDisplay, d, gc, x, y, size, size, start, extent); });
}

void d_drawcirc_() {
  const int x = ShMPtr->pos_a, y = ShMPtr->pos_b;
  const auto size = static_cast<unsigned>(std::abs(ShMPtr->diameter));
  draw_figure("d_drawcirc", [&](Drawable d, GC gc) { XDrawArc(theDisplay, d, gc, x, y, size, size, 0, 360 * 64); });
}

void d_drawline_() {
  const int x1 = ShMPtr->pos_a, y1 = ShMPtr->pos_b, x2 = ShMPtr->end_a, y2 = ShMPtr->end_b;
  draw_figure("d_drawline", [&](Drawable d, GC gc) { XDrawLine(theDisplay, d, gc, x1, y1, x2, y2); });
}

void d_drawpoint_() {
  const int x = ShMPtr->pos_a, y = ShMPtr->pos_b;
  draw_figure("d_drawpoint", [&](Drawable d, GC gc) { XDrawPoint(theDisplay, d, gc, x, y); });
}

void d_markpos_() {
  // The circle is 6 pixels wide and X wants its upper left corner, so 3 is subtracted to centre it
  // on the marked point.
  const int x = ShMPtr->pos_a - 3, y = ShMPtr->pos_b - 3;
  set_routine("d_markpos");
  const int k = request_window();
  if (!window_ok(k)) return;
  // Fill on pixmap and window, then the outline on both.
  draw_figure("d_markpos", [&](Drawable d, GC gc) { XFillArc(theDisplay, d, gc, x, y, 6, 6, 0, 360 * 64); });
  draw_figure("d_markpos", [&](Drawable d, GC gc) { XDrawArc(theDisplay, d, gc, x, y, 6, 6, 0, 360 * 64); });
}

void d_polygon_() {
  // Keeps the loop inside the points array of the block, whatever count the request carries.
  const int n = std::clamp(ShMPtr->point_count, 0, static_cast<int>(kDisplayPolyChunk));
  std::vector<XPoint> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    points[static_cast<std::size_t>(i)].x = ShMPtr->points[2 * i];
    points[static_cast<std::size_t>(i)].y = ShMPtr->points[2 * i + 1];
  }
  draw_figure("d_polygon", [&](Drawable d, GC gc) {
    // A line needs two points, so a single one is drawn as a dot; with none nothing is drawn.
    if (n == 1) XDrawPoint(theDisplay, d, gc, points[0].x, points[0].y);
    if (n > 1) XDrawLines(theDisplay, d, gc, points.data(), n, CoordModeOrigin);
  });
}

void d_text_() {
  set_routine("d_text");
  std::printf("\n**ERROR: This routine is just in progress\n");
  sync_if_asked();
}

// ---- the screen plot device's requests ------------------------------------------------------------

void fill_window(int k, unsigned long pixel) {
  GC gc = theGC[static_cast<std::size_t>(k)];
  XSetForeground(theDisplay, gc, pixel);
  const auto w = static_cast<unsigned>(ShMPtr->win_width[k]), h = static_cast<unsigned>(ShMPtr->win_height[k]);
  XFillRectangle(theDisplay, thePixmap[static_cast<std::size_t>(k)], gc, 0, 0, w, h);
  XFillRectangle(theDisplay, theWindow[static_cast<std::size_t>(k)], gc, 0, 0, w, h);
}

// A window the plot device draws into the first time: named as a graphics window, white.
void d_plot_init(int k) {
  set_routine("d_plot_init");
  // The flag is shared with the image requests, so a window that already shows an image keeps it
  // and is not painted white.
  if (theMappingFlag[static_cast<std::size_t>(k)] != 0) return;
  theMappingFlag[static_cast<std::size_t>(k)] = 1;
  std::string name = "KORVEX graphics";
  if (d_getdim("DISPLAY::X11:NAME") == 1) name += " * " + d_parent_name_();
  XStoreName(theDisplay, theWindow[static_cast<std::size_t>(k)], name.c_str());
  XSetIconName(theDisplay, theWindow[static_cast<std::size_t>(k)], "PLOT");
  // Filled before it is mapped, so that the window comes up white and not with the black of its
  // reservation.
  fill_window(k, WhitePixel(theDisplay, theScreen));
  XMapWindow(theDisplay, theWindow[static_cast<std::size_t>(k)]);
}

void d_plotpoint_() {
  // The window has to be tested before d_plot_init, which uses it as an index without a check of
  // its own.
  if (!window_ok(request_window())) return;
  d_plot_init(request_window());
  d_drawpoint_();
}

void d_plotline_() {
  if (!window_ok(request_window())) return;
  d_plot_init(request_window());
  d_drawline_();
}

void d_plotclear_() {
  const int k = request_window();
  if (!window_ok(k)) return;
  // Also for the first plot request of a window, which may well be the clearing; the fill below
  // then repeats the one of the set-up.
  d_plot_init(k);
  set_routine("d_plotclear");
  fill_window(k, WhitePixel(theDisplay, theScreen));
  sync_if_asked();
}

void d_flush_() {
  set_routine("d_flush");
  // No drawing of its own: d_server_done_ makes the round trip after the request if something is
  // still outstanding.
  sync_if_asked();
}

// ---- cursors and position read-out -------------------------------------------------------------

void d_oncursor_() {
  set_routine("d_oncursor");
  const int k = request_window();
  if (window_ok(k)) {
    XDefineCursor(theDisplay, theWindow[static_cast<std::size_t>(k)], KorvexCursor);
    KorvexCursorState[static_cast<std::size_t>(k)] = 1;
  }
  sync_if_asked();
}

void d_offcursor_() {
  set_routine("d_offcursor");
  sync_if_asked();
}

void d_wcursor_() {
  set_routine("d_wcursor");
  sync_if_asked();
}

// The position is relative to w and may lie outside it or be negative. False means that the
// pointer is on another screen.
bool query_pointer(Window w, int& x, int& y, unsigned& state) {
  Window root = 0, child = 0;
  int rx = 0, ry = 0;
  return XQueryPointer(theDisplay, w, &root, &child, &rx, &ry, &x, &y, &state) != 0;
}

// The rubber band of a read: follows the pointer while the middle button is held, drawn
// inverted on the window only.
void d_rcursor_option(int k, int mode) {
  const Window win = theWindow[static_cast<std::size_t>(k)];
  GC gc = theGC[static_cast<std::size_t>(k)];
  // The anchor comes from the block: in mode 2 it is the point just pressed, in the other modes
  // the position the program sent.
  const int ax = ShMPtr->cursor_a, ay = ShMPtr->cursor_b;
  int radius = 0, px = ax, py = ay;
  bool drawn = false;
  int shown_x = 0, shown_y = 0, shown_r = 0;
  auto figure = [&](int x, int y, int r) {
    if (mode == 4) {
      // Built from the smaller coordinates, so the pointer may be dragged to any side of the
      // anchor.
      XDrawRectangle(theDisplay, win, gc, std::min(ax, x), std::min(ay, y), static_cast<unsigned>(std::abs(x - ax)),
                     static_cast<unsigned>(std::abs(y - ay)));
    } else if (mode == 2) {
      XDrawArc(theDisplay, win, gc, ax - r, ay - r, static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), 0, 360 * 64);
    } else if (mode == 6 || mode == 7) {
      XDrawLine(theDisplay, win, gc, ax, ay, x, y);
    }
  };
  // Inverted drawing lets the same call remove a band again without keeping the picture beneath
  // it.
  XSetFunction(theDisplay, gc, GXinvert);
  for (;;) {
    unsigned state = 0;
    if (!query_pointer(win, px, py, state)) {
      wait_on_connection(20);
      continue;
    }
    const bool last = (state & Button2Mask) == 0;
    // The old band is removed before anything else, also in the last pass, so none stays behind
    // after the read.
    if (drawn) figure(shown_x, shown_y, shown_r);
    drawn = false;
    // The distance from the anchor, cut to whole pixels: from 10, 10 to 13, 14 the radius is 5.
    if (mode == 2) radius = static_cast<int>(std::sqrt(static_cast<double>((px - ax) * (px - ax) + (py - ay) * (py - ay))));
    if (last) break;
    if (mode == 2 || mode == 4 || mode == 6 || mode == 7) {
      figure(px, py, radius);
      drawn = true;
      shown_x = px;
      shown_y = py;
      shown_r = radius;
    }
    XEvent motion;
    // The position is polled, so motion events are just taken off the queue; otherwise they would
    // pile up during a long drag.
    while (XCheckMaskEvent(theDisplay, PointerMotionMask | ButtonMotionMask, &motion)) {
    }
    wait_on_connection(20);
  }
  XSetFunction(theDisplay, gc, GXcopy);
  // The radius travels back in the diameter field, where d1c_rcursor_ picks it up. It is 0 for
  // modes other than 2.
  ShMPtr->diameter = radius;
  // For a circle the anchor is the centre and stays the answer; the other modes return the point
  // where the button was let go.
  if (mode != 2) {
    ShMPtr->cursor_a = px;
    ShMPtr->cursor_b = py;
  }
}

void d_rcursor_() {
  set_routine("d_rcursor");
  const int k = request_window();
  if (!window_ok(k)) return;
  ReadCoos = 1;
  const int mode = ShMPtr->read_mode;
  map_window(k);
  // Both at -1 mean no press yet. A press with a modifier makes one coordinate negative, so the
  // loop looks for at least one that is not.
  theXPos = theYPos = -1;
  for (;;) {
    // The normal event handler runs during the wait, so the zoom with the right button works in a
    // read as well.
    d_event_handler_();
    if (theXPos >= 0 || theYPos >= 0) break;
    wait_on_connection(100);
  }
  if (Debug != 0) std::printf("theXPos=%d, theYPos=%d\n", theXPos, theYPos);
  // These modes want a single point, the one pressed or reached in the zoom; the rest go on with a
  // rubber band.
  if (mode == 1 || mode == 3 || mode == 5) {
    ShMPtr->cursor_a = theXPos;
    ShMPtr->cursor_b = theYPos;
  } else {
    if (mode == 2) {
      // A circle has no anchor from the program: the first press is its centre.
      ShMPtr->cursor_a = theXPos;
      ShMPtr->cursor_b = theYPos;
    }
    d_rcursor_option(k, mode);
  }
  sync_if_asked();
  ReadCoos = 0;
}

// ---- zoom window ----------------------------------------------------------------------------------

// Waits for a button release or a pointer motion, without a busy loop.
void wait_release_or_motion() {
  XEvent event;
  for (;;) {
    if (XCheckMaskEvent(theDisplay, ButtonReleaseMask | ButtonMotionMask | PointerMotionMask, &event)) return;
    wait_on_connection(100);
    unsigned state = 0;
    int x = 0, y = 0;
    // A release that went to another client (the button let go elsewhere) ends the wait too.
    if (query_pointer(theZoomWindow, x, y, state) && (state & Button3Mask) == 0) return;
  }
}

void d_zoom_image(int k, int x, int y) {
  const int width = ShMPtr->win_width[k], height = ShMPtr->win_height[k];
  XImage* image = new_image(300, 300);
  if (image == nullptr) {
    std::printf("\n**ERROR: Unable to malloc theZoomImageData\n");
    d_exit_();
  }
  // How much of the 100 x 100 section falls outside the window on each side. At x 30 the section
  // starts 20 pixels too far left, so left is 20 and those columns stay black.
  const int left = std::max(0, 50 - x), top = std::max(0, 50 - y);
  const int right = std::max(0, x + 50 - width), bottom = std::max(0, y + 50 - height);
  auto outside = [&](int a, int b) { return b < left || b >= 100 - right || a < top || a >= 100 - bottom; };
  // On one plane the pixmap holds dither dots, which would just grow larger. The stored grey
  // values are enlarged and dithered again instead.
  if (theDepth == 1) {
    std::vector<std::int16_t> values;
    try {
      values.assign(90000, 0);
    } catch (const std::bad_alloc&) {
      std::printf("\n**ERROR: Unable to malloc theZoomValues\n");
      d_exit_();
    }
    const std::vector<unsigned char>& source = theValues[static_cast<std::size_t>(k)];
    for (int a = 0; a < 100; ++a)
      for (int b = 0; b < 100; ++b) {
        int v = 0;
        const std::size_t at = static_cast<std::size_t>((y - 50 + a) * width + (x - 50 + b));
        // For a point outside the window the index is meaningless, so outside is asked before the
        // index is used.
        if (!outside(a, b) && at < source.size()) v = source[at];
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) values[static_cast<std::size_t>((3 * a + i) * 300 + 3 * b + j)] = static_cast<std::int16_t>(v);
      }
    put_dithered(image, values, 300, 300);
  } else {
    // Moves the section back inside the pixmap. In a window 512 wide, x 30 gives 0, and x 500 with
    // right 38 gives 412, the last possible start.
    const int sx = std::clamp(x + left - right - 50, 0, std::max(0, width - 100));
    const int sy = std::clamp(y + top - bottom - 50, 0, std::max(0, height - 100));
    // The section is always read in full size from inside the pixmap, because a rectangle reaching
    // beyond it makes XGetImage fail.
    XImage* source = XGetImage(theDisplay, thePixmap[static_cast<std::size_t>(k)], sx, sy, 100, 100, AllPlanes, ZPixmap);
    const unsigned long black = BlackPixel(theDisplay, theScreen);
    for (int a = 0; a < 100; ++a)
      for (int b = 0; b < 100; ++b) {
        unsigned long p = black;
        // Undoes the move made by sx and sy: with left 20 column 20 of the zoom shows source
        // column 0; with right 38 column 0 shows source column 38.
        if (!outside(a, b) && source != nullptr) p = XGetPixel(source, right + b - left, bottom + a - top);
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) XPutPixel(image, 3 * b + j, 3 * a + i, p);
      }
    if (source != nullptr) XDestroyImage(source);
  }
  GC gc = theGC[static_cast<std::size_t>(k)];
  XSetFunction(theDisplay, gc, GXcopy);
  XPutImage(theDisplay, theZoomWindow, gc, image, 0, 0, 0, 0, 300, 300);
  XDestroyImage(image);
}

void d_zoom_(int k) {
  set_routine("d_zoom");
  // The section read for the zoom is 100 pixels each way and has to fit into the window.
  if (ShMPtr->win_width[k] < 100 || ShMPtr->win_height[k] < 100) {
    std::printf("\n**WARNING: minimal image size for ZOOM is 100^2\n");
    std::fflush(stdout);
    return;
  }
  const Window win = theWindow[static_cast<std::size_t>(k)];
  Window child = 0;
  int dx = 0, dy = 0;
  // Gives the root's origin as seen from the window, that is its position with the sign changed.
  // For a window at 200, dx is -200, and x - dx is the position on the screen.
  XTranslateCoordinates(theDisplay, RootWindow(theDisplay, theScreen), win, 0, 0, &dx, &dy, &child);
  // Removes the sign that marks a modifier key, since the zoom needs the true place.
  int x = std::abs(theXPos), y = std::abs(theYPos);
  // Half of the 300 pixels is subtracted to centre the zoom window on the pointer.
  XMoveWindow(theDisplay, theZoomWindow, x - dx - 150, y - dy - 150);
  XMapRaised(theDisplay, theZoomWindow);
  for (;;) {
    d_zoom_image(k, x, y);
    XFlush(theDisplay);
    wait_release_or_motion();
    unsigned state = 0;
    int zx = 0, zy = 0;
    // The zoom lasts as long as the right button is held; the state is asked from the server, not
    // derived from events.
    if (!query_pointer(theZoomWindow, zx, zy, state) || (state & Button3Mask) == 0) break;
    query_pointer(win, x, y, state);
    XMoveWindow(theDisplay, theZoomWindow, x - dx - 150, y - dy - 150);
    // Keeps the place up to date, so that a read running at the same time returns the point last
    // seen in the zoom.
    theXPos = x;
    theYPos = y;
  }
  XUnmapWindow(theDisplay, theZoomWindow);
  XFlush(theDisplay);
}

// ---- colour tables and inversion ---------------------------------------------------------------

void d_loadlut_() {
  set_routine("d_loadlut");
  const int k = request_window();
  ShMPtr->status = 0;
  // Table values are 8 bits and X wants 16, so they move into the upper byte; bits above the
  // eighth are dropped.
  auto entry = [&](int i, unsigned& r, unsigned& g, unsigned& b) {
    r = static_cast<unsigned>(ShMPtr->lut_red[i] & 0xff) << 8;
    g = static_cast<unsigned>(ShMPtr->lut_green[i] & 0xff) << 8;
    b = static_cast<unsigned>(ShMPtr->lut_blue[i] & 0xff) << 8;
  };
  if (theDepth == 8) {
    // The same entries are left out as for the grey ramp, so a grey value keeps its cell and its
    // place in the table.
    put_ramp(256, entry);
    d_store_colors(256, k);
  } else if (theDepth == 4) {
    for (int i = 1; i <= NumberOfColors; ++i) {
      unsigned r = 0, g = 0, b = 0;
      // Picks 12 entries spread over the table: the step is 256 / 13 = 19, so cells 4 to 15 take
      // entries 19, 38 and so on up to 228.
      entry(i * (256 / (NumberOfColors + 1)), r, g, b);
      set_entry(ReservedColors + i - 1, r, g, b);
    }
    d_store_colors(16, k);
  } else if (theDepth == 24 || theDepth == 32) {
    // True-colour pixels hold their colour, so the new table changes no picture already shown; it
    // takes effect with the next image written.
    for (int i = 0; i < NumberOfColors; ++i) {
      unsigned r = 0, g = 0, b = 0;
      entry(i, r, g, b);
      set_entry(i, r, g, b);
      theColors[static_cast<std::size_t>(i)].pixel = compose_rgb(r, g, b);
    }
  } else {
    std::printf("\n**ERROR: VLT option not supported for %d-bit devices.\n", theDepth);
    // Read by d1c_loadlut_ after the reply and turned into the status of the call.
    ShMPtr->status = 1;
    return;
  }
  sync_if_asked();
}

void d_invert_colors_(int k) {
  set_routine("d_invert_colors");
  if (theDepth == 1) {
    // Exchanges black and white in the table for images drawn from now on; dots already on the
    // screen stay.
    for (auto& c : theColors) c.pixel = ~c.pixel & 1UL;
  } else if (theDepth == 4 || theDepth == 8) {
    // Changing the cells recolours the pictures on screen at once. The loop covers the grey cells
    // alone, so reserved and overlay colours stay as they are.
    for (int i = ReservedColors; i < ReservedColors + NumberOfColors; ++i) {
      XColor& c = theColors[static_cast<std::size_t>(i)];
      c.red = static_cast<unsigned short>(~c.red);
      c.green = static_cast<unsigned short>(~c.green);
      c.blue = static_cast<unsigned short>(~c.blue);
    }
    d_store_colors(theDepth == 4 ? 16 : 256, k);
  } else if (theDepth == 24 || theDepth == 32) {
    GC gc = theGC[static_cast<std::size_t>(k)];
    const auto w = static_cast<unsigned>(ShMPtr->win_width[k]), h = static_cast<unsigned>(ShMPtr->win_height[k]);
    // GXinvert ignores the source of a copy and inverts the target, so the two copies below invert
    // window and pixmap once each and keep them alike.
    XSetFunction(theDisplay, gc, GXinvert);
    XCopyArea(theDisplay, thePixmap[static_cast<std::size_t>(k)], theWindow[static_cast<std::size_t>(k)], gc, 0, 0, w, h, 0, 0);
    XCopyArea(theDisplay, theWindow[static_cast<std::size_t>(k)], thePixmap[static_cast<std::size_t>(k)], gc, 0, 0, w, h, 0, 0);
    sync_if_asked();
    XSetFunction(theDisplay, gc, GXcopy);
  } else {
    std::printf("\n**ERROR: option not supported for %d-bit devices.\n", theDepth);
  }
}

// ---- paint control window -------------------------------------------------------------------------

constexpr int kPaintWidth = 390, kPaintHeight = 200;
constexpr int kButtonWidth = 70, kButtonHeight = 25;
constexpr std::array<int, 3> kRowY = {45, 70, 95};
// Option i sits in column i % 3 and row i / 3 of this grid; the control and category buttons share
// the rows.
constexpr std::array<int, 3> kOptionX = {170, 240, 310};
constexpr std::array<const char*, 3> kCategories = {"Colors", "Figures", "Borders"};
// The order carries meaning: the place of a colour is its index in theForeground, with 0 for
// inversion, and the place of a figure is its case in paint_shape.
constexpr std::array<std::array<const char*, 9>, 3> kOptions = {{
    {"Inverse", "Black", "White", "Red", "Green", "Blue", "Yellow", "Magenta", "Cyan"},
    {"Marker", "Cross", "Line", "Square", "Frame", "Rect", "Ring", "Bubble", "Circle"},
    {"1 line", "2 lines", "3 lines", "4 lines", "5 lines", "6 lines", "7 lines", "8 lines", "9 lines"}}};

// Lives for one paint request. The context gc is borrowed from the display window, while window,
// pixmap, bitmaps and fonts are made by open_paint_window and released by close_paint_window.
struct PaintWindow {
  int k = 0;
  GC gc = nullptr;
  Window window = 0;
  Pixmap pixmap = 0;
  XFontStruct* label_font = nullptr;
  XFontStruct* line_font = nullptr;
  XFontStruct* button_font = nullptr;
  Pixmap up = 0, down = 0, grey = 0;
  int category = 0;
};

// A named font, or "fixed" where the server lacks it.
XFontStruct* load_font(const char* name) {
  // The result can still be null when the server has neither font; text_at then draws nothing and
  // text_width gives 0.
  XFontStruct* font = XLoadQueryFont(theDisplay, name);
  if (font == nullptr) font = XLoadQueryFont(theDisplay, "fixed");
  return font;
}

void text_at(PaintWindow& p, Drawable d, XFontStruct* font, int x, int y, const std::string& text, bool image) {
  if (font == nullptr) return;
  XSetFont(theDisplay, p.gc, font->fid);
  // The image form also paints the background behind the letters and so covers older text; the
  // other form leaves what is beneath.
  if (image) {
    XDrawImageString(theDisplay, d, p.gc, x, y, text.c_str(), static_cast<int>(text.size()));
  } else {
    XDrawString(theDisplay, d, p.gc, x, y, text.c_str(), static_cast<int>(text.size()));
  }
}

int text_width(XFontStruct* font, const std::string& text) {
  return font == nullptr ? 0 : XTextWidth(font, text.c_str(), static_cast<int>(text.size()));
}

void d_paint_label_(PaintWindow& p, int x, int y, int w, int h, const std::string& text) {
  // Drawn on both: the window shows it now, and the pixmap, as its background, restores it after
  // the window was covered.
  for (Drawable d : {static_cast<Drawable>(p.window), static_cast<Drawable>(p.pixmap)}) {
    XSetForeground(theDisplay, p.gc, White);
    XFillRectangle(theDisplay, d, p.gc, x + 1, y + 1, static_cast<unsigned>(w - 1), static_cast<unsigned>(h - 1));
    XSetForeground(theDisplay, p.gc, Black);
    XDrawRectangle(theDisplay, d, p.gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetBackground(theDisplay, p.gc, White);
    const int ascent = p.label_font != nullptr ? p.label_font->ascent : 0;
    // Centres the text by its measured width; the vertical place is the baseline, half a letter
    // height below the middle.
    text_at(p, d, p.label_font, x + w / 2 - text_width(p.label_font, text) / 2, y + h / 2 + ascent / 2, text, true);
  }
}

void d_paint_string_(PaintWindow& p, int x, int y, int h, const std::string& text) {
  XSetForeground(theDisplay, p.gc, Black);
  XSetBackground(theDisplay, p.gc, White);
  const int ascent = p.line_font != nullptr ? p.line_font->ascent : 0;
  for (Drawable d : {static_cast<Drawable>(p.window), static_cast<Drawable>(p.pixmap)})
    text_at(p, d, p.line_font, x + 10, y + h / 2 + ascent / 2, text, true);
}

void d_paint_button_(PaintWindow& p, bool pressed, bool greyed, int x, int y, const std::string& text) {
  const auto w = static_cast<unsigned>(kButtonWidth), h = static_cast<unsigned>(kButtonHeight);
  XSetForeground(theDisplay, p.gc, Black);
  XSetBackground(theDisplay, p.gc, White);
  XSetStipple(theDisplay, p.gc, pressed ? p.down : p.up);
  // Aligns the pattern with the corner of the button. Without it the frame in the bitmap would
  // start at the window's origin and appear cut.
  XSetTSOrigin(theDisplay, p.gc, x, y);
  // Set bits become black and the rest white, so the old state of the button is fully covered.
  XSetFillStyle(theDisplay, p.gc, FillOpaqueStippled);
  XFillRectangle(theDisplay, p.pixmap, p.gc, x, y, w, h);
  XSetFillStyle(theDisplay, p.gc, FillSolid);
  const int ascent = p.button_font != nullptr ? p.button_font->ascent : 0;
  text_at(p, p.pixmap, p.button_font, x + kButtonWidth / 2 - text_width(p.button_font, text) / 2,
          y + kButtonHeight / 2 + ascent / 2, text, false);
  if (greyed) {
    XSetStipple(theDisplay, p.gc, p.grey);
    XSetTSOrigin(theDisplay, p.gc, 0, 0);
    // This style paints the set bits of the chequer only, so the button and its text shine through
    // and look disabled.
    XSetFillStyle(theDisplay, p.gc, FillStippled);
    XFillRectangle(theDisplay, p.pixmap, p.gc, x, y, w, h);
    XSetFillStyle(theDisplay, p.gc, FillSolid);
  }
  // The button is composed in the pixmap and copied in one step, which avoids flicker and keeps
  // both alike.
  XCopyArea(theDisplay, p.pixmap, p.window, p.gc, x, y, w, h, x, y);
}

// The 70 x 25 pictures of a raised and of a pressed button.
Pixmap button_bitmap(bool pressed) {
  // Bitmap lines are filled up to whole bytes: 70 pixels take 9.
  constexpr int row = (kButtonWidth + 7) / 8;
  std::array<unsigned char, row * kButtonHeight> bits{};
  auto set = [&](int x, int y) { bits[static_cast<std::size_t>(y * row + x / 8)] |= static_cast<unsigned char>(1U << (x % 8)); };
  const int frame = pressed ? 3 : 1;
  for (int y = 0; y < kButtonHeight; ++y)
    for (int x = 0; x < kButtonWidth; ++x) {
      const bool edge = x < frame || y < frame || x >= kButtonWidth - frame || y >= kButtonHeight - frame;
      // A raised button has a thin frame with a shadow 3 pixels wide at the right and bottom; a
      // pressed one has a frame of 3 pixels on all sides.
      const bool shadow = !pressed && (x >= kButtonWidth - 3 || y >= kButtonHeight - 3);
      if (edge || shadow) set(x, y);
    }
  return XCreateBitmapFromData(theDisplay, RootWindow(theDisplay, theScreen), reinterpret_cast<const char*>(bits.data()),
                               kButtonWidth, kButtonHeight);
}

// With one plane only inversion, black and white differ, so the colours from index 3 on cannot be
// chosen.
bool option_greyed(const PaintWindow& p, int option) { return theDepth == 1 && p.category == 0 && option >= 3; }

// Returns a reference, so the same call reads the choice of a category and changes it. The choices
// are globals and outlive the paint window.
int& paint_choice(int category) { return category == 0 ? PaintColor : (category == 1 ? PaintFigure : PaintBorder); }

void draw_options(PaintWindow& p) {
  for (int i = 0; i < 9; ++i)
    d_paint_button_(p, i == paint_choice(p.category), option_greyed(p, i), kOptionX[static_cast<std::size_t>(i % 3)],
                    kRowY[static_cast<std::size_t>(i / 3)], kOptions[static_cast<std::size_t>(p.category)][static_cast<std::size_t>(i)]);
}

void draw_status(PaintWindow& p) {
  // With the first choices the line reads "Draw  inverse  line". The blanks at the end cover what
  // is left of a longer line before it.
  std::string line = std::string("Draw") + "  " + kOptions[0][static_cast<std::size_t>(PaintColor)] + "  " +
                     kOptions[1][static_cast<std::size_t>(PaintFigure)] + std::string(23, ' ');
  for (std::size_t i = 1; i < line.size(); ++i) line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
  d_paint_string_(p, 10, 130, 30, line);
}

// Builds the control window in the middle of the screen. The context p.gc must be set before, and
// the choices of the last paint request appear as pressed buttons.
void open_paint_window(PaintWindow& p) {
  const Window root = RootWindow(theDisplay, theScreen);
  p.pixmap = XCreatePixmap(theDisplay, root, kPaintWidth, kPaintHeight, static_cast<unsigned>(theDepth));
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = p.pixmap;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
  attributes.colormap = theDepth <= 15 ? theLocalColormap : theColormap;
  const int x = DisplayWidth(theDisplay, theScreen) / 2 - kPaintWidth / 2;
  const int y = DisplayHeight(theDisplay, theScreen) / 2 - kPaintHeight / 2;
  p.window = XCreateWindow(theDisplay, root, x, y, kPaintWidth, kPaintHeight, 0, theDepth, InputOutput, theVisual,
                           CWBackPixmap | CWEventMask | CWColormap, &attributes);
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  hints.width = hints.min_width = hints.max_width = kPaintWidth;
  hints.height = hints.min_height = hints.max_height = kPaintHeight;
  const Pixmap icon = icon_bitmap();
  XSetStandardProperties(theDisplay, p.window, "KORVEX PAINT control window", "PAINT", icon, nullptr, 0, &hints);
  XWMHints wm{};
  wm.flags = InputHint | IconPixmapHint;
  // Like the display windows, the control window does not ask for the keyboard.
  wm.input = False;
  wm.icon_pixmap = icon;
  XSetWMHints(theDisplay, p.window, &wm);
  // Closed by the window manager, the control window ends the painting like "Exit".
  XSetWMProtocols(theDisplay, p.window, &WmDeleteWindow, 1);
  if (theDepth == 1) {
    static const unsigned char kPattern[8] = {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00};
    const Pixmap pattern = XCreateBitmapFromData(theDisplay, root, reinterpret_cast<const char*>(kPattern), 8, 8);
    XSetForeground(theDisplay, p.gc, Black);
    XSetBackground(theDisplay, p.gc, White);
    XSetStipple(theDisplay, p.gc, pattern);
    XSetFillStyle(theDisplay, p.gc, FillOpaqueStippled);
    XFillRectangle(theDisplay, p.pixmap, p.gc, 0, 0, kPaintWidth, kPaintHeight);
    XSetFillStyle(theDisplay, p.gc, FillSolid);
    XFreePixmap(theDisplay, pattern);
  } else {
    XSetForeground(theDisplay, p.gc, theBackground);
    XFillRectangle(theDisplay, p.pixmap, p.gc, 0, 0, kPaintWidth, kPaintHeight);
  }
  p.up = button_bitmap(false);
  p.down = button_bitmap(true);
  static const unsigned char kChequer[2] = {1, 2};
  p.grey = XCreateBitmapFromData(theDisplay, root, reinterpret_cast<const char*>(kChequer), 2, 2);
  p.label_font = load_font("-ADOBE-NEW CENTURY SCHOOLBOOK-BOLD-R-NORMAL--*-140-*-*-P-*");
  p.line_font = load_font("-ADOBE-NEW CENTURY SCHOOLBOOK-BOLD-R-NORMAL--*-140-*-*-P-*");
  p.button_font = load_font("-ADOBE-NEW CENTURY SCHOOLBOOK-BOLD-R-NORMAL--*-120-*-*-P-*");
  XMapRaised(theDisplay, p.window);
  d_paint_label_(p, 10, 10, 70, 25, "Control");
  d_paint_label_(p, 90, 10, 70, 25, "Paint");
  d_paint_label_(p, 170, 10, 210, 25, kCategories[0]);
  d_paint_button_(p, true, false, 10, kRowY[0], "Paint");
  // Shown greyed; paint_control has no branch for a press on it.
  d_paint_button_(p, false, true, 10, kRowY[1], "Text");
  d_paint_button_(p, false, false, 10, kRowY[2], "Exit");
  for (int i = 0; i < 3; ++i) d_paint_button_(p, i == 0, false, 90, kRowY[static_cast<std::size_t>(i)], kCategories[static_cast<std::size_t>(i)]);
  draw_options(p);
  for (Drawable d : {static_cast<Drawable>(p.window), static_cast<Drawable>(p.pixmap)})
    for (int y : {130, 160}) {
      XSetForeground(theDisplay, p.gc, White);
      XFillRectangle(theDisplay, d, p.gc, 10, y, 370, 30);
      XSetForeground(theDisplay, p.gc, Black);
      XDrawRectangle(theDisplay, d, p.gc, 10, y, 370, 30);
      XDrawRectangle(theDisplay, d, p.gc, 12, y + 2, 366, 26);
    }
  // Comes after the boxes, whose white filling would cover the text.
  draw_status(p);
}

void close_paint_window(PaintWindow& p) {
  XDestroyWindow(theDisplay, p.window);
  XFreePixmap(theDisplay, p.pixmap);
  for (Pixmap b : {p.up, p.down, p.grey}) XFreePixmap(theDisplay, b);
  for (XFontStruct* f : {p.label_font, p.line_font, p.button_font})
    if (f != nullptr) XFreeFont(theDisplay, f);
  // The context goes back to the display window, whose figures expect solid filling.
  XSetFillStyle(theDisplay, p.gc, FillSolid);
  sync_if_asked();
}

// The border pixels themselves do not count as inside.
bool inside_button(int px, int py, int x, int y) {
  return x < px && px < x + kButtonWidth && y < py && py < y + kButtonHeight;
}

// A press in the control window; true when it was "Exit".
bool paint_control(PaintWindow& p, int px, int py) {
  if (inside_button(px, py, 10, kRowY[2])) return true;
  for (int c = 0; c < 3; ++c) {
    if (!inside_button(px, py, 90, kRowY[static_cast<std::size_t>(c)])) continue;
    // The old category is drawn released while p.category still names it; after the assignment its
    // place would be lost.
    d_paint_button_(p, false, false, 90, kRowY[static_cast<std::size_t>(p.category)], kCategories[static_cast<std::size_t>(p.category)]);
    p.category = c;
    d_paint_button_(p, true, false, 90, kRowY[static_cast<std::size_t>(c)], kCategories[static_cast<std::size_t>(c)]);
    d_paint_label_(p, 170, 10, 210, 25, kCategories[static_cast<std::size_t>(c)]);
    // Replaces the nine option buttons by those of the new category, with its own choice pressed.
    draw_options(p);
  }
  for (int i = 0; i < 9; ++i) {
    const int x = kOptionX[static_cast<std::size_t>(i % 3)], y = kRowY[static_cast<std::size_t>(i / 3)];
    if (!inside_button(px, py, x, y) || option_greyed(p, i)) continue;
    // A reference into the globals: the old button is released through it first, and the
    // assignment then makes the new choice permanent.
    int& choice = paint_choice(p.category);
    const auto& texts = kOptions[static_cast<std::size_t>(p.category)];
    d_paint_button_(p, false, false, kOptionX[static_cast<std::size_t>(choice % 3)], kRowY[static_cast<std::size_t>(choice / 3)],
                    texts[static_cast<std::size_t>(choice)]);
    choice = i;
    d_paint_button_(p, true, false, x, y, texts[static_cast<std::size_t>(i)]);
  }
  draw_status(p);
  return false;
}

// One figure of the paint window between the anchor and the pointer, on the display window.
void paint_shape(Window w, GC gc, int figure, int ax, int ay, int px, int py) {
  const int dx = px - ax, dy = py - ay;
  // The larger of the two distances, used for the cross and the square, which are as wide as they
  // are high.
  const int r = std::max(std::abs(dx), std::abs(dy));
  auto arc = [&](int cx, int cy, int rx, int ry, bool fill) {
    const auto w2 = static_cast<unsigned>(2 * rx), h2 = static_cast<unsigned>(2 * ry);
    if (fill) {
      XFillArc(theDisplay, w, gc, cx - rx, cy - ry, w2, h2, 0, 360 * 64);
    } else {
      XDrawArc(theDisplay, w, gc, cx - rx, cy - ry, w2, h2, 0, 360 * 64);
    }
  };
  switch (figure) {
    // A filled dot under the pointer. The Borders choice acts here alone and sets its radius, from
    // 1 to 9 pixels.
    case 0: arc(px, py, PaintBorder + 1, PaintBorder + 1, true); break;
    case 1:
      XDrawLine(theDisplay, w, gc, ax - r, ay - r, ax + r, ay + r);
      XDrawLine(theDisplay, w, gc, ax - r, ay + r, ax + r, ay - r);
      break;
    case 2: XDrawLine(theDisplay, w, gc, ax, ay, px, py); break;
    case 3: XDrawRectangle(theDisplay, w, gc, ax - r, ay - r, static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r)); break;
    // The frame is centred on the anchor and reaches to the pointer, while the rectangle of the
    // next case has anchor and pointer as corners.
    case 4:
      XDrawRectangle(theDisplay, w, gc, ax - std::abs(dx), ay - std::abs(dy), static_cast<unsigned>(2 * std::abs(dx)),
                     static_cast<unsigned>(2 * std::abs(dy)));
      break;
    case 5:
      XDrawRectangle(theDisplay, w, gc, std::min(ax, px), std::min(ay, py), static_cast<unsigned>(std::abs(dx)),
                     static_cast<unsigned>(std::abs(dy)));
      break;
    // The ring is centred on the anchor and runs through the pointer: from 0, 0 to 6, 8 the radius
    // is 10.
    case 6: {
      const int radius = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      arc(ax, ay, radius, radius, false);
      break;
    }
    case 7: arc(ax, ay, std::abs(dx), std::abs(dy), false); break;
    // Here anchor and pointer are the ends of a diameter: from 0, 0 to 6, 8 the centre is 3, 4 and
    // the radius 5.
    case 8: {
      const int radius = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) / 2);
      arc((ax + px) / 2, (ay + py) / 2, radius, radius, false);
      break;
    }
    default: break;
  }
}

// Drags one figure with the left button from (ax, ay); where the button is let go the figure
// stays, painted in the colour (or inverted), and becomes part of the window's picture.
void d_paint_figure_(int k, int ax, int ay) {
  set_routine("d_paint_figure");
  if (PaintFigure < 0 || PaintFigure > 8) {
    std::printf("\n**ERROR: Option %d not yet implemented\n", PaintFigure);
    return;
  }
  const Window win = theWindow[static_cast<std::size_t>(k)];
  GC gc = theGC[static_cast<std::size_t>(k)];
  // PaintColor 1 to 8 equals the drawing code. For 0 the colour does not matter, because the
  // figure stays inverted.
  XSetForeground(theDisplay, gc, theForeground[static_cast<std::size_t>(PaintColor)]);
  XSetFunction(theDisplay, gc, GXinvert);
  bool drawn = false;
  int shown_x = ax, shown_y = ay;
  for (;;) {
    int px = 0, py = 0;
    unsigned state = 0;
    if (!query_pointer(win, px, py, state)) {
      wait_on_connection(20);
      continue;
    }
    // Drawing the same shape once more in inversion removes it, which is why the last place has to
    // be remembered.
    if (drawn) paint_shape(win, gc, PaintFigure, ax, ay, shown_x, shown_y);
    if ((state & Button1Mask) == 0) {
      // The last pass: the figure at the release stays, solid in the colour or inverted.
      if (PaintColor != 0) XSetFunction(theDisplay, gc, GXcopy);
      paint_shape(win, gc, PaintFigure, ax, ay, px, py);
      break;
    }
    paint_shape(win, gc, PaintFigure, ax, ay, px, py);
    drawn = true;
    shown_x = px;
    shown_y = py;
    XEvent motion;
    while (XCheckMaskEvent(theDisplay, PointerMotionMask | ButtonMotionMask, &motion)) {
    }
    wait_on_connection(20);
  }
  // Has to come before the copy: in inversion mode the pixmap would be inverted instead of taking
  // over the picture.
  XSetFunction(theDisplay, gc, GXcopy);
  XCopyArea(theDisplay, win, thePixmap[static_cast<std::size_t>(k)], gc, 0, 0, static_cast<unsigned>(ShMPtr->win_width[k]),
            static_cast<unsigned>(ShMPtr->win_height[k]), 0, 0);
  sync_if_asked();
}

// One request for a whole painting session: the reply is sent after the user leaves, so the
// program is blocked until then.
void d_paint_() {
  set_routine("d_paint");
  const int k = request_window();
  if (!window_ok(k)) return;
  map_window(k);
  PaintWindow p;
  p.k = k;
  p.gc = theGC[static_cast<std::size_t>(k)];
  open_paint_window(p);
  for (bool done = false; !done;) {
    while (!done && XPending(theDisplay) > 0) {
      XEvent event;
      XNextEvent(theDisplay, &event);
      // Tested before the general handler, which would end the whole program on this message.
      if (event.type == ClientMessage && event.xclient.window == p.window && event.xclient.message_type == WmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == WmDeleteWindow) {
        done = true;
      } else if (event.type == ButtonPress && event.xbutton.button == Button1 && event.xbutton.window == p.window) {
        done = paint_control(p, event.xbutton.x, event.xbutton.y);
      } else if (event.type == ButtonPress && event.xbutton.button == Button1 && event.xbutton.window == theWindow[static_cast<std::size_t>(k)]) {
        take_position(event.xbutton.x, event.xbutton.y, event.xbutton.state);
        d_paint_figure_(k, event.xbutton.x, event.xbutton.y);
      } else {
        // Everything else is treated as usual, so zoom and inversion work during the painting too.
        d_handle_event(event);
      }
    }
    // The wait is skipped after "Exit", so the window closes without delay.
    if (!done) wait_on_connection(100);
  }
  close_paint_window(p);
}

[[noreturn]] void d_check_events_() {
  for (;;) {
    if (getppid() != ParentPID) {
      trace("\n**ERROR: inter-process-communication failed in d_check_events()");
      d_exit_();
    }
    // Must not block: between requests the process has to serve the X events, such as a zoom or a
    // closed window.
    if (d_sem_lock_child(IPC_NOWAIT) != 0) {
      d_event_handler_();
      // A pause of 10 ms keeps the idle loop from using the processor, at the price of that much
      // delay before a request starts.
      timeval pause{0, 10000};
      select(0, nullptr, nullptr, nullptr, &pause);
      continue;
    }
    if (Debug != 0) {
      std::printf("Handle d_<routines>\n");
      std::printf("Child (PID=%d) is calling routine %s\n", static_cast<int>(getpid()), ShMPtr->request);
    }
    // The numbers are the positions in kRequests; a new request needs its name there and its case
    // here.
    switch (display_request_index(ShMPtr->request)) {
      case 0: d_resdisp_(); break;
      case 1: d_reldisp_(); break;
      case 2: d_clear_(); break;
      case 3: d_wwindow_(); break;
      case 4: d_rwindow_(); break;
      case 5: d_drawbox_(); break;
      case 6: d_drawarc_(); break;
      case 7: d_drawcirc_(); break;
      case 8: d_drawline_(); break;
      case 9: d_drawpoint_(); break;
      case 10: d_markpos_(); break;
      case 11: d_plotpoint_(); break;
      case 12: d_plotline_(); break;
      case 13: d_plotclear_(); break;
      case 14: d_flush_(); break;
      case 15: d_polygon_(); break;
      case 16: d_text_(); break;
      case 17: d_oncursor_(); break;
      case 18: d_offcursor_(); break;
      case 19: d_rcursor_(); break;
      case 20: d_wcursor_(); break;
      case 21: d_loadlut_(); break;
      case 22: d_paint_(); break;
      case -1:
        std::printf("\n**ERROR, Internal error in d_check_events (trying to call routine %s)\n", ShMPtr->request);
        d_exit_();
      default: break;
    }
    // Output and drawing are finished before the reply, so messages of both processes appear in
    // order and the program finds its figures on the screen.
    std::fflush(stdout);
    d_server_done_();
    // Has to be the last step: once released, the program may read the results and write its next
    // request into the block.
    d_sem_unlock_parent();
  }
}


}  // namespace

// ---- plain computations ---------------------------------------------------------------------

std::int64_t display_request_index(std::string_view request) {
  // Only a full match counts; the position found is what the dispatch switch works with.
  for (std::size_t i = 0; i < kRequests.size(); ++i)
    if (kRequests[i] == request) return static_cast<std::int64_t>(i);
  return -1;
}

// Shrinks a window to the screen and keeps its proportions. The side that exceeds the screen more
// gets the screen size, the other is divided by the same factor. A wish of 2000 x 1000 on a screen
// of 1000 x 800 gives factors 2 and 1.25, so the result is 1000 x 500.
void display_fit_window(std::int32_t& width, std::int32_t& height, std::int32_t screen_width,
                        std::int32_t screen_height) {
  width = std::max(width, 32);
  height = std::max(height, 32);
  if (width > screen_width || height > screen_height) {
    const float fx = static_cast<float>(width) / static_cast<float>(screen_width);
    const float fy = static_cast<float>(height) / static_cast<float>(screen_height);
    if (fx <= fy) {
      height = screen_height;
      // Adding one half before the cut rounds to the nearest pixel.
      width = static_cast<std::int32_t>(static_cast<float>(width) / fy + 0.5F);
    } else {
      width = screen_width;
      height = static_cast<std::int32_t>(static_cast<float>(height) / fx + 0.5F);
    }
  }
}

// The weights add up to 1, so equal channels return their own value; the added half rounds. Pure
// red of 255 gives 76.
std::int32_t display_grey_of_rgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return static_cast<std::int32_t>(0.114 * blue + 0.299 * red + 0.587 * green + 0.5);
}

std::string display_x_error_text(int code) {
  static const std::array<const char*, 18> kLines = {
      "ErrorCode=Success; everything's okay",
      "ErrorCode=BadRequest; bad request code",
      "ErrorCode=BadValue; int parameter out of range",
      "ErrorCode=BadWindow; parameter not a Window",
      "ErrorCode=BadPixmap; parameter not a Pixmap",
      "ErrorCode=BadAtom; parameter not an Atom",
      "ErrorCode=BadCursor; parameter not a Cursor",
      "ErrorCode=BadFont; parameter not a Font",
      "ErrorCode=BadMatch; parameter mismatch",
      "ErrorCode=BadDrawable; parameter not a Pixmap or Window",
      "ErrorCode=BadAccess; depending on context:\n"
      "             - key/button already grabbed\n"
      "             - attempt to free an illegal cmap entry\n"
      "             - attempt to store into a read-only color map entry\n"
      "             - attempt to modify the access control list from other than the local host",
      "ErrorCode=BadAlloc; insufficient resources",
      "ErrorCode=BadColor; no such colormap",
      "ErrorCode=BadGC; parameter not a GC",
      "ErrorCode=BadIDChoice; choice not in range or already used",
      "ErrorCode=BadName; font or color name doesn't exist",
      "ErrorCode=BadLength; Request length incorrect",
      "ErrorCode=BadImplementation; server is defective"};
  // Extension errors have codes beyond the table, so the range is checked before it is used.
  if (code < 0 || code >= static_cast<int>(kLines.size())) return "ErrorCode=Unknown; unknown error code detected";
  return kLines[static_cast<std::size_t>(code)];
}

// Looks at the lower 32 bits, which is where pixel masks lie. An empty mask gives -1.
int display_highbit(unsigned long mask) {
  for (int bit = 31; bit >= 0; --bit)
    if ((mask >> bit) & 1UL) return bit;
  return -1;
}

// A setting of 0 or below means the default, 24 cells under Motif and 8 otherwise; settings above
// 120 are cut to 120, which still leaves 128 greys.
std::int64_t display_reserved_colours(std::int64_t setting, bool motif) {
  const std::int64_t reserved = std::clamp<std::int64_t>(setting, 0, 120);
  if (reserved != 0) return reserved;
  return motif ? 24 : 8;
}

// Lists the table entries that get a cell of their own, leaving out the middle one of each group
// of step entries. With 16 cells and 4 reserved the step is 4: entries 2, 6, 10 and 14 are dropped
// and 12 remain.
std::vector<std::int64_t> display_ramp_levels(std::int64_t cells, std::int64_t reserved) {
  std::vector<std::int64_t> levels;
  if (cells < 1 || reserved < 1) return levels;
  // On 256 cells the 8 overlay colours need room besides the reserved cells, hence the added 8.
  const std::int64_t step = cells == 16 ? 16 / reserved : cells / (reserved + 8);
  for (std::int64_t i = 0; i < cells; ++i)
    if (step < 1 || i != step / 2 + (i / step) * step) levels.push_back(i);
  return levels;
}

// Spreads the rounding error of each pixel over its neighbours not yet visited, the
// Floyd-Steinberg method. The values are changed in place and are not yet black and white;
// display_pack makes that decision afterwards.
void display_ditherize(std::int64_t width, std::int64_t height, std::span<std::int16_t> values,
                       std::int64_t colours) {
  if (width < 1 || height < 1 || static_cast<std::int64_t>(values.size()) < width * height) return;
  const std::int64_t half = colours / 2;
  auto push = [&](std::int64_t index, double share) {
    const double sum = static_cast<double>(values[static_cast<std::size_t>(index)]) + share;
    // The fraction is cut towards zero and the sum limited to 16 bits, so accumulated errors
    // cannot wrap round.
    values[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(std::clamp(std::trunc(sum), -32768.0, 32767.0));
  };
  for (std::int64_t y = 0; y < height; ++y)
    for (std::int64_t x = 0; x < width; ++x) {
      const std::int64_t at = y * width + x;
      const std::int64_t v = values[static_cast<std::size_t>(at)];
      // The error is the distance from the shade chosen, 0 or colours - 1. With 256 colours a
      // value of 100 leaves 100, of which the right neighbour gets 43, and 200 leaves -55.
      const double error = static_cast<double>(v <= half ? v : v - (colours - 1));
      if (x + 1 < width) push(at + 1, error * 7.0 / 16.0);
      // Shares that would fall beyond the right, left or lower edge are dropped.
      if (y + 1 < height) {
        if (x > 0) push(at + width - 1, error * 3.0 / 16.0);
        push(at + width, error * 5.0 / 16.0);
        if (x + 1 < width) push(at + width + 1, error * 1.0 / 16.0);
      }
    }
}

// Turns values of 128 and more into set bits, the leftmost pixel in the lowest bit. Lines start on
// a byte: with a width of 10 a line takes 2 bytes, and pixel 9 is bit 1 of the second. Spans that
// are too small leave the output untouched.
void display_pack(std::int64_t width, std::int64_t height, std::span<const std::int16_t> values,
                  std::span<std::uint8_t> bytes) {
  const std::int64_t per_line = (width + 7) / 8;
  if (width < 1 || height < 1 || static_cast<std::int64_t>(values.size()) < width * height ||
      static_cast<std::int64_t>(bytes.size()) < per_line * height)
    return;
  std::fill_n(bytes.begin(), per_line * height, std::uint8_t{0});
  for (std::int64_t y = 0; y < height; ++y)
    for (std::int64_t x = 0; x < width; ++x)
      if (values[static_cast<std::size_t>(y * width + x)] >= 128)
        bytes[static_cast<std::size_t>(y * per_line + x / 8)] |= static_cast<std::uint8_t>(1U << (x % 8));
}

// The inverse of the grey table on 8 planes. With 8 reserved, cell 100 gives 92 and the reserved
// cell 3 gives 0. Overlay cells have no grey of their own: even ones count as the darkest, odd
// ones as the brightest, so 248 gives 0 and 249 gives 239.
std::int32_t display_grey_of_cell(std::int64_t cell, std::int64_t reserved) {
  if (cell >= 248 && cell <= 255) cell = cell % 2 == 0 ? reserved : 247;
  if (cell < reserved) cell = reserved;
  return static_cast<std::int32_t>(cell - reserved);
}

// Draws the outline of a square or, for style 2, a circle, with a small diagonal cross in the
// centre. The result has size lines, each filled up to whole bytes, the form XCreateBitmapFromData
// expects.
std::vector<std::uint8_t> display_cursor_bitmap(int style, int size) {
  const int s = std::clamp(size, 1, 64);
  // A size of 20 takes 24 bits, or 3 bytes, a row.
  const int row = (s + 7) / 8 * 8;  // bits a row
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(s) * static_cast<std::size_t>(s + 1), 0);
  auto flip = [&](int x, int y) {
    x = std::clamp(x, 0, s - 1);
    y = std::clamp(y, 0, s - 1);
    const int n = y * row + x;
    // Points are flipped, not set, so one that is hit twice disappears again; the figures below
    // have to allow for that.
    bits[static_cast<std::size_t>(n / 8)] ^= static_cast<std::uint8_t>(1U << (n % 8));
  };
  if (style == 2) {
    const float r = static_cast<float>(s / 2);
    // Walks a quarter of the circle from -45 to 45 degrees; the four calls in the loop place it at
    // the bottom, top, right and left.
    for (float t = -0.7071F; t < 0.7071F; t += 0.02357F) {
      const float d = t * r, h = std::sqrt(r * r - d * d);
      flip(static_cast<int>((r + d) - 0.5F), static_cast<int>((r + h) - 0.5F));
      flip(static_cast<int>(r + d + 0.5F), static_cast<int>((r - h) + 0.5F));
      flip(static_cast<int>((r + h) - 0.5F), static_cast<int>((r + d) - 0.5F));
      flip(static_cast<int>((r - h) + 0.5F), static_cast<int>((r + d) + 0.5F));
    }
  } else {
    for (int x = 0; x < s; ++x) flip(x, 0);
    // The sides start one row in and end one before the last, because the corners belong to the
    // horizontal lines and a second flip would erase them.
    for (int y = 1; y <= s - 2; ++y) {
      flip(0, y);
      flip(s - 1, y);
    }
    for (int x = 0; x < s; ++x) flip(x, s - 1);
  }
  // Two diagonals of 11 points. Both pass the centre at k = 0, so it is flipped twice and the
  // pixel under the hot spot keeps its state.
  for (int k = -5; k <= 5; ++k) {
    flip(s / 2 - k, s / 2 + k);
    flip(s / 2 + k, s / 2 + k);
  }
  bits.resize(static_cast<std::size_t>(s * row / 8));
  return bits;
}

// Splits a file name into its parts; a null pointer skips a part. "C:/data/run.1/img.dat" gives
// "C:", "/data/run.1/", "img" and ".dat". Separators stay with the directory and the dot with the
// extension, so the parts joined give the name again.
void split_path(std::string_view path, std::string* drive, std::string* directory, std::string* name,
                std::string* extension) {
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') start = 2;
  if (drive != nullptr) *drive = std::string(path.substr(0, start));
  // A further colon after the drive ends the path; what follows it is ignored.
  std::size_t end = path.find(':', start);
  if (end == std::string_view::npos) end = path.size();
  const std::string_view rest = path.substr(start, end - start);
  const std::size_t sep = rest.find_last_of("/\\");
  const std::size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  std::size_t dot = rest.rfind('.');
  // A dot in a directory name is no extension: "/a.b/c" has the name "c" and an empty extension.
  if (dot == std::string_view::npos || dot < name_start) dot = rest.size();
  if (directory != nullptr) *directory = std::string(rest.substr(0, name_start));
  if (name != nullptr) *name = std::string(rest.substr(name_start, dot - name_start));
  if (extension != nullptr) *extension = std::string(rest.substr(dot));
}

// ---- the program's side ---------------------------------------------------------------------

bool display_process_running() { return Initialize == 0; }

bool display_window_open(const std::int64_t& w) { return w >= 1 && w <= 10 && WindowOpen[w - 1]; }

// The count is kept by the display process in the block, so without a running process it is 0.
std::int64_t display_window_count() { return Initialize == 0 && ShMPtr != nullptr ? ShMPtr->window_count : 0; }

void display_ipc_ids(int& shm_id, int& sem_id, int& child_pid) {
  shm_id = ShMID;
  sem_id = SemID;
  child_pid = static_cast<int>(ChildPID);
}

void d_interrupt_handler_(int signal) {
  // Only calls that are safe in a signal handler: no output, no X.
  set_routine("d_interrupt_handler");
  // Removes the shared objects while there is still a chance, since the default action of the
  // signal would leave the semaphores behind in the system.
  if (SemID >= 0) semctl(SemID, 0, IPC_RMID);
  SemID = -1;
  if (ShMID >= 0) shmctl(ShMID, IPC_RMID, nullptr);
  struct sigaction previous {};
  previous.sa_handler = SIG_DFL;
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i)
    if (kHandledSignals[i] == signal && HandlersInstalled) previous = PreviousAction[i];
  // With the default action the process ends when this handler returns; a handler of the
  // program's own may let it go on, and then the mapping must stay until the display is dropped.
  if (previous.sa_handler == SIG_DFL && (previous.sa_flags & SA_SIGINFO) == 0 && ShMPtr != nullptr) shmdt(ShMPtr);
  // The earlier action is put back before the signal is raised again, so the second delivery
  // reaches the program's own handler or the default and not this one.
  sigaction(signal, &previous, nullptr);
  raise(signal);
}

std::string display_title_of_open_files() {
  std::string title;
  int open = 0;
  for (std::int64_t unit = kFirstImfileUnit; unit <= kLastImfileUnit; ++unit) {
    if (lun_descriptor(unit) == kUnitNotOpen) continue;
    ++open;
    std::string name;
    split_path(imfile_name(unit), nullptr, nullptr, &name, nullptr);
    // Overwritten for every open unit, so with two open files the one with the higher unit gives
    // the title. It is cut to 255 characters.
    title = name.substr(0, 255);
  }
  // With more than two files open none can be called the source of the picture. An empty title
  // makes d_wwindow_ leave the window name alone.
  return open > 2 ? std::string() : title;
}

void d1c_resdisp_(std::int64_t& width, std::int64_t& height, std::int64_t& maxblk, std::int64_t& colours,
                  std::int64_t& depth, const std::int64_t& /*xflags*/, const std::int64_t& w, const std::int64_t& x,
                  const std::int64_t& y, const std::int64_t& cursor_style, const std::int64_t& cursor_colour,
                  const std::int64_t& cursor_size, std::int64_t& ierr) {
  // Failure is assumed until the end, so the early returns below need not set the status.
  ierr = 1;
  if (w < 1 || w > 10) {
    std::printf("\n**ERROR: Display window number %lld outside 1 to 10\n", static_cast<long long>(w));
    return;
  }
  // Shared by both ways into a reservation: the first writes the block before the fork, later ones
  // before the signal. The window number has been checked, so w - 1 is a valid index.
  auto write_request = [&] {
    begin_request("d1c_resdisp", w);
    ShMPtr->win_width[w - 1] = static_cast<std::int32_t>(width);
    ShMPtr->win_height[w - 1] = static_cast<std::int32_t>(height);
    ShMPtr->win_x[w - 1] = static_cast<std::int32_t>(x);
    ShMPtr->win_y[w - 1] = static_cast<std::int32_t>(y);
    ShMPtr->cursor_style = static_cast<std::int32_t>(cursor_style);
    ShMPtr->cursor_colour = static_cast<std::int32_t>(cursor_colour);
    ShMPtr->cursor_size = static_cast<std::int32_t>(cursor_size);
  };
  // The first reservation creates everything; each failure on the way takes back what exists so
  // far, and a later reservation can try again.
  if (Initialize == 1) {
    Debug = d_getdim("DISPLAY::X11:DEBUG");
    if (!d_sem_init()) {
      std::printf("\n**ERROR: Failed to %s semaphore set\n", SemID < 0 ? "create" : "init");
      if (SemID >= 0) d_sem_remove();
      return;
    }
    SyncX = d_getdim("DISPLAY::X11:XSYNC");
    ShMID = shmget(IPC_PRIVATE, kDisplayBlockSize, IPC_CREAT | IPC_EXCL | 0600);
    if (ShMID < 0) {
      std::printf("\n**ERROR: Failed to create shared memory\n         %s\n", std::strerror(errno));
      d_sem_remove();
      return;
    }
    void* address = shmat(ShMID, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      std::printf("\n**ERROR: Failed to map shared memory\n");
      shmctl(ShMID, IPC_RMID, nullptr);
      ShMID = -1;
      d_sem_remove();
      return;
    }
    // Marked for removal while attached: the system keeps the block as long as a process has it
    // mapped and frees it when the last one ends, even after a crash. The display process inherits
    // the mapping through the fork.
    shmctl(ShMID, IPC_RMID, nullptr);
    ShMPtr = static_cast<DisplayBlock*>(address);
    ParentPID = static_cast<int>(getpid());
    ShMPtr->parent_pid = ParentPID;
    trace("InterProcessCommunication via shared memory");
    write_request();
    // The display process inherits the buffers of stdio; what is pending is written now, once.
    flush_all_units();
    const pid_t pid = fork();
    if (pid < 0) {
      std::printf("\n**ERROR: Cannot start child process\n");
      drop_display_process();
      return;
    }
    if (pid == 0) {
      ShMPtr->child_pid = static_cast<std::int32_t>(getpid());
      if (Debug != 0) std::printf("Child process (PID=%d) is calling d_check_events()\n", static_cast<int>(getpid()));
      // Does not return: the child stays in its request loop until it exits or is killed.
      d_check_events_();
    }
    ChildPID = pid;
    if (Debug != 0) std::printf("Child process (PID=%d) created\n", static_cast<int>(pid));
    // Done after the fork, so the display process does not carry this handler; there it would
    // remove the objects the program still needs.
    install_handlers();
    // The display process finds semaphore 0 at its first value and takes the reservation at once.
    if (!d_sem_lock_parent()) {
      std::printf("\n**ERROR: The display process ended unexpectedly\n");
      std::fflush(stdout);
      drop_display_process();
      return;
    }
    // Set only after the first reply, so a start that failed counts as not started.
    Initialize = 0;
  } else {
    write_request();
    if (!send_request()) return;
  }
  // The size is returned as granted by the display process, together with what it found out about
  // the screen.
  width = ShMPtr->res_width;
  height = ShMPtr->res_height;
  // Tells the caller how many values travel in one request; larger images are split by
  // d1c_wwindow_ and d1c_rwindow_.
  maxblk = kDisplayChunk;
  colours = ShMPtr->res_colours;
  depth = ShMPtr->res_depth;
  WindowOpen[w - 1] = true;
  ierr = 0;
}

void d1c_reldisp_(const std::int64_t& w, std::int64_t& ierr) {
  // With no display process there is nothing to release, and ierr keeps the caller's value.
  if (Initialize == 1) return;
  begin_request("d1c_reldisp", w);
  // The status argument doubles as the switch for the melting effect, so it has to be read before
  // it is set.
  ShMPtr->melt = static_cast<std::int32_t>(ierr);
  if (!send_request()) {
    ierr = 1;
    return;
  }
  ierr = 0;
  if (w >= 1 && w <= 10) {
    WindowOpen[w - 1] = false;
  } else {
    WindowOpen.fill(false);
  }
  // The display process has counted its windows after the release. When none is left it is ended,
  // the objects are removed and the signal handling goes back to the program.
  if (ShMPtr->window_count < 1) {
    if (Debug != 0) std::printf("Killing child process (by PID=%d)\n", ShMPtr->child_pid);
    trace("Releasing shared memory");
    trace("Removing semaphores");
    drop_display_process();
  }
}

namespace {
// Guards the window requests: the number has to be in range before it is used as an index, and the
// window must be reserved. On success the name and window are in the block, but nothing has been
// sent yet. The routines in the display process rely on this check, as d_clear_ shows.
bool simple_request(std::string_view name, const std::int64_t& w, std::int64_t& ierr) {
  if (Initialize == 1 || w < 1 || w > 10 || !WindowOpen[static_cast<std::size_t>(w - 1)]) {
    std::printf("\n**ERROR: Display window %lld is not reserved\n", static_cast<long long>(w));
    ierr = 1;
    return false;
  }
  begin_request(name, w);
  return true;
}
}  // namespace

void d1c_clear_(const std::int64_t& w, std::int64_t& ierr) {
  if (!simple_request("d1c_clear", w, ierr)) return;
  ierr = send_request() ? 0 : 1;
}

void d1c_wwindow_(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                  const std::int64_t& pixels, std::span<const std::int16_t> values, const std::int64_t& w,
                  std::int64_t& ierr) {
  const std::int64_t total = lines * pixels;
  // Refuses negative sizes and short buffers before the block is touched, because the copies below
  // work without further checks.
  if (lines < 0 || pixels < 0 || static_cast<std::int64_t>(values.size()) < total) {
    std::printf("\n**ERROR: Image of %lld x %lld values does not fit its buffer\n", static_cast<long long>(lines),
                static_cast<long long>(pixels));
    ierr = 1;
    return;
  }
  if (!simple_request("d1c_wwindow", w, ierr)) return;
  set_str(ShMPtr->title, sizeof ShMPtr->title, display_title_of_open_files());
  ShMPtr->pos_a = static_cast<std::int32_t>(line);
  ShMPtr->pos_b = static_cast<std::int32_t>(pixel);
  ShMPtr->size_a = static_cast<std::int32_t>(lines);
  ShMPtr->size_b = static_cast<std::int32_t>(pixels);
  // The name, position and size stay in the block between the pieces, so just the pixels are
  // renewed. A total of 0 sends nothing and ends with status 0.
  for (std::int64_t done = 0; done < total; done += kDisplayChunk) {
    const std::int64_t n = std::min(kDisplayChunk, total - done);
    std::copy_n(values.begin() + done, n, ShMPtr->pixels);
    if (!send_request()) {
      ierr = 1;
      return;
    }
  }
  ierr = 0;
}

void d1c_rwindow_(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                  const std::int64_t& pixels, std::span<std::int16_t> values, const std::int64_t& w,
                  std::int64_t& ierr) {
  const std::int64_t total = lines * pixels;
  if (lines < 0 || pixels < 0 || static_cast<std::int64_t>(values.size()) < total) {
    std::printf("\n**ERROR: Image of %lld x %lld values does not fit its buffer\n", static_cast<long long>(lines),
                static_cast<long long>(pixels));
    ierr = 1;
    return;
  }
  if (!simple_request("d1c_rwindow", w, ierr)) return;
  for (std::int64_t done = 0; done < total; done += kDisplayChunk) {
    // The request is written again in full for each piece; the display process keeps its own count
    // of what it has handed out.
    begin_request("d1c_rwindow", w);
    ShMPtr->pos_a = static_cast<std::int32_t>(line);
    ShMPtr->pos_b = static_cast<std::int32_t>(pixel);
    ShMPtr->size_a = static_cast<std::int32_t>(lines);
    ShMPtr->size_b = static_cast<std::int32_t>(pixels);
    if (!send_request()) {
      ierr = 1;
      return;
    }
    // Must equal the piece size worked out in d_rwindow_, and the copy has to wait for the reply.
    const std::int64_t n = std::min(kDisplayChunk, total - done);
    std::copy_n(ShMPtr->pixels, n, values.begin() + done);
  }
  ierr = 0;
}

namespace {

// Sends the request written by `fill` for window w; false (and ierr 1) when it could not be sent.
bool one_request(std::string_view name, const std::int64_t& w, std::int64_t& ierr,
                 const std::function<void(DisplayBlock&)>& fill) {
  if (!simple_request(name, w, ierr)) return false;
  // The arguments go in after the window check, which also ensures that the block is mapped, and
  // before the request is sent.
  fill(*ShMPtr);
  if (!send_request()) {
    ierr = 1;
    return false;
  }
  ierr = 0;
  return true;
}

// Limits a value to 32 bits instead of letting it wrap, so a far-off coordinate stays on its side.
std::int32_t i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Cuts towards zero and then limits: 3.9 gives 3, -3.9 gives -3 and 40000 gives 32767.
std::int16_t i16(double v) {
  return static_cast<std::int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

}  // namespace

void d1c_drawbox_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& width, const std::int64_t& height,
                  const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr) {
  one_request("d1c_drawbox", w, ierr, [&](DisplayBlock& b) {
    b.pos_a = i32(x);
    b.pos_b = i32(y);
    b.size_a = i32(width);
    b.size_b = i32(height);
    b.colour = i32(code);
  });
}

void d1c_drawarc_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& diameter, const std::int64_t& start,
                  const std::int64_t& end, const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr) {
  one_request("d1c_drawarc", w, ierr, [&](DisplayBlock& b) {
    b.pos_a = i32(x);
    b.pos_b = i32(y);
    b.diameter = i32(diameter);
    b.angle_start = i32(start);
    b.angle_end = i32(end);
    b.colour = i32(code);
  });
}

void d1c_drawcirc_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& diameter, const std::int64_t& code,
                   const std::int64_t& w, std::int64_t& ierr) {
  one_request("d1c_drawcirc", w, ierr, [&](DisplayBlock& b) {
    b.pos_a = i32(x);
    b.pos_b = i32(y);
    b.diameter = i32(diameter);
    b.colour = i32(code);
  });
}

namespace {
// Shared by the display and the plot line, which differ in the name alone; the name decides
// whether the display process prepares a plot window first.
void line_request(std::string_view name, const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2,
                  const std::int64_t& y2, const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr) {
  one_request(name, w, ierr, [&](DisplayBlock& b) {
    b.pos_a = i32(x1);
    b.pos_b = i32(y1);
    b.end_a = i32(x2);
    b.end_b = i32(y2);
    b.colour = i32(code);
  });
}

// Used for requests made of one position and a colour. Here x goes into pos_a, unlike in the image
// transfers.
void point_request(std::string_view name, const std::int64_t& x, const std::int64_t& y, const std::int64_t& code,
                   const std::int64_t& w, std::int64_t& ierr) {
  one_request(name, w, ierr, [&](DisplayBlock& b) {
    b.pos_a = i32(x);
    b.pos_b = i32(y);
    b.colour = i32(code);
  });
}
}  // namespace

void d1c_drawline_(const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2, const std::int64_t& y2,
                   const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr) {
  line_request("d1c_drawline", x1, y1, x2, y2, code, w, ierr);
}

void d1c_drawpoint_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
                    std::int64_t& ierr) {
  point_request("d1c_drawpoint", x, y, code, w, ierr);
}

void d1c_markpos_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
                  std::int64_t& ierr) {
  point_request("d1c_markpos", x, y, code, w, ierr);
}

void d1c_plotpoint_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
                    std::int64_t& ierr) {
  point_request("d1c_plotpoint", x, y, code, w, ierr);
}

void d1c_plotline_(const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2, const std::int64_t& y2,
                   const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr) {
  line_request("d1c_plotline", x1, y1, x2, y2, code, w, ierr);
}

void d1c_plotclear_(const std::int64_t& w, std::int64_t& ierr) {
  // Nothing to fill in: the window number written by simple_request is the whole argument.
  one_request("d1c_plotclear", w, ierr, [](DisplayBlock&) {});
}

void d1c_flush_(const std::int64_t& w, std::int64_t& ierr) {
  one_request("d1c_flush", w, ierr, [](DisplayBlock&) {});
}

void d1c_polygon_(std::span<const double> first, std::span<const double> second, const std::int64_t& n,
                  const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr) {
  if (n < 0 || static_cast<std::int64_t>(first.size()) < n || static_cast<std::int64_t>(second.size()) < n) {
    std::printf("\n**ERROR: Polygon of %lld points does not fit its arrays\n", static_cast<long long>(n));
    ierr = 1;
    return;
  }
  if (!simple_request("d1c_polygon", w, ierr)) return;
  // Written once, since it stays in the block while the pieces follow one another.
  ShMPtr->colour = i32(code);
  // Long polygons go in pieces of at most kDisplayPolyChunk points. No points means no request and
  // status 0.
  for (std::int64_t done = 0; done < n; done += kDisplayPolyChunk) {
    const std::int64_t count = std::min(kDisplayPolyChunk, n - done);
    begin_request("d1c_polygon", w);
    ShMPtr->point_count = static_cast<std::int32_t>(count);
    for (std::int64_t j = 0; j < count; ++j) {
      ShMPtr->points[2 * j] = static_cast<std::int16_t>(i16(second[static_cast<std::size_t>(done + j)]) - 1);
      ShMPtr->points[2 * j + 1] = static_cast<std::int16_t>(i16(first[static_cast<std::size_t>(done + j)]) - 1);
    }
    if (!send_request()) {
      ierr = 1;
      return;
    }
  }
  ierr = 0;
}

void d1c_text_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
               std::string_view /*text*/, std::int64_t& ierr) {
  point_request("d1c_text", x, y, code, w, ierr);
}

void d1c_oncursor_(const std::int64_t& w, std::int64_t& ierr) {
  one_request("d1c_oncursor", w, ierr, [](DisplayBlock&) {});
}

void d1c_offcursor_(const std::int64_t& w, std::int64_t& ierr) {
  one_request("d1c_offcursor", w, ierr, [](DisplayBlock&) {});
}

void d1c_rcursor_(std::int64_t& x, std::int64_t& y, const std::int64_t& mode, std::int64_t& radius,
                  const std::int64_t& w, std::int64_t& ierr) {
  // Returns when the user has chosen a point, however long that takes. On failure the block may be
  // gone, so the results are left as they were.
  if (!one_request("d1c_rcursor", w, ierr, [&](DisplayBlock& b) {
        b.read_mode = i32(mode);
        b.cursor_a = i32(x);
        b.cursor_b = i32(y);
      }))
    return;
  x = ShMPtr->cursor_a;
  y = ShMPtr->cursor_b;
  // The field carries the radius in this request, although figures use it for a diameter.
  radius = ShMPtr->diameter;
}

void d1c_wcursor_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& w, std::int64_t& ierr) {
  one_request("d1c_wcursor", w, ierr, [&](DisplayBlock& b) {
    b.cursor_a = i32(x);
    b.cursor_b = i32(y);
  });
}

void d1c_loadlut_(std::span<const std::int16_t> red, std::span<const std::int16_t> green,
                  std::span<const std::int16_t> blue, const std::int64_t& w, std::int64_t& ierr) {
  // The copies below take 256 entries of each colour, so shorter tables are refused first.
  if (red.size() < 256 || green.size() < 256 || blue.size() < 256) {
    std::printf("\n**ERROR: A colour table needs 256 entries of each colour\n");
    ierr = 1;
    return;
  }
  if (!one_request("d1c_loadlut", w, ierr, [&](DisplayBlock& b) {
        std::copy_n(red.begin(), 256, b.lut_red);
        std::copy_n(green.begin(), 256, b.lut_green);
        std::copy_n(blue.begin(), 256, b.lut_blue);
        b.status = 0;
      }))
    return;
  // A delivered request can still have failed: the display process sets this status when the
  // screen depth has no colour table support.
  ierr = ShMPtr->status != 0 ? 1 : 0;
}

void d1c_paint_(const std::int64_t& w, std::int64_t& ierr) {
  // The reply comes when the user leaves the paint window, so the program waits here for the whole
  // session.
  one_request("d1c_paint", w, ierr, [](DisplayBlock&) {});
}

}  // namespace kx
