// The driver package's path beside Portwright, as the install call is given it.
#include <gtest/gtest.h>

#include <string>

#include "package_path.h"

namespace portwright {
namespace {

TEST(PackagePath, FollowsTheProgramsFolderWithTwoSeparators) {
  struct Row {
    std::string module;
    char separator;
    std::string package;
    std::string expected;
  };
  const Row rows[] = {
      {"C:\\Board\\Portwright.exe", '\\', "\\VelmoraDevice.inf", "C:\\Board\\\\VelmoraDevice.inf"},
      {"C:\\Portwright.exe", '\\', "\\VelmoraDevice.inf", "C:\\\\VelmoraDevice.inf"},
      // No separator after index 0: the whole path is kept.
      {"Portwright.exe", '\\', "\\VelmoraDevice.inf", "Portwright.exe\\VelmoraDevice.inf"},
      {"\\Portwright.exe", '\\', "\\VelmoraDevice.inf", "\\Portwright.exe\\VelmoraDevice.inf"},
      {"", '\\', "\\VelmoraDevice.inf", "\\VelmoraDevice.inf"},
      {"/opt/qvx/bin/portwright", '/', "/VelmoraDevice.rules", "/opt/qvx/bin//VelmoraDevice.rules"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.module);
    EXPECT_EQ(PackagePath(row.module, row.separator, row.package), row.expected);
  }
}

TEST(PackagePath, APathTooLongForTheBufferIsCutToIt) {
  const std::string folder = "C:\\" + std::string(240, 'd') + "\\";
  const std::string path = PackagePath(folder + "Portwright.exe", '\\', "\\VelmoraDevice.inf");
  EXPECT_EQ(path.size(), kPathBufferBytes - 1);
  EXPECT_EQ(path, (folder + "\\VelmoraDevice.inf").substr(0, kPathBufferBytes - 1));
  // One that just fits is whole.
  const std::string fits = "C:\\" + std::string(259 - 3 - 1 - 18, 'd') + "\\";
  EXPECT_EQ(PackagePath(fits + "P.exe", '\\', "\\VelmoraDevice.inf"), fits + "\\VelmoraDevice.inf");
}

TEST(PackagePath, OutcomeTexts) {
  EXPECT_STREQ(OutcomeText(true), "Usb driver install successed!");
  EXPECT_STREQ(OutcomeText(false), "Usb driver install failed!");
}

}  // namespace
}  // namespace portwright
