#include "output/rom_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "driver/assembler_state.h"
#include "driver/file_io.h"

namespace {

constexpr size_t kBank = 32768;

struct RawFile {
  int fd = -1;
  std::string name;

  void fail(FileOp op) { failFileOperation(op, name, errno); }

  void seek(off_t offset) {
    if (::lseek(fd, offset, SEEK_SET) != offset) fail(FileOp::seek);
  }
  void write(const unsigned char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        fail(FileOp::write);
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
  void writeAt(off_t offset, const unsigned char* data, size_t size) {
    seek(offset);
    write(data, size);
  }
  off_t size() {
    struct stat st;
    if (::fstat(fd, &st) != 0) fail(FileOp::size);
    return st.st_size;
  }
  size_t read(unsigned char* data, size_t size) {
    for (;;) {
      ssize_t n = ::read(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(FileOp::read);
      return static_cast<size_t>(n);
    }
  }
  void close() {
    int f = fd;
    fd = -1;
    if (::close(f) != 0) fail(FileOp::close);
  }
};

unsigned char block[kBank];

}  // namespace

void buildRomImage() {
  std::fill(block, block + kBank, 0);
  block[0x7FFD] = 0x80;

  RawFile object;
  object.name.assign(state.objectName.view());
  object.fd = ::open(object.name.c_str(), O_RDWR | O_CLOEXEC);
  if (object.fd < 0) object.fail(FileOp::open);
  off_t size = object.size();

  // Padding to whole banks; a file already of whole banks gains one more.
  size_t from = static_cast<size_t>(size % static_cast<off_t>(kBank));
  object.writeAt(size, block + from, kBank - from);

  unsigned char title[21];
  std::string_view name = state.romTitle.view();
  for (size_t i = 0; i < 21; ++i) title[i] = i < name.size() ? static_cast<unsigned char>(name[i]) : ' ';
  if (name.size() < 21) title[std::max<size_t>(name.size(), 20)] = '0';
  object.writeAt(0x7FC0, title, 21);

  const unsigned char romSize = 0x0B;
  object.writeAt(0x7FD7, &romSize, 1);
  object.writeAt(0x7FD9, &state.countryCode, 1);
  const unsigned char version = static_cast<unsigned char>(state.versionCode - 1);
  object.writeAt(0x7FDB, &version, 1);
  const unsigned char reset[2] = {static_cast<unsigned char>(state.origin & 0xFF),
                                  static_cast<unsigned char>((state.origin >> 8) & 0xFF)};
  object.writeAt(0x7FFC, reset, 2);
  object.close();

  object.fd = ::open(object.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (object.fd < 0) object.fail(FileOp::open);
  off_t padded = object.size();

  RawFile rom;
  rom.name.assign(state.romName.view());
  rom.fd = ::open(rom.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (rom.fd < 0) rom.fail(FileOp::create);

  std::fill(block, block + 512, 0);
  uint64_t units = static_cast<uint64_t>(padded) * 8;
  block[0] = static_cast<unsigned char>((units >> 16) & 0xFF);
  block[1] = static_cast<unsigned char>((units >> 8) & 0xFF);
  block[2] = static_cast<unsigned char>(units & 0xFF);
  rom.write(block, 512);

  for (size_t n = object.read(block, kBank); n > 0; n = object.read(block, kBank)) rom.write(block, n);
  object.close();
  rom.close();
}
