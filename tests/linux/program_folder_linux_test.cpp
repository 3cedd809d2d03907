// The program folder port on Linux against real files: the language files of a folder in byte order
// whatever their extension's case, regular files only, and a module path that does not fit the
// program's 260-byte buffer given as none.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program_folder.h"
#include "support/temp_folder.h"

extern char** environ;

namespace qvx {
namespace {

using test::TempFolder;

void PutFile(const std::string& path) { std::ofstream(path) << "[Language]\nLanguage=1031\n"; }

TEST(ProgramFolderLinux, FindsTheFolderFilesWithTheExtensionInByteOrder) {
  const TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string& f = folder.path();
  for (const char* name : {"b.lng", "Deutsch.lng", "A.LNG", "c.Lng", "a.lng", "notes.txt", "x.lngx", "lng", ".lng"}) {
    PutFile(f + "/" + name);
  }
  ASSERT_EQ(::mkdir((f + "/folder.lng").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((f + "/b.lng").c_str(), (f + "/link.lng").c_str()), 0);
  ASSERT_EQ(::symlink((f + "/gone").c_str(), (f + "/dangling.lng").c_str()), 0);

  ProgramFolder& port = SystemProgramFolder();
  EXPECT_EQ(port.FindFiles(f, ".lng"),
            (std::vector<std::string>{".lng", "A.LNG", "Deutsch.lng", "a.lng", "b.lng", "c.Lng", "link.lng"}));
  EXPECT_TRUE(port.FindFiles(f + "/missing", ".lng").empty());
  EXPECT_TRUE(port.FileExists(f + "/b.lng"));
  EXPECT_TRUE(port.FileExists(f + "/link.lng"));
  EXPECT_FALSE(port.FileExists(f + "/folder.lng"));
  EXPECT_FALSE(port.FileExists(f + "/dangling.lng"));
  EXPECT_FALSE(port.FileExists(f + "/missing"));
  EXPECT_EQ(port.Separator(), '/');
}

// The probe's ModulePath when it runs from `path`.
std::string ModulePathWhenRunFrom(const std::string& path, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  const int error = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return "(not started: " + std::to_string(error) + ")";
  int status = 0;
  ::waitpid(child, &status, 0);
  std::ostringstream text;
  text << std::ifstream(output).rdbuf();
  return text.str();
}

TEST(ProgramFolderLinux, AModulePathThatDoesNotFitIsNone) {
  const std::string probe = QVX_MODULE_PATH_PROBE;
  const TempFolder folder(probe.substr(0, probe.rfind('/')));  // a hard link needs the same file system
  ASSERT_FALSE(folder.path().empty());
  const std::string output = folder.path() + "/out";
  EXPECT_EQ(ModulePathWhenRunFrom(probe, output), "[" + probe + "]\n");

  for (const std::size_t length : {std::size_t{259}, std::size_t{260}}) {
    SCOPED_TRACE(length);
    const std::size_t padding = length - folder.path().size() - std::string("//m").size();
    if (folder.path().size() + 3 >= length || padding > NAME_MAX) GTEST_SKIP() << "the build folder's path is too long";
    const std::string sub = folder.path() + "/" + std::string(padding, 'd');
    const std::string linked = sub + "/m";
    ASSERT_EQ(linked.size(), length);
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    if (::link(probe.c_str(), linked.c_str()) != 0) GTEST_SKIP() << "no hard link here: errno " << errno;
    EXPECT_EQ(ModulePathWhenRunFrom(linked, output), length <= 259 ? "[" + linked + "]\n" : "[]\n");
  }
}

}  // namespace
}  // namespace qvx
