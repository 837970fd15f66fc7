/*
 * Both directions call the Windows API twice, once without a buffer to learn the size and once to
 * fill a string of that size. The two-argument Utf8Of is strict and reports failure; the
 * one-argument form tries it first and converts leniently only when it refuses.
 */
#include "platform/files/wide_text_windows.h"

#include <windows.h>

std::wstring WideOf(std::string_view utf8) {
  // The API rejects a length of 0, so empty text is answered before the call.
  if (utf8.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

bool Utf8Of(std::wstring_view text, std::string& out) {
  out.clear();
  // Past this point a size of 0 means failure, which empty text is not.
  if (text.empty()) return true;
  int length = static_cast<int>(text.size());
  int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  out.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out.data(), size, nullptr, nullptr);
  return true;
}

std::string Utf8Of(std::wstring_view text) {
  std::string out;
  if (Utf8Of(text, out)) return out;
  // Without WC_ERR_INVALID_CHARS an unpaired surrogate is replaced instead of failing the call.
  int length = static_cast<int>(text.size());
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<size_t>(size > 0 ? size : 0));
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}
