// The platform's profile files on Linux: a save removes the temporary files that saves killed before
// their rename left beside the file, and only those.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile_storage.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) { std::ofstream(path) << "partial"; }

TEST(LinuxProfileStorage, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
  const fs::path folder = fs::temp_directory_path() / ("qvx-storage-test-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path file = folder / "qvx.cfg";
  // A pid beyond any the kernel hands out: its writer is gone.
  const std::string gone = "4194399";
  const std::string alive = std::to_string(::getppid());
  const fs::path stale[] = {folder / ("qvx.cfg.tmp-" + gone + "-0"), folder / ("qvx.cfg.tmp-" + gone + "-17")};
  const fs::path kept[] = {
      folder / ("qvx.cfg.tmp-" + alive + "-3"),   // a save of another program that runs now
      folder / ("notes.cfg.tmp-" + gone + "-0"),  // another file's
      folder / ("qvx.cfg.tmp-" + gone),           // not a name we give
      folder / "qvx.cfg.tmp-x-1",
  };
  for (const fs::path& p : stale) Touch(p);
  for (const fs::path& p : kept) Touch(p);

  ASSERT_TRUE(SystemProfileStorage().Update(file.string(), [](std::string_view) { return std::string("[Main]\r\n"); }));
  for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  int temporaries = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("qvx.cfg.tmp-" + std::to_string(::getpid()), 0) == 0) ++temporaries;
  }
  EXPECT_EQ(temporaries, 0);  // the save's own is gone with its rename
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qvx
