#include "shell/runner_core.h"

#include "shell/utilities.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

std::vector<std::string> programEnvironment(const std::string& korvexRoot, const std::string& ldLibraryPath,
                                            const std::string& path, int jobId) {
    std::vector<std::string> env = {"KORVEX_ROOT=" + korvexRoot, "LD_LIBRARY_PATH=" + ldLibraryPath,
                                    "PATH=" + path, "KORVEX_PLAIN_ANSWERS=1"};
    if (jobId > 0) env.push_back("KORVEX_PID=" + std::to_string(jobId));
    return env;
}

std::optional<std::string> refusedAnswer(const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string& answer = answers[i];
        // The lines the answer types (a final line feed ends the last line).
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < answer.size()) {
            std::size_t end = answer.find('\n', start);
            if (end == std::string::npos) end = answer.size();
            lines.push_back(answer.substr(start, end - start));
            start = end + 1;
        }
        // The terminal's line discipline and the dialogue's line editor act on control bytes
        // (kill, rub-out, word erase, carriage return, line start) before the program reads the
        // line, and can bring any later byte to its front.
        const std::size_t body = !answer.empty() && answer.back() == '\n' ? answer.size() - 1 : answer.size();
        for (std::size_t k = 0; k < body; ++k) {
            if (isControlByte(static_cast<unsigned char>(answer[k]))) return answer;
        }
        const bool closing = i + 1 == answers.size() && lines.size() == 1;
        for (const std::string& line : lines) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos) continue;
            const char c = line[first];
            if (c == '$' || c == '!' || (c == '*' && !closing)) return answer;
        }
    }
    return std::nullopt;
}

std::string visibleAnswer(const std::string& answer) {
    std::string shown = answer;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    std::string out;
    for (const char c : shown) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20) out += std::string("^") + static_cast<char>(b + 0x40);
        else if (b == 0x7f) out += "^?";
        else out += c;
    }
    return out;
}

int firstEmptyAnswer(const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (answers[i].empty()) return static_cast<int>(i);
    return -1;
}

void cleanPrintOut(std::string& chunk) {
    if (chunk.size() >= 85 && chunk.compare(81, 4, " \x1b[D") == 0) chunk.erase(81, 4);
    chunk.erase(std::remove(chunk.begin(), chunk.end(), '\r'), chunk.end());
}

bool ErrorMarkerScanner::feed(const std::string& chunk) {
    static const std::string marker = "**ERROR";
    std::string text = tail_ + chunk;
    const bool found = text.find(marker) != std::string::npos;
    const std::size_t keep = std::min(text.size(), marker.size() - 1);
    tail_ = text.substr(text.size() - keep);
    return found;
}

void sleepWait(double seconds) {
    if (seconds <= 0) return;
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void terminateProcessGroup(pid_t pid) {
    if (pid <= 1) return;
    const pid_t group = ::getpgid(pid);
    if (group <= 1 || group == ::getpgrp()) return;
    ::kill(-group, SIGTERM);
}

ProgramRun::~ProgramRun() {
    closeTerminal();
    if (slave_ >= 0) ::close(slave_);
    if (pid_ > 0) endWithin(0.0, 1.0, sleepWait);
}

bool ProgramRun::openTerminal(std::string& reason) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        reason = std::strerror(errno);
        master_ = slave_ = -1;
        return false;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    return true;
}

bool ProgramRun::start(const std::string& path, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, const std::vector<std::string>& answers,
                       std::string& reason) {
    if (master_ < 0 && !openTerminal(reason)) return false;

    // Everything the child needs is built before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        reason = std::strerror(errno);
        closeTerminal();
        ::close(slave_);
        slave_ = -1;
        return false;
    }
    if (pid == 0) {
        // The slave side becomes the controlling terminal and the standard streams of a new
        // session; the signal set of the front end is not passed on.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGALRM}) ::signal(s, SIG_DFL);
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        ::close_range(3, ~0U, 0);
        ::execve(argv[0], argv.data(), envp.data());
        // Seen by the runner as a run ended by a signal.
        ::kill(0, SIGTERM);
        ::_exit(127);
    }
    pid_ = pid;
    ::close(slave_);
    slave_ = -1;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    typed_.clear();
    for (const std::string& a : answers) typed_ += a;
    written_ = 0;
    return true;
}

bool ProgramRun::typeAnswers() {
    while (written_ < typed_.size()) {
        const ssize_t n = ::write(master_, typed_.data() + written_, typed_.size() - written_);
        if (n > 0) {
            written_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
    return true;
}

ProgramRun::Step ProgramRun::step(std::string& chunk, double waitSeconds) {
    if (master_ < 0) return Step::Ended;
    if (answersPending() && !typeAnswers()) return Step::WriteFailed;

    struct pollfd p {};
    p.fd = master_;
    p.events = static_cast<short>(POLLIN | (answersPending() ? POLLOUT : 0));
    const int ms = waitSeconds <= 0 ? 0 : std::max(1, static_cast<int>(std::lround(waitSeconds * 1000)));
    const int r = ::poll(&p, 1, ms);
    if (r < 0) return (errno == EINTR || errno == EAGAIN) ? Step::Quiet : Step::Ended;
    if (r == 0) return Step::Quiet;
    if (p.revents & POLLIN) {
        char buffer[65536];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            chunk.assign(buffer, static_cast<std::size_t>(n));
            chunk.erase(std::remove(chunk.begin(), chunk.end(), '\0'), chunk.end());
            return Step::Output;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Step::Quiet;
        return Step::Ended;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return Step::Ended;
    if (p.revents & POLLOUT) {
        if (!typeAnswers()) return Step::WriteFailed;
    }
    return Step::Quiet;
}

void ProgramRun::closeTerminal() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

int ProgramRun::reap(const IdleWait& idle) {
    if (pid_ <= 0) return -1;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (r < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        idle(0.01);
    }
    pid_ = -1;
    return status;
}

int ProgramRun::endWithin(double termAfter, double killAfter, const IdleWait& idle) {
    closeTerminal();
    if (pid_ <= 0) return -1;
    using clock = std::chrono::steady_clock;
    const auto waitUntil = [&](double seconds, int& status) {
        const auto end = clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) return true;
            if (clock::now() >= end) return false;
            idle(std::min(0.01, std::max(0.0, seconds)));
        }
    };
    int status = 0;
    if (!waitUntil(termAfter, status)) {
        terminateProcessGroup(pid_);
        ::kill(pid_, SIGTERM);
        if (!waitUntil(killAfter, status)) {
            const pid_t group = ::getpgid(pid_);
            if (group > 1 && group != ::getpgrp()) ::kill(-group, SIGKILL);
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    pid_ = -1;
    return status;
}
