// An output name that is the source itself ("prog.err" assembled as the
// source) would replace the source; the run stops before that output is
// created.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

TEST(SourceProtection, OutputNamedLikeTheSourceIsRefused) {
  const char* sources[] = {"prog.err", "prog.obj", "prog.smc"};
  for (const char* name : sources) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write(name, " NOP\r\n");
    RunResult r = runQuorbel(dir.path(), {name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("QUORBEL: cannot create ") + name + ": it is the source file\n");
    EXPECT_EQ(dir.read(name), " NOP\r\n");
  }
}

TEST(SourceProtection, ListingAndLabelFilesCountToo) {
  TempDir dir;
  dir.write("prog.lst", "X NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"-l", "prog.lst"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.read("prog.lst"), "X NOP\r\n");
  // Without the options that write them, the same names are harmless.
  dir.write("other.lab", "Y NOP\r\n");
  EXPECT_EQ(runQuorbel(dir.path(), {"other.lab"}).status, 0);
  EXPECT_EQ(dir.read("other.lab"), "Y NOP\r\n");
}

}  // namespace
