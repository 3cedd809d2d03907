// Arbitrary bytes as a language file beside the program, with a few choices taken from the first two
// bytes: one or two copies of it (files of one language), whether and where a German file that
// relabels the language items stands among them, what qvx.cfg holds and what the user's language is.
// The submenu is built, every language is chosen, the menu relabelled and every text looked up.
// Nothing may crash; every item's file is one of the folder's own; a relabelled item still selects
// the file it was built from; the texts fit the platform's buffers; choosing "默认" gives back every
// built-in text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tray_menu.h"
#include "settings/language_pack.h"
#include "settings/profile_file.h"
#include "support/fake_program_folder.h"

namespace {

using qvx::LanguagePack;
using qvx::Menu;
using qvx::MenuItem;

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string kProgramFolder = "C:\\QVX";
const std::string kDocuments = "C:\\Docs";
const std::string kConfigFolder = kDocuments + "\\Velmora Files";
const std::string kConfigFile = kConfigFolder + "\\qvx.cfg";
constexpr uint32_t kBuiltIn = LanguagePack::kBuiltInItemId;
constexpr std::size_t kTextBufferBytes = 1024;

const std::string kGerman =
    "[Language]\r\nLanguage=1031\r\n[Text]\r\n6=Verbunden!\r\n[128]\r\n|0|0=Sprache\r\n32776=..\\..\\x\r\n"
    "32777=/etc/passwd\r\n32778=Deutsch\r\n";

// The tray menu as the program defines it.
Menu Menu128() { return qvx::BuiltInTrayMenu(); }

// The ids and kinds of the whole tree, which relabelling must leave alone.
std::string Structure(const Menu& menu) {
  std::string out;
  for (const MenuItem& item : menu) {
    out += std::to_string(static_cast<int>(item.kind)) + ":" + std::to_string(item.id) + "(" +
           Structure(item.submenu) + ")";
  }
  return out;
}

void CheckTextsFit(const Menu& menu) {
  for (const MenuItem& item : menu) {
    Check(item.text.bytes.size() < kTextBufferBytes);
    CheckTextsFit(item.submenu);
  }
}

// Every item of `builtIn` has its built-in text again in `menu`.
void CheckBuiltInTexts(const Menu& menu, const Menu& builtIn) {
  Check(menu.size() >= builtIn.size());
  for (std::size_t p = 0; p < builtIn.size(); ++p) {
    if (builtIn[p].kind == MenuItem::Kind::Separator) continue;
    Check(menu[p].text == builtIn[p].text);
    CheckBuiltInTexts(menu[p].submenu, builtIn[p].submenu);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choices = data[0];
  const uint8_t user = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  qvx::test::MemoryProfileStorage storage;
  storage.folders = {kDocuments};
  qvx::test::FakeProgramFolder folder(storage, kProgramFolder);
  const int copies = 1 + (choices & 0x01);
  const int german = (choices >> 1) % 3;  // none, before the copies, after them
  if (german == 1) folder.Add("Deutsch.lng", kGerman);
  for (int i = 0; i < copies; ++i) folder.Add("F" + std::to_string(i) + ".lng", bytes);
  if (german == 2) folder.Add("Deutsch.lng", kGerman);

  const uint16_t ownLanguage = static_cast<uint16_t>(qvx::ProfileFile(bytes).ReadInt("Language", "Language", 0));
  const uint16_t candidates[] = {0, 1031, ownLanguage, static_cast<uint16_t>(user * 257)};
  switch ((choices >> 3) % 3) {
    case 0:
      break;  // no qvx.cfg
    case 1:
      storage.folders.insert(kConfigFolder);
      storage.files[kConfigFile] = "[Main]\r\nLanguage=" + std::to_string(candidates[(choices >> 5) % 4]) + "\r\n";
      break;
    default:
      storage.folders.insert(kConfigFolder);
      storage.files[kConfigFile] = bytes;
      break;
  }

  LanguagePack pack(storage, folder, {kProgramFolder, '\\', 259, kConfigFile, kConfigFolder});
  pack.SelectStartupLanguage(candidates[user % 4]);
  const std::string startup = pack.CurrentLanguageFile();
  Check(startup.empty() || folder.FileExists(startup));

  const Menu builtIn = Menu128();
  Menu menu = Menu128();
  const uint32_t selected = pack.BuildLanguageMenu(menu[0].submenu[0].submenu);
  const uint32_t last = pack.LastLanguageId();
  Check(last >= kBuiltIn && last <= LanguagePack::kLastItemId);
  Check(selected == kBuiltIn || (selected > kBuiltIn && selected <= last));
  Check(qvx::IsChecked(menu, selected));
  const std::string shape = Structure(menu);

  // The file of each item before anything is relabelled: one of the folder's own.
  std::vector<std::string> files;
  for (uint32_t id = kBuiltIn + 1; id <= last; ++id) {
    pack.ApplyLanguage(menu, id);
    const std::string path = pack.CurrentLanguageFile();
    const std::string prefix = kProgramFolder + "\\";
    Check(path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0);
    Check(path.find('\\', prefix.size()) == std::string::npos && folder.FileExists(path));
    Check(pack.SelectedLanguageId() == id && qvx::IsChecked(menu, id));
    files.push_back(path);
  }

  const uint32_t another = kBuiltIn + 1 + static_cast<uint32_t>(user % 4);
  for (const uint32_t id : {another, last}) {
    pack.ApplyLanguage(menu, id);
    pack.TranslateMenu(menu, builtIn, 128);
    Check(Structure(menu) == shape);
    CheckTextsFit(menu);
    Check(pack.GetLangText("6", "d").bytes.size() < kTextBufferBytes);
  }
  for (int key = 0; key <= 10; ++key) {
    Check(pack.GetLangText(std::to_string(key).c_str(), "d").bytes.size() < kTextBufferBytes);
  }
  // Relabelled as they now are, the items still select the files they were built from.
  for (uint32_t id = kBuiltIn + 1; id <= last; ++id) {
    pack.ApplyLanguage(menu, id);
    Check(pack.CurrentLanguageFile() == files[id - kBuiltIn - 1]);
  }

  pack.ApplyLanguage(menu, kBuiltIn);
  pack.TranslateMenu(menu, builtIn, 128);
  Check(pack.CurrentLanguageFile().empty());
  CheckBuiltInTexts(menu, builtIn);
  Check(pack.GetLangText("6", "Connected!") == qvx::UiText("Connected!"));
  return 0;
}
