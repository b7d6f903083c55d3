// Without the superuser's right to write files whatever their mode, so that a read-only file (or
// directory) is read-only to the test too (and, when asked, to read them). Capabilities belong to the thread; the destructor gives
// the right back.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace permission_test {

class WithoutPermissionOverride {
public:
    // With `reading` also without the right to read and search whatever the mode: a file without
    // read permission is unreadable to the test.
    explicit WithoutPermissionOverride(bool reading = false) {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_) return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved_, sizeof lowered);
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        if (reading) lowered[0].effective &= ~(1u << CAP_DAC_READ_SEARCH);
        ok_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride() {
        if (ok_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

}  // namespace permission_test
