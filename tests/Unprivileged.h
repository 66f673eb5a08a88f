// Running part of a test as a user whom file permissions stop, also where
// the tests run as root (as CI runs them): for the cases of files that may
// not be read or written.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Runs `body` as a user whom file permissions stop, and gives its answer:
// where this process is root (as CI runs it), in a child process that becomes
// the unprivileged user 65534 after giving it `owned`; elsewhere (an ordinary
// user, Windows) in this process. -1 when the child could not become that
// user or did not end by itself.
inline int Unprivileged(const std::vector<std::filesystem::path>& owned, const std::function<int()>& body) {
#ifndef _WIN32
  if (geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    for (const std::filesystem::path& path : owned)
      if (chown(path.c_str(), kNobody, kNobody) != 0) return -1;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 || geteuid() == 0)
        std::_Exit(255);
      std::_Exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
      return -1;
    return WEXITSTATUS(status);
  }
#else
  (void)owned;
#endif
  return body();
}
