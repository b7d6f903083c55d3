// What the terminal window hands its child: the environment, the argument vector of a typed line,
// and the cleaning of the child's print-out.
#include <gtest/gtest.h>

#include "shell/terminal.h"

namespace {

TEST(TerminalLogic, EnvironmentHoldsExactlyItsEntriesWithTheFrontEndsDisplay) {
    EXPECT_EQ(terminalEnvironment("/opt/kx", "/lib/a", ":7", "/usr/bin:/bin"),
              (std::vector<std::string>{"KORVEX_ROOT=/opt/kx", "LD_LIBRARY_PATH=/lib/a", "TERM=vt100", "DISPLAY=:7",
                                        "PATH=/usr/bin:/bin", "KORVEX_BATCH=FALSE"}));
    // Unset values: an empty library path and search path, and no display at all.
    EXPECT_EQ(terminalEnvironment("/opt/kx", nullptr, nullptr, nullptr),
              (std::vector<std::string>{"KORVEX_ROOT=/opt/kx", "LD_LIBRARY_PATH=", "TERM=vt100", "PATH=",
                                        "KORVEX_BATCH=FALSE"}));
}

TEST(TerminalLogic, AnExecutablePathRunsDirectlyEverythingElseThroughTheShell) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"/bin/echo a  b\n", {"/bin/echo", "a", "b"}},
        {"echo $0\n", {"/bin/sh", "-c", "echo $0"}},
        {"cd /tmp; ls", {"/bin/sh", "-c", "cd /tmp; ls"}},
        {"/etc/passwd x", {"/bin/sh", "-c", "/etc/passwd x"}},   // a file, but not executable
        {"/tmp", {"/bin/sh", "-c", "/tmp"}},                     // a directory
    };
    for (const auto& [line, argv] : cases) EXPECT_EQ(terminalArguments(line), argv) << line;
}

TEST(TerminalLogic, PrintOutIsCleanedForTheWindow) {
    struct Case {
        std::string in;
        std::string out;
        bool cleared;
    };
    const Case cases[] = {
        {"ab\033[H\033[Jcd\r\n", "cd\n", true},
        {"a\033[H\033[Jb\033[H\033[Jc", "c", true},
        {"x\025y\bz", "xyz", false},
        {"1\033[K2\033[K3", "12\033[K3", false},
        {"a \033[Db \033[Dc", "ab \033[Dc", false},
        {"plain\n", "plain\n", false},
    };
    for (const Case& c : cases) {
        std::string chunk = c.in;
        EXPECT_EQ(cleanTerminalChunk(chunk), c.cleared) << c.in;
        EXPECT_EQ(chunk, c.out);
    }
}

}  // namespace
