// The files of a run are noted once each, whatever names they are met by and
// however often BIN reads them, so that the list never grows with the source.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/assembler_state.h"
#include "base/file_identity.h"
#include "support/test_support.h"

namespace {

TEST(FileIdentity, EachFileIsNotedOnce) {
  AssemblerFixture fixture;
  TempDir dir;
  dir.write("prog.asm", " NOP\r\n");
  dir.write("gfx.bin", "\x01");
  ASSERT_EQ(::link(dir.file("gfx.bin").c_str(), dir.file("alias.bin").c_str()), 0);

  noteRunFile(dir.file("prog.asm"), FileRole::source);
  noteRunFile(dir.file("prog.asm"), FileRole::source);
  noteRunFile(dir.file("missing.obj"), FileRole::output);  // no file of that name: nothing to hold
  noteRunFile("/dev/null", FileRole::output);              // a character device: shared freely
  ASSERT_EQ(state.run.runFiles.size(), 1u);

  // A BIN input read in both passes, once under another name, and the source
  // read as a BIN input: inputs, never outputs, so nothing stops.
  for (int pass = 1; pass <= 2; ++pass) {
    checkBinaryInput(dir.file("gfx.bin"));
    checkBinaryInput(dir.file("alias.bin"));
    checkBinaryInput(dir.file("prog.asm"));
  }
  ASSERT_EQ(state.run.runFiles.size(), 2u);
  EXPECT_EQ(state.run.runFiles[0].name, dir.file("prog.asm"));
  EXPECT_EQ(state.run.runFiles[1].name, dir.file("gfx.bin"));
  EXPECT_EQ(state.run.runFiles[1].role, FileRole::binary);

  // Output names that are none of them, or a device, pass the check.
  checkOutputName(dir.file("prog.obj"));
  checkOutputName("/dev/null");
  EXPECT_EQ(state.run.runFiles.size(), 2u);
}

}  // namespace
