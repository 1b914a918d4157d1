// The fatal stop removes the temporary of every output, however many are
// open, closed or abandoned: no file of a final name is made or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "support/test_support.h"

namespace {

TEST(FatalStop, RemovesEveryTemporaryWhateverTheirNumber) {
  TempDir dir;
  constexpr int kOutputs = 40;  // well beyond any small fixed table
  dir.write("out7", "the file before the run");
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
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"out7"});
  EXPECT_EQ(dir.read("out7"), "the file before the run");
}

}  // namespace
