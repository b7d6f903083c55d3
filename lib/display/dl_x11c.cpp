// The X11 display device's two processes and the block they share.
#include "display/dl_x11c.h"

#include "base/settings_lib.h"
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
#include <ctime>
#include <vector>

namespace kx {

namespace {

constexpr std::array<std::string_view, 23> kRequests = {
    "d1c_resdisp",   "d1c_reldisp",   "d1c_clear",     "d1c_wwindow",   "d1c_rwindow",  "d1c_drawbox",
    "d1c_drawarc",   "d1c_drawcirc",  "d1c_drawline",  "d1c_drawpoint", "d1c_markpos",  "d1c_plotpoint",
    "d1c_plotline",  "d1c_plotclear", "d1c_flush",     "d1c_polygon",   "d1c_text",     "d1c_oncursor",
    "d1c_offcursor", "d1c_rcursor",   "d1c_wcursor",   "d1c_loadlut",   "d1c_paint"};

// ---- state of both processes (the display process inherits it at the fork) --------------------
int Initialize = 1;
std::int64_t Debug = 0;
std::int64_t SyncX = 0;
int ShMID = -1;
DisplayBlock* ShMPtr = nullptr;
int ParentPID = 0;
int SemID = -1;
pid_t ChildPID = 0;  // the parent's own record of its display process
// The parent's view of the windows it holds reserved.
std::array<bool, 10> WindowOpen{};
// The program's own actions for the signals the display handles while it runs, given back at
// the last release.
constexpr std::array<int, 3> kHandledSignals = {SIGINT, SIGSEGV, SIGTERM};
std::array<struct sigaction, 3> PreviousAction{};
bool HandlersInstalled = false;
int Request = 0;
int theXPos = 0, theYPos = 0;
std::string Title;

// ---- state of the display process ----------------------------------------------------------
Display* theDisplay = nullptr;
int theScreen = 0;
int theDepth = 0;
Visual* theVisual = nullptr;
int theBitmapPad = 32;
std::array<Window, 10> theWindow{};
std::array<Pixmap, 10> thePixmap{};
std::array<GC, 10> theGC{};
std::array<int, 10> theMappingFlag{};
Atom WmProtocols = None, WmDeleteWindow = None;
std::vector<std::int16_t> Indisp;
std::int64_t IndispCount = 0;
int NumberOfColors = 256;
int ReservedColors = 0;
std::array<unsigned long, 256> theColors{};

void set_str(char* field, std::size_t size, std::string_view text) {
  const std::size_t n = std::min(size - 1, text.size());
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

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
  sembuf op{index, delta, flag};
  return semop(SemID, &op, 1) == 0;
}

bool d_sem_init() {
  SemID = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
  if (SemID < 0) return false;
  if (Debug != 0) std::printf("Semaphore (semid=%d) created\n", SemID);
  unsigned short values[2] = {1, 0};
  if (semctl(SemID, 0, SETALL, values) < 0) return false;
  trace("Semaphore initialized");
  return true;
}

int d_sem_lock_child(short flag) {
  if (!sem_op(0, -1, flag)) return 1;
  if (Debug != 0) std::printf("Semaphore 1 (child) locked (by PID=%d)\n", static_cast<int>(getpid()));
  return 0;
}

void d_sem_unlock_child() {
  sem_op(0, 1, 0);
  if (Debug != 0) std::printf("Semaphore 1 (child) unlocked (by PID=%d)\n", static_cast<int>(getpid()));
}

void d_sem_unlock_parent() {
  sem_op(1, 1, 0);
  if (Debug != 0) std::printf("Semaphore 2 (parent) unlocked (by PID=%d)\n", static_cast<int>(getpid()));
}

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
  return false;
}

// Waits in steps of 10 ms, at most `limit_ms`, for process pid to end.
bool wait_child_gone(pid_t pid, int limit_ms) {
  for (int waited = 0;; waited += 10) {
    if (child_gone(pid)) return true;
    if (waited >= limit_ms) return false;
    timespec step{0, 10000000};
    nanosleep(&step, nullptr);
  }
}

// A signal the program ignores (a job started in the background ignores SIGINT) stays ignored.
void install_handlers() {
  if (HandlersInstalled) return;
  struct sigaction action {};
  action.sa_handler = d_interrupt_handler_;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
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
  if (ChildPID > 0) {
    kill(ChildPID, SIGKILL);
    wait_child_gone(ChildPID, 5000);
  }
  ChildPID = 0;
  if (ShMPtr != nullptr) shmdt(ShMPtr);
  if (ShMID >= 0) shmctl(ShMID, IPC_RMID, nullptr);
  ShMPtr = nullptr;
  ShMID = -1;
  d_sem_remove();
  WindowOpen.fill(false);
  Initialize = 1;
  restore_handlers();
}

// Waits in timed steps for the reply of the display process. Returns false when the display
// process ended before replying (it then has released nothing, so the parent cleans up).
bool d_sem_lock_parent() {
  for (;;) {
    sembuf op{1, -1, 0};
    timespec limit{0, 100000000};
    if (semtimedop(SemID, &op, 1, &limit) == 0) {
      if (Debug != 0) std::printf("Semaphore 2 (parent) locked (by PID=%d)\n", static_cast<int>(getpid()));
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (ChildPID > 0 && child_gone(ChildPID)) {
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
  d_sem_unlock_child();
  if (d_sem_lock_parent()) return true;
  std::printf("\n**ERROR: The display process ended unexpectedly\n");
  std::fflush(stdout);
  drop_display_process();
  return false;
}

void begin_request(std::string_view name, const std::int64_t& w) {
  set_str(ShMPtr->request, sizeof ShMPtr->request, name);
  ShMPtr->window = w - 1;
}

// ---- the display process -----------------------------------------------------------------

// Ends the display process without touching the program (used when the display cannot be
// opened or a request cannot be carried out; the program sees its display process gone, and the
// request fails with status 1).
[[noreturn]] void d_child_fail() {
  std::fflush(stdout);
  _exit(1);
}

// Ends the display process and the program: the window was closed by the window manager, the
// parent is gone, a request is outside the table or a fatal X error came under DEBUG. The
// program gets SIGTERM (never SIGKILL), so that its handler removes the shared objects and its
// output is not lost.
[[noreturn]] void d_exit_() {
  d_sem_remove();
  if (getppid() == ParentPID) {
    if (Debug != 0) std::printf("Sending SIGTERM to parent process (PID=%d)\n", ParentPID);
    std::fflush(stdout);
    kill(ParentPID, SIGTERM);
  }
  if (Debug != 0) std::printf("Child process (PID=%d) exiting\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  _exit(1);
}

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
  _exit(1);
}

int SyncFunction(Display* /*display*/) {
  ++Request;
  std::printf("SyncFunction called (PID=%d, LOC=%s, Request=%d)\n", static_cast<int>(getpid()),
              ShMPtr != nullptr ? ShMPtr->routine : "", Request);
  return 0;
}

void sync_if_asked() {
  if (SyncX != 0) XSync(theDisplay, False);
}


int lowbit(unsigned long mask) {
  for (int i = 0; i < 64; ++i)
    if ((mask >> i) & 1UL) return i;
  return 0;
}

// An 8-bit intensity placed into the channel of a true-colour mask.
unsigned long compose(unsigned long mask, unsigned value8) {
  const int bits = display_highbit(mask) - lowbit(mask) + 1;
  const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value8) << (bits - 8) : value8 >> (8 - bits);
  return (v << lowbit(mask)) & mask;
}

// A channel of a pixel moved so that its highest bit lands on bit 7.
int channel(unsigned long pixel, unsigned long mask) {
  const unsigned long v = pixel & mask;
  const int shift = display_highbit(mask) - 7;
  return static_cast<int>(shift >= 0 ? v >> shift : v << -shift) & 0xff;
}

// The grey ramp of a screen of 16 or more planes.
void d_create_colors_() {
  NumberOfColors = 256;
  ReservedColors = 0;
  for (unsigned i = 0; i < 256; ++i)
    theColors[i] = compose(theVisual->red_mask, i) | compose(theVisual->green_mask, i) |
                   compose(theVisual->blue_mask, i);
}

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
  XFree(name);
  return result;
}

void open_display() {
  ShMPtr->window_count = 0;
  trace("Initializing theDisplay");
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
  theBitmapPad = theDepth <= 8 ? 8 : (theDepth == 16 ? 16 : 32);
  theVisual = DefaultVisual(theDisplay, theScreen);
  WmProtocols = XInternAtom(theDisplay, "WM_PROTOCOLS", False);
  WmDeleteWindow = XInternAtom(theDisplay, "WM_DELETE_WINDOW", False);
  if (theDepth < 16) {
    // The colour cells of screens below 16 planes are not handled by this device.
    std::printf("\n**ERROR: %d-plane device not supported\n", theDepth);
    d_child_fail();
  }
}

void d_resdisp_() {
  const auto k = static_cast<int>(ShMPtr->window);
  const bool opening = theDisplay == nullptr;
  if (opening) open_display();
  set_routine("d_resdisp");
  theMappingFlag[k] = 0;
  if (theWindow[k] != 0) {
    // A window reserved again while it is open is made anew on the same connection; it is
    // still one window.
    XDestroyWindow(theDisplay, theWindow[k]);
    XFreePixmap(theDisplay, thePixmap[k]);
    XFreeGC(theDisplay, theGC[k]);
    theWindow[k] = 0;
  } else {
    ShMPtr->window_count += 1;
  }
  std::int32_t width = ShMPtr->win_width[k], height = ShMPtr->win_height[k];
  const int sw = DisplayWidth(theDisplay, theScreen), sh = DisplayHeight(theDisplay, theScreen);
  display_fit_window(width, height, sw, sh);
  ShMPtr->win_width[k] = width;
  ShMPtr->win_height[k] = height;
  const int x = std::clamp(ShMPtr->win_x[k], 0, sw), y = std::clamp(ShMPtr->win_y[k], 0, sh);
  ShMPtr->win_x[k] = x;
  ShMPtr->win_y[k] = y;
  const Window root = RootWindow(theDisplay, theScreen);
  if (Debug != 0) std::printf("Calling XCreatePixmap() for WinID %d (Width:%d,Height:%d)\n", k, width, height);
  thePixmap[k] = XCreatePixmap(theDisplay, root, width, height, theDepth);
  if (Debug != 0) std::printf("Completion of XCreatePixmap() for WinID %d\n", k);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = thePixmap[k];
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                          ButtonMotionMask | ExposureMask | VisibilityChangeMask | StructureNotifyMask |
                          FocusChangeMask | ColormapChangeMask;
  theWindow[k] = XCreateWindow(theDisplay, root, x, y, width, height, 0, theDepth, InputOutput, theVisual,
                               CWBackPixmap | CWEventMask, &attributes);
  std::string name = "KORVEX display";
  if (d_getdim("DISPLAY::X11:NAME") == 1) name += " * " + d_parent_name_();
  ShMPtr->name_length = static_cast<std::int32_t>(name.size());
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  hints.width = hints.min_width = hints.max_width = width;
  hints.height = hints.min_height = hints.max_height = height;
  XSetStandardProperties(theDisplay, theWindow[k], name.c_str(), "DISPLAY", None, nullptr, 0, &hints);
  XSetWMProtocols(theDisplay, theWindow[k], &WmDeleteWindow, 1);
  XWMHints wm{};
  wm.flags = InputHint;
  wm.input = False;
  XSetWMHints(theDisplay, theWindow[k], &wm);
  theGC[k] = XCreateGC(theDisplay, theWindow[k], 0, nullptr);
  if (k == 0 || opening) d_create_colors_();
  XSetForeground(theDisplay, theGC[k], BlackPixel(theDisplay, theScreen));
  XFillRectangle(theDisplay, thePixmap[k], theGC[k], 0, 0, width, height);
  ShMPtr->res_width = width;
  ShMPtr->res_height = height;
  ShMPtr->res_colours = NumberOfColors;
  ShMPtr->res_depth = theDepth;
  sync_if_asked();
}

// The release effect: random strips of the window copied a little downwards, so that the
// picture seems to melt.
void d_melt_down(int k) {
  srandom(4711);
  const long w = ShMPtr->win_width[k], h = ShMPtr->win_height[k];
  for (long i = 2; i < h / 5; ++i) {
    for (long n = 0; n < w / 40; ++n) {
      const long r1 = random(), r2 = random(), r3 = random(), r4 = random(), r5 = random();
      const long shift = r1 % 5 - 2;
      const long drop = r2 % 4 + 1;
      if (w / 2 <= 0 || h - i - drop <= 0) continue;
      const long strip_w = r3 % (w / 2);
      const long strip_h = r4 % (h - i - drop);
      const long room = w - strip_w - std::labs(shift);
      if (room <= 0) continue;
      long x = r5 % room;
      if (shift < 0) x += std::labs(shift);
      XCopyArea(theDisplay, theWindow[k], theWindow[k], theGC[k], static_cast<int>(x), static_cast<int>(i),
                static_cast<unsigned>(strip_w), static_cast<unsigned>(strip_h), static_cast<int>(x + shift),
                static_cast<int>(i + drop));
      sync_if_asked();
    }
  }
  XSync(theDisplay, False);
}

void d_reldisp_() {
  set_routine("d_reldisp");
  if (ShMPtr->melt != 0 && ShMPtr->window >= 0 && ShMPtr->window < 10 && theWindow[ShMPtr->window] != 0) {
    d_melt_down(static_cast<int>(ShMPtr->window));
    sleep(3);
  }
  if (ShMPtr->window < 0) ShMPtr->window_count = 0;
  ShMPtr->window_count -= 1;
  if (Debug != 0) std::printf("Number of open windows is %d\n", ShMPtr->window_count);
  const auto k = ShMPtr->window;
  if (ShMPtr->window_count > 0 && k >= 0 && k < 10) {
    if (Debug != 0) std::printf("Closing window %d\n", static_cast<int>(k));
    XDestroyWindow(theDisplay, theWindow[k]);
    theWindow[k] = 0;
    sync_if_asked();
  } else {
    trace("Closing theDisplay");
    XCloseDisplay(theDisplay);
    theDisplay = nullptr;
    theWindow.fill(0);
    thePixmap.fill(0);
    theGC.fill(nullptr);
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
  if (theMappingFlag[k] == 0) return;
  XSetForeground(theDisplay, theGC[k], BlackPixel(theDisplay, theScreen));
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

void d_wwindow_() {
  set_routine("d_wwindow");
  const auto k = static_cast<int>(ShMPtr->window);
  const std::int64_t lines = ShMPtr->size_a, per_line = ShMPtr->size_b;
  const std::int64_t total = lines * per_line;
  if (total <= 0) return;
  if (IndispCount == 0) size_indisp(total);
  const std::int64_t n = std::min(kDisplayChunk, total - IndispCount);
  std::copy_n(ShMPtr->pixels, n, Indisp.begin() + IndispCount);
  IndispCount += n;
  if (IndispCount < total) return;
  map_window(k);
  if (d_getdim("DISPLAY::X11:NAME") == 1 && ShMPtr->title[0] != '\0') {
    char* old = nullptr;
    std::string base;
    if (XFetchName(theDisplay, theWindow[k], &old) != 0 && old != nullptr) {
      base.assign(old, std::min<std::size_t>(std::strlen(old), ShMPtr->name_length));
      XFree(old);
    }
    const std::string name = base + " * " + ShMPtr->title;
    XStoreName(theDisplay, theWindow[k], name.c_str());
  }
  if (theDepth != 24 && theDepth != 32) {
    std::printf("\n**ERROR: %d-plane device not supported\n", theDepth);
    d_child_fail();
  }
  trace("Allocating ImageData");
  char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(total) * 4));
  if (data == nullptr) {
    std::printf("\n**ERROR: Unable to malloc ImageData\n");
    d_child_fail();
  }
  trace("XCreateImage");
  XImage* image = XCreateImage(theDisplay, theVisual, theDepth, ZPixmap, 0, data, static_cast<unsigned>(per_line),
                               static_cast<unsigned>(lines), theBitmapPad, 0);
  if (Debug != 0) std::printf("Switching to %d-bit device\n", theDepth);
  for (std::int64_t i = 0; i < lines; ++i)
    for (std::int64_t j = 0; j < per_line; ++j) {
      const int v = std::clamp<int>(Indisp[i * per_line + j], 0, NumberOfColors - 1);
      XPutPixel(image, static_cast<int>(j), static_cast<int>(i), theColors[ReservedColors + v]);
    }
  Indisp.clear();
  Indisp.shrink_to_fit();
  IndispCount = 0;
  trace("Combines image in memory with image on the drawable");
  const int x = ShMPtr->pos_b - 1, y = ShMPtr->pos_a - 1;
  XPutImage(theDisplay, thePixmap[k], theGC[k], image, 0, 0, x, y, per_line, lines);
  XPutImage(theDisplay, theWindow[k], theGC[k], image, 0, 0, x, y, per_line, lines);
  XDestroyImage(image);
  sync_if_asked();
}

void d_rwindow_() {
  set_routine("d_rwindow");
  const auto k = static_cast<int>(ShMPtr->window);
  const std::int64_t lines = ShMPtr->size_a, per_line = ShMPtr->size_b;
  const std::int64_t total = lines * per_line;
  if (total <= 0) return;
  if (IndispCount == 0) {
    size_indisp(total);
    XImage* image = XGetImage(theDisplay, thePixmap[k], ShMPtr->pos_b - 1, ShMPtr->pos_a - 1,
                              static_cast<unsigned>(per_line), static_cast<unsigned>(lines), AllPlanes, ZPixmap);
    if (image != nullptr) {
      for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < per_line; ++j) {
          const unsigned long p = XGetPixel(image, static_cast<int>(j), static_cast<int>(i));
          Indisp[i * per_line + j] = static_cast<std::int16_t>(
              display_grey_of_rgb(channel(p, theVisual->red_mask), channel(p, theVisual->green_mask),
                                  channel(p, theVisual->blue_mask)));
        }
      XDestroyImage(image);
    }
    sync_if_asked();
  }
  const std::int64_t n = std::min(kDisplayChunk, total - IndispCount);
  std::copy_n(Indisp.begin() + IndispCount, n, ShMPtr->pixels);
  IndispCount += n;
  if (IndispCount >= total) {
    Indisp.clear();
    Indisp.shrink_to_fit();
    IndispCount = 0;
  }
}

void take_position(int x, int y, unsigned state) {
  theXPos = x;
  theYPos = y;
  if (state == ControlMask) {
    theYPos = -theYPos;
    trace("Control pressed");
  } else if (state == (ShiftMask | ControlMask)) {
    theXPos = -theXPos;
    trace("Shift+Control pressed");
  }
}

void d_event_handler_() {
  if (theDisplay == nullptr) return;
  while (XPending(theDisplay) > 0) {
    XEvent event;
    XNextEvent(theDisplay, &event);
    if (event.type == ClientMessage && event.xclient.message_type == WmProtocols &&
        static_cast<Atom>(event.xclient.data.l[0]) == WmDeleteWindow) {
      std::printf("\nWM_DELETE_WINDOW event received... Exit forced\n");
      d_exit_();
    }
    if (event.type == ButtonPress) take_position(event.xbutton.x, event.xbutton.y, event.xbutton.state);
    if (Debug != 0)
      std::printf("Event.type = %d; Events queued = %d; Events pending = %d\n", event.type,
                  XEventsQueued(theDisplay, QueuedAlready), XPending(theDisplay));
  }
  if (Debug != 0) XSynchronize(theDisplay, False);
}

// A request whose drawing this device does not carry out.
void d_not_available() {
  std::printf("\n**ERROR: %s is not available on this display\n", ShMPtr->request);
}

[[noreturn]] void d_check_events_() {
  for (;;) {
    if (getppid() != ParentPID) {
      trace("\n**ERROR: inter-process-communication failed in d_check_events()");
      d_exit_();
    }
    if (d_sem_lock_child(IPC_NOWAIT) != 0) {
      d_event_handler_();
      timeval pause{0, 10000};
      select(0, nullptr, nullptr, nullptr, &pause);
      continue;
    }
    if (Debug != 0) {
      std::printf("Handle d_<routines>\n");
      std::printf("Child (PID=%d) is calling routine %s\n", static_cast<int>(getpid()), ShMPtr->request);
    }
    switch (display_request_index(ShMPtr->request)) {
      case 0: d_resdisp_(); break;
      case 1: d_reldisp_(); break;
      case 2: d_clear_(); break;
      case 3: d_wwindow_(); break;
      case 4: d_rwindow_(); break;
      case -1:
        std::printf("\n**ERROR, Internal error in d_check_events (trying to call routine %s)\n", ShMPtr->request);
        d_exit_();
      default: d_not_available(); break;
    }
    std::fflush(stdout);
    d_sem_unlock_parent();
  }
}


}  // namespace

// ---- plain computations ---------------------------------------------------------------------

std::int64_t display_request_index(std::string_view request) {
  for (std::size_t i = 0; i < kRequests.size(); ++i)
    if (kRequests[i] == request) return static_cast<std::int64_t>(i);
  return -1;
}

void display_fit_window(std::int32_t& width, std::int32_t& height, std::int32_t screen_width,
                        std::int32_t screen_height) {
  width = std::max(width, 32);
  height = std::max(height, 32);
  if (width > screen_width || height > screen_height) {
    const float fx = static_cast<float>(width) / static_cast<float>(screen_width);
    const float fy = static_cast<float>(height) / static_cast<float>(screen_height);
    if (fx <= fy) {
      height = screen_height;
      width = static_cast<std::int32_t>(static_cast<float>(width) / fy + 0.5F);
    } else {
      width = screen_width;
      height = static_cast<std::int32_t>(static_cast<float>(height) / fx + 0.5F);
    }
  }
}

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
  if (code < 0 || code >= static_cast<int>(kLines.size())) return "ErrorCode=Unknown; unknown error code detected";
  return kLines[static_cast<std::size_t>(code)];
}

int display_highbit(unsigned long mask) {
  for (int bit = 31; bit >= 0; --bit)
    if ((mask >> bit) & 1UL) return bit;
  return -1;
}

std::int64_t display_reserved_colours(std::int64_t setting, bool motif) {
  const std::int64_t reserved = std::clamp<std::int64_t>(setting, 0, 120);
  if (reserved != 0) return reserved;
  return motif ? 24 : 8;
}

std::vector<std::int64_t> display_ramp_levels(std::int64_t cells, std::int64_t reserved) {
  std::vector<std::int64_t> levels;
  if (cells < 1 || reserved < 1) return levels;
  const std::int64_t step = cells == 16 ? 16 / reserved : cells / (reserved + 8);
  for (std::int64_t i = 0; i < cells; ++i)
    if (step < 1 || i != step / 2 + (i / step) * step) levels.push_back(i);
  return levels;
}

void display_ditherize(std::int64_t width, std::int64_t height, std::span<std::int16_t> values,
                       std::int64_t colours) {
  if (width < 1 || height < 1 || static_cast<std::int64_t>(values.size()) < width * height) return;
  const std::int64_t half = colours / 2;
  auto push = [&](std::int64_t index, double share) {
    const double sum = static_cast<double>(values[static_cast<std::size_t>(index)]) + share;
    values[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(std::clamp(std::trunc(sum), -32768.0, 32767.0));
  };
  for (std::int64_t y = 0; y < height; ++y)
    for (std::int64_t x = 0; x < width; ++x) {
      const std::int64_t at = y * width + x;
      const std::int64_t v = values[static_cast<std::size_t>(at)];
      const double error = static_cast<double>(v <= half ? v : v - (colours - 1));
      if (x + 1 < width) push(at + 1, error * 7.0 / 16.0);
      if (y + 1 < height) {
        if (x > 0) push(at + width - 1, error * 3.0 / 16.0);
        push(at + width, error * 5.0 / 16.0);
        if (x + 1 < width) push(at + width + 1, error * 1.0 / 16.0);
      }
    }
}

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

void split_path(std::string_view path, std::string* drive, std::string* directory, std::string* name,
                std::string* extension) {
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') start = 2;
  if (drive != nullptr) *drive = std::string(path.substr(0, start));
  std::size_t end = path.find(':', start);
  if (end == std::string_view::npos) end = path.size();
  const std::string_view rest = path.substr(start, end - start);
  const std::size_t sep = rest.find_last_of("/\\");
  const std::size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot < name_start) dot = rest.size();
  if (directory != nullptr) *directory = std::string(rest.substr(0, name_start));
  if (name != nullptr) *name = std::string(rest.substr(name_start, dot - name_start));
  if (extension != nullptr) *extension = std::string(rest.substr(dot));
}

// ---- the program's side ---------------------------------------------------------------------

bool display_process_running() { return Initialize == 0; }

bool display_window_open(const std::int64_t& w) { return w >= 1 && w <= 10 && WindowOpen[w - 1]; }

std::int64_t display_window_count() { return Initialize == 0 && ShMPtr != nullptr ? ShMPtr->window_count : 0; }

void display_ipc_ids(int& shm_id, int& sem_id, int& child_pid) {
  shm_id = ShMID;
  sem_id = SemID;
  child_pid = static_cast<int>(ChildPID);
}

void d_interrupt_handler_(int signal) {
  // Only calls that are safe in a signal handler: no output, no X.
  set_routine("d_interrupt_handler");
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
  sigaction(signal, &previous, nullptr);
  raise(signal);
}

void d1c_set_title(std::string_view title) { Title = std::string(title.substr(0, 255)); }

void d1c_resdisp_(std::int64_t& width, std::int64_t& height, std::int64_t& maxblk, std::int64_t& colours,
                  std::int64_t& depth, const std::int64_t& /*xflags*/, const std::int64_t& w, const std::int64_t& x,
                  const std::int64_t& y, const std::int64_t& cursor_style, const std::int64_t& cursor_colour,
                  const std::int64_t& cursor_size, std::int64_t& ierr) {
  ierr = 1;
  if (w < 1 || w > 10) {
    std::printf("\n**ERROR: Display window number %lld outside 1 to 10\n", static_cast<long long>(w));
    return;
  }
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
      d_check_events_();
    }
    ChildPID = pid;
    if (Debug != 0) std::printf("Child process (PID=%d) created\n", static_cast<int>(pid));
    install_handlers();
    // The display process finds semaphore 0 at its first value and takes the reservation at once.
    if (!d_sem_lock_parent()) {
      std::printf("\n**ERROR: The display process ended unexpectedly\n");
      std::fflush(stdout);
      drop_display_process();
      return;
    }
    Initialize = 0;
  } else {
    write_request();
    if (!send_request()) return;
  }
  width = ShMPtr->res_width;
  height = ShMPtr->res_height;
  maxblk = kDisplayChunk;
  colours = ShMPtr->res_colours;
  depth = ShMPtr->res_depth;
  WindowOpen[w - 1] = true;
  ierr = 0;
}

void d1c_reldisp_(const std::int64_t& w, std::int64_t& ierr) {
  if (Initialize == 1) return;
  begin_request("d1c_reldisp", w);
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
  if (ShMPtr->window_count < 1) {
    if (Debug != 0) std::printf("Killing child process (by PID=%d)\n", ShMPtr->child_pid);
    trace("Releasing shared memory");
    trace("Removing semaphores");
    drop_display_process();
  }
}

namespace {
bool simple_request(std::string_view name, const std::int64_t& w, std::int64_t& ierr) {
  if (Initialize == 1 || w < 1 || w > 10) {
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
  if (lines < 0 || pixels < 0 || static_cast<std::int64_t>(values.size()) < total) {
    std::printf("\n**ERROR: Image of %lld x %lld values does not fit its buffer\n", static_cast<long long>(lines),
                static_cast<long long>(pixels));
    ierr = 1;
    return;
  }
  if (!simple_request("d1c_wwindow", w, ierr)) return;
  set_str(ShMPtr->title, sizeof ShMPtr->title, Title);
  ShMPtr->pos_a = static_cast<std::int32_t>(line);
  ShMPtr->pos_b = static_cast<std::int32_t>(pixel);
  ShMPtr->size_a = static_cast<std::int32_t>(lines);
  ShMPtr->size_b = static_cast<std::int32_t>(pixels);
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
    begin_request("d1c_rwindow", w);
    ShMPtr->pos_a = static_cast<std::int32_t>(line);
    ShMPtr->pos_b = static_cast<std::int32_t>(pixel);
    ShMPtr->size_a = static_cast<std::int32_t>(lines);
    ShMPtr->size_b = static_cast<std::int32_t>(pixels);
    if (!send_request()) {
      ierr = 1;
      return;
    }
    const std::int64_t n = std::min(kDisplayChunk, total - done);
    std::copy_n(ShMPtr->pixels, n, values.begin() + done);
  }
  ierr = 0;
}

}  // namespace kx
