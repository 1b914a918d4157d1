/*
 * Prepares a copy of the assembler and an account to run it under, each worked out on first use
 * and kept in a function-local static that later runs share. A failed step leaves the path empty
 * or found false, and canRunUnprivileged checks both before it tries a real run.
 */
#include "support/unprivileged_copy.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

struct Copy {
  TempDir dir;
  std::string exe;

  Copy() {
    std::error_code ec;
    std::string target = dir.file("quorbel");
    if (::chmod(dir.path().c_str(), 0755) != 0) return;
    if (!std::filesystem::copy_file(QUORBEL_EXE, target, ec) || ::chmod(target.c_str(), 0755) != 0) return;
    exe = target;
  }
};

struct User {
  bool found = false;
  uid_t uid = 0;
  gid_t gid = 0;

  User() {
    if (::geteuid() != 0) {
      uid = ::geteuid();
      gid = ::getegid();
      found = true;
      return;
    }
    if (const passwd* pw = ::getpwnam("nobody")) {
      uid = pw->pw_uid;
      gid = pw->pw_gid;
      found = uid != 0;
    }
  }
};

const User& unprivilegedUser() {
  static const User user;
  return user;
}

}  // namespace

const std::string& unprivilegedQuorbel() {
  static const Copy copy;
  return copy.exe;
}

RunResult runUnprivileged(const std::string& dir, const std::vector<std::string>& args, mode_t mask) {
  const User& user = unprivilegedUser();
  return runQuorbel(
      dir, args,
      [&user, mask] {
        // The group changes first: once setuid has given up root, setgid to another group would be
        // refused.
        if (!user.found || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) return false;
        ::umask(mask);
        return true;
      },
      unprivilegedQuorbel());
}

bool canRunUnprivileged() {
  static const bool can = [] {
    if (!unprivilegedUser().found || unprivilegedQuorbel().empty()) return false;
    TempDir dir;
    // The trial run may belong to another user than the folder's owner, so everyone gets write
    // access.
    if (::chmod(dir.path().c_str(), 0777) != 0) return false;
    return runUnprivileged(dir.path(), {}).status == 0;
  }();
  return can;
}
