#include "platform/linux/text_decoding.h"

#include <iconv.h>

#include <cerrno>

namespace qvx {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

std::string Replaced(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += kReplacement;
    }
  }
  return out;
}

}  // namespace

std::string DecodeUiText(const UiText& text) {
  if (text.IsUtf8() || text.codePage == UiText::kSystemCodePage) return text.bytes;
  const std::string from = "CP" + std::to_string(text.codePage);
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Replaced(text.bytes);
  std::string in = text.bytes;
  std::string out;
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or cut sequence: one byte is replaced and the rest goes on.
      out += kReplacement;
      ++inPtr;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace qvx
