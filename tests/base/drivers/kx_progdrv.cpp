// Test driver for program identity, run modes and program starts.
//   kx_progdrv os                      operating-system class, version and platform
//   kx_progdrv gui                     the GUI wrapper test ("GUI T" or "GUI F")
//   kx_progdrv run2 PROGRAM ARG1 ARG2  run_program_two_arguments ("IERR n")
//   kx_progdrv run LINE                run_program ("IERR n")
//   kx_progdrv spawn COMMAND           spawnjob, then "RETURNED"
//   kx_progdrv noshell COMMAND         spawnjob with process creation refused by the kernel
//   kx_progdrv clear                   clear_terminal, then "RETURNED"
//   kx_progdrv nouname                 find_operating_system while the kernel refuses its name
// Every mode ends with status 0 through stop_process unless the library ends the run first.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"

namespace {

std::string field(const char* value, std::size_t room) {
    std::string text(value ? value : "");
    if (text.size() < room) text.resize(room, ' ');
    return text;
}

// Makes every new process fail (fork, vfork and the clone forms that start one) while threads,
// which the sanitizers use at exit, can still be made.
bool refuse_new_processes() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),  // the C library falls back to clone
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VFORK, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes the kernel refuse to tell the system name.
bool refuse_system_name() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_uname, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EFAULT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const char* a1 = argc > 2 ? argv[2] : nullptr;
    const char* a2 = argc > 3 ? argv[3] : nullptr;
    const char* a3 = argc > 4 ? argv[4] : nullptr;

    if (mode == "os") {
        std::string os_class(12, ' ');
        std::string platform(16, ' ');
        std::int64_t version = -1;
        kx::find_operating_system(os_class, version, platform);
        std::string cls(12, ' ');
        kx::get_os(cls);
        kx::write_line(6, "[" + os_class + "] " + std::to_string(version) + " [" + platform + "] [" +
                              cls + "]");
    } else if (mode == "gui") {
        bool flag = true;
        kx::gui_wrapper_exist(flag);
        kx::write_line(6, flag ? "GUI T" : "GUI F");
    } else if (mode == "run2") {
        std::int64_t ierr = -1;
        kx::run_program_two_arguments(field(a1, 200), field(a2, 80), field(a3, 80), ierr);
        kx::write_line(6, "IERR " + std::to_string(ierr));
    } else if (mode == "run") {
        std::int64_t ierr = -1;
        kx::run_program(field(a1, 200), ierr);
        kx::write_line(6, "IERR " + std::to_string(ierr));
    } else if (mode == "spawn" || mode == "noshell") {
        if (mode == "noshell" && !refuse_new_processes()) {
            std::fputs("cannot refuse new processes\n", stderr);
            kx::stop_process(99);
        }
        std::string command = field(a1, 200);
        kx::spawnjob(command);
        kx::write_line(6, "RETURNED");
    } else if (mode == "nouname") {
        if (!refuse_system_name()) {
            std::fputs("cannot refuse the system name\n", stderr);
            kx::stop_process(99);
        }
        std::string os_class(12, ' ');
        std::string platform(16, ' ');
        std::int64_t version = -1;
        kx::find_operating_system(os_class, version, platform);
        kx::write_line(6, "RETURNED");
    } else if (mode == "clear") {
        kx::clear_terminal();
        kx::write_line(6, "RETURNED");
    } else {
        std::fputs("unknown mode\n", stderr);
        kx::stop_process(98);
    }
    kx::stop_process(0);
}
