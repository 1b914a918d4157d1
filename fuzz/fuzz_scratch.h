// The scratch folder of a fuzz target: a folder of its own, on a memory file
// system where there is one, that holds the source of each run and the files
// beside it. The target enters it for each input and goes back after it, as
// libFuzzer's own paths are relative to the folder it started in.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzzscratch {

inline bool isMemoryFolder(const char* path) {
  struct statfs fs;
  return ::statfs(path, &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access(path, W_OK | X_OK) == 0;
}

// Where the scratch folder goes: every run writes a few files, tens of
// kilobytes each, so they belong in memory. QUORBEL_FUZZ_SCRATCH when set,
// else /dev/shm or the temporary folder when either is a memory file system,
// else the temporary folder.
inline std::string scratchBase() {
  const char* chosen = std::getenv("QUORBEL_FUZZ_SCRATCH");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  const char* tmp = std::getenv("TMPDIR");
  std::string temporary = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  if (isMemoryFolder(temporary.c_str())) return temporary;
  if (isMemoryFolder("/dev/shm")) return "/dev/shm";
  std::fprintf(stderr, "note: no memory file system for the scratch folder; using %s\n", temporary.c_str());
  return temporary;
}

struct Folder {
  std::string path;
  int folder = -1, start = -1;
};

inline Folder& folder() {
  static Folder f;
  return f;
}

inline void remove() {
  Folder& f = folder();
  if (f.path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(f.path, ec);
  f.path.clear();
}

// Makes the folder (removed when the process exits) and notes the folder
// the target started in.
inline void create() {
  Folder& f = folder();
  std::string pattern = scratchBase() + "/quorbel-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  f.path = name.data();
  std::atexit(remove);
  f.folder = ::open(f.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  f.start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f.folder < 0 || f.start < 0) {
    std::perror("open folder");
    std::abort();
  }
}

inline void enter() {
  if (::fchdir(folder().folder) != 0) std::abort();
}
inline void leave() {
  if (::fchdir(folder().start) != 0) std::abort();
}

inline void write(const std::string& name, const std::string& content) {
  std::string path = folder().path + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(content.data(), 1, content.size(), f) != content.size() || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

}  // namespace fuzzscratch
