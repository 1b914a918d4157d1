// The fatal stop hands over what every open output had buffered, however
// many outputs are open, and nothing of those already closed or abandoned.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "support/test_support.h"

namespace {

TEST(FatalStop, FlushesEveryOpenOutputWhateverTheirNumber) {
  TempDir dir;
  constexpr int kOutputs = 40;  // well beyond any small fixed table
  auto runAndStop = [&] {
    std::vector<std::unique_ptr<OutputFile>> files;
    for (int i = 0; i < kOutputs; ++i) {
      files.push_back(std::make_unique<OutputFile>());
      files.back()->create(dir.file("out" + std::to_string(i)));
      files.back()->writeText("bytes of " + std::to_string(i));
    }
    // One closed and one abandoned in the middle of the list, one at each end.
    files[0]->close();
    files[20]->abandon();
    files[kOutputs - 1]->close();
    failFileOperation(FileOp::write, "the failed file", "no room");
  };
  EXPECT_EXIT(runAndStop(), testing::ExitedWithCode(static_cast<int>(FileOp::write)),
              "QUORBEL: cannot write the failed file: no room");
  for (int i = 0; i < kOutputs; ++i) {
    SCOPED_TRACE(i);
    std::string expected = "bytes of " + std::to_string(i);
    if (i == 20) expected.clear();  // abandoned: its buffer is dropped
    EXPECT_EQ(dir.read("out" + std::to_string(i)), expected);
  }
}

}  // namespace
