// Shared pieces of the front end's logic tests: a dialog layer that records what it is asked, an
// exit routine that throws instead of ending the test program, a scratch working directory and
// small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/dialogs.h"

namespace gl_test {

namespace fs = std::filesystem;

struct ExitCalled {
    int status;
};

[[noreturn]] inline void throwingExit(int status) { throw ExitCalled{status}; }

class RecordingDialogs : public DialogLayer {
public:
    std::vector<std::string> alerts;
    void alert(const std::string& message) override { alerts.push_back(message); }
    int choiceAnswer = 0;   // the button every question is answered with
    int choice(const std::string& message, const char*, const char*, const char*) override {
        alerts.push_back(message);
        return choiceAnswer;
    }
    void popup(const std::string& message, double) override { alerts.push_back(message); }
    std::vector<std::string> chooseFiles(const FileChooserRequest&) override { return {}; }
};

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh directory that is the working directory for the test; the dialog layer recorded and
// korvexExit throwing.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A test that starts afresh within itself calls SetUp again: the folder it leaves goes.
        if (!dir.empty()) {
            fs::current_path(old_);
            std::error_code ec;
            fs::remove_all(dir, ec);
        } else {
            old_ = fs::current_path();
        }
        std::string pattern = (fs::temp_directory_path() / "kx_gui_logic_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = fs::canonical(pattern);
        fs::current_path(dir);
        setDialogLayer(&dialog);
        setExitRoutine(throwingExit);
    }
    void TearDown() override {
        setDialogLayer(nullptr);
        setExitRoutine(nullptr);
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    RecordingDialogs dialog;

private:
    fs::path old_;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs `body` in a child process and returns its exit status (-1 when it died otherwise).
inline int inChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` in a child process as a user who may not pass over permissions: the superuser's
// child becomes the user "nobody" (65534) first. Its exit status, -1 when it died otherwise or
// could not change its user. Files it must reach need permissions for others.
inline int asUnprivileged(const std::function<int()>& body) {
    return inChild([&] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 255;
        return body();
    });
}

}  // namespace gl_test
