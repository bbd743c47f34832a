#pragma once

#include <functional>
#include <thread>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// Runs `work` so that file permissions bind it, as they bind an operator: directly for an
// ordinary user; for root on a thread of its own that gives up the capabilities overriding
// them (capabilities belong to a thread, so the rest of the test keeps them). False, with
// `work` not run, where that cannot be arranged.
inline bool RunUnprivileged(const std::function<void()>& work) {
#ifdef __linux__
  if (geteuid() != 0) {
    work();
    return true;
  }
  bool ran = false;
  std::thread thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    if (syscall(SYS_capset, &header, data) != 0) return;
    work();
    ran = true;
  });
  thread.join();
  return ran;
#else
  return false;
#endif
}
