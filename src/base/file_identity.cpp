/*
 * Keeps the list state.run.runFiles, which ties a device and inode to the role and name under
 * which the file was first met, and stops the run when a file turns up again in a role that
 * clashes. The note routines add entries; the check routines look a file up and either return or
 * end the run. An output has to be checked before it is created and noted afterwards, since its
 * temporary has no inode until then.
 */
#include "base/file_identity.h"

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "base/messages.h"

namespace {

// The device and inode of a name; false when the name does not exist or is
// a character device.
bool identify(std::string_view name, uint64_t& device, uint64_t& inode) {
  // On false, device and inode stay unset, so callers test the result before they use them.
  FileIdentity id;
  if (!identifyFile(name, id) || id.characterDevice) return false;
  device = id.device;
  inode = id.inode;
  return true;
}

const RunFile* find(uint64_t device, uint64_t inode) {
  for (const RunFile& f : state.run.runFiles)
    if (f.device == device && f.inode == inode) return &f;
  return nullptr;
}

}  // namespace

void noteRunFile(std::string_view name, FileRole role) {
  uint64_t device, inode;
  if (!identify(name, device, inode) || find(device, inode) != nullptr) return;
  state.run.runFiles.push_back(RunFile{device, inode, role, std::string(name)});
}

void checkOutputName(std::string_view name) {
  uint64_t device, inode;
  if (!identify(name, device, inode)) return;
  const RunFile* known = find(device, inode);
  if (known == nullptr) return;
  // At the end of the run an output's final name may still be the file it
  // was when the output was created.
  if (known->role == FileRole::output && known->name == name && isPendingOutput(name)) return;
  // The source and the screen have messages of their own; what is left, another output or a BIN
  // input, is reported as a clash with the name it was noted under.
  if (known->role == FileRole::source) failOutputName(name, msg::kIsTheSourceFile);
  if (known->role == FileRole::screen) failScreenClash(name);
  failFileClash(FileOp::create, name, known->name);
}

void noteScreenFile(const FileIdentity& screen, std::string_view name) {
  if (screen.characterDevice || find(screen.device, screen.inode) != nullptr) return;
  state.run.runFiles.push_back(RunFile{screen.device, screen.inode, FileRole::screen, std::string(name)});
}

// The screen is given up first because the stop flushes outputs that are still open.
void failScreenClash(std::string_view name) {
  // Not a byte more to the screen: it is that file.
  state.run.screen.abandon();
  failScreenIsRunFile(name);
}

void noteOutputFile(std::string_view name) {
  uint64_t device, inode;
  // While the output is pending these are two files, the temporary and a former file of the final
  // name. For a device both paths are the same, and nothing is noted.
  for (std::string_view path : {outputPath(name), name})
    if (identify(path, device, inode) && find(device, inode) == nullptr)
      state.run.runFiles.push_back(RunFile{device, inode, FileRole::output, std::string(name)});
}

void checkIncludedFile(std::string_view name, const FileIdentity& identity) {
  if (identity.characterDevice) return;
  const RunFile* known = find(identity.device, identity.inode);
  if (known == nullptr) return;
  if (known->role == FileRole::screen) failScreenClash(name);
  if (known->role == FileRole::output) failFileClash(FileOp::open, name, known->name);
}

void checkBinaryInput(std::string_view name) {
  FileIdentity id;
  if (identifyFile(name, id)) checkBinaryInput(name, id);
}

void checkBinaryInput(std::string_view name, const FileIdentity& identity) {
  if (identity.characterDevice) return;
  const RunFile* known = find(identity.device, identity.inode);
  // A BIN input read a second time is found here as binary and passes without a new entry.
  if (known == nullptr) {
    state.run.runFiles.push_back(RunFile{identity.device, identity.inode, FileRole::binary, std::string(name)});
  } else if (known->role == FileRole::screen) {
    failScreenClash(name);
  } else if (known->role == FileRole::output) {
    failFileClash(FileOp::open, name, known->name);
  }
}
