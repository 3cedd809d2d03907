// Portwright.exe as built: its manifest asks for administrator rights (under UAC a standard user's
// start would otherwise run unelevated and the driver store refuse the package), and it carries the
// project's version. Read from the file with the system's resource calls, as Windows reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PortwrightResources, TheManifestAsksForAdministratorRightsAndTheVersionIsTheProjects) {
  const char* path = QVX_PORTWRIGHT_EXE;
  HMODULE module = ::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << path;
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr) << "no manifest";
  HGLOBAL loaded = ::LoadResource(module, found);
  ASSERT_NE(loaded, nullptr);
  const std::string manifest(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
            std::string::npos)
      << manifest;
  ::FreeLibrary(module);

  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path, &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(::GetFileVersionInfoA(path, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>((3u << 16) | 2u));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>((2009u << 16) | 803u));
  char* name = nullptr;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
  EXPECT_STREQ(name, "Portwright.exe");
}

}  // namespace
