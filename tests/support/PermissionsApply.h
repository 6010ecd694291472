#pragma once
// Permission bits that deny as they deny an ordinary user, for tests that
// run as root: while a PermissionsApply lives, the calling thread's
// effective capabilities lack the overrides of file permissions
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a folder of mode 000 refuses
// the test with EACCES from the kernel itself. Capabilities belong to a
// thread: the load under test runs on the thread that makes this. Without
// the capabilities (not root) nothing changes, and the bits deny anyway.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsApply {
public:
    PermissionsApply() {
        if (::syscall(SYS_capget, &header_, before_) != 0) return;
        __user_cap_data_struct lowered[2] = {before_[0], before_[1]};
        lowered[0].effective &= ~kOverrides;
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionsApply() {
        if (active_) ::syscall(SYS_capset, &header_, before_);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

private:
    static constexpr __u32 kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct before_[2]{};
    bool active_ = false;
};
