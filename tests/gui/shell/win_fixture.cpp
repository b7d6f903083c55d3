// The one virtual X server of the window tests, started with -displayfd before the first case.
// The window record (whether the server has exposed a window yet) is the toolkit's internal one.
#define FL_INTERNALS
#include "win_fixture.h"

#include <FL/fl_draw.H>
#include <FL/x.H>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs an Xvfb child process for the test program and gives the window tests the few operations
// that need raw X calls or toolkit internals. The global environment starts the server, learns its
// display number through a pipe and opens the toolkit's connection to it; at the end it closes
// that connection before it stops the server. The functions below share this connection. Those
// that send requests to a window return once the request is sent, so a test has to run the event
// loop before it can see the effect.
extern char** environ;

namespace wintest {
namespace {

constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                              "-screen", "0", screen.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child keeps only the write end, under the same descriptor number that was passed as
        // text after -displayfd.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of the write end closed, a server that dies early ends the read
        // below with 0 at once instead of using up the 20-second poll.
        close(fds[1]);
        ASSERT_EQ(rc, 0) << "Xvfb could not be started";
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The number can arrive in pieces, so reading goes on until the newline: "9" and then
        // "9\n" give ":99" as the display.
        while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
        const std::string display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        Fl::display(display.c_str());
        fl_open_display();
    }
    void TearDown() override {
        if (fl_display) fl_close_display();
        // A process id of 0 must not reach kill, which would then signal the test program's own
        // process group.
        if (server_ > 0) {
            kill(server_, SIGTERM);
            int status = 0;
            waitpid(server_, &status, 0);
        }
    }

private:
    pid_t server_ = 0;
};

// Initialising this constant registers the environment before main runs; googletest owns the
// object and deletes it.
const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return true;
}();

}  // namespace

bool waitDrawn(Fl_Window* window, double seconds) {
    return waitFor(
        [&] {
            Fl_X* x = Fl_X::i(window);
            // The toolkit has no record for a window that isn't shown, hence the null test before
            // the expose flag is read.
            return window->shown() && x && !x->wait_for_expose && window->damage() == 0;
        },
        seconds);
}

void writeWindowPicture(Fl_Window* window, const std::string& path) {
    waitDrawn(window);
    Fl::flush();
    window->make_current();
    const int w = window->w(), h = window->h();
    // The cast comes first so that the product is computed in size_t; 600 by 400 pixels at three
    // bytes each take 720000 bytes.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    fl_read_image(rgb.data(), 0, 0, w, h);
    std::ofstream ppm(path, std::ios::binary);
    ppm << "P6\n" << w << " " << h << "\n255\n";
    ppm.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

void pointerToTheCorner() {
    if (!fl_display) return;
    XWarpPointer(fl_display, 0, RootWindow(fl_display, fl_screen), 0, 0, 0, 0, kScreenW - 1, kScreenH - 1);
    // Waits until the server has handled the move, so that the check after it can take in the
    // resulting pointer events.
    XSync(fl_display, False);
    Fl::check();
}

bool resizeThroughServer(Fl_Window* w, int width, int height) {
    if (!fl_display || !w || !fl_xid(w)) return false;
    XResizeWindow(fl_display, fl_xid(w), static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(fl_display);
    return true;
}

int screenWidth() { return kScreenW; }
int screenHeight() { return kScreenH; }

bool sendDeleteWindow(Fl_Window* w) {
    // The message a window manager sends, through the X server to the window, as the toolkit
    // would get it from one: sent on the test's own connection, not by a helper process, whose
    // start on a busy machine took longer than the waits for its effect.
    if (!fl_display || !w || !fl_xid(w)) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = fl_xid(w);
    ev.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the test program itself.
    const Status sent = XSendEvent(fl_display, fl_xid(w), False, NoEventMask, &ev);
    XFlush(fl_display);
    return sent != 0;
}

}  // namespace wintest
