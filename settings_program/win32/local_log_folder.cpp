#include "local_log_folder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/win32/log_folder_win32.h"

namespace qvx::win32 {
namespace {

std::string ErrorText(unsigned long code) { return "error " + std::to_string(code); }

}  // namespace

LogFolder::Place LocalLogFolder::Find() {
  const LogFolderPlace place = MakeLogFolder();
  return {place.folder, place.error != 0 ? ErrorText(place.error) : std::string()};
}

std::string LocalLogFolder::Show(const std::string& folder) {
  // The shell's folder window may need COM on this thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // The folder window of explorer.exe by name: a folder's own "open" verb may go through DDE to a
  // folder server that is not there (Wine's is not), and then says it opened what it did not.
  const std::string quoted = "\"" + folder + "\"";
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteA(nullptr, "open", "explorer.exe", quoted.c_str(), nullptr, SW_SHOWNORMAL));
  const DWORD error = ::GetLastError();
  if (SUCCEEDED(com)) ::CoUninitialize();
  // Above 32 is success; below, the shell's own code or the system's.
  if (result > 32) return {};
  return ErrorText(error != 0 ? error : static_cast<unsigned long>(result));
}

}  // namespace qvx::win32
