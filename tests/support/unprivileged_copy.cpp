#include "support/unprivileged_copy.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "support/test_support.h"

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

}  // namespace

const std::string& unprivilegedQuorbel() {
  static const Copy copy;
  return copy.exe;
}
