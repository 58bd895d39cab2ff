// Show files for the tests: a folder of its own below the temporary folder, with
// files and pictures written into it and all removed again; and the process's debug
// output, caught while a DebugOutput lives.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace molvane::testing {

// Writes a 24-bit BMP of one colour, which any picture decoder reads.
inline bool WriteSolidBitmap(const std::wstring& path, int width, int height, BYTE blue, BYTE green,
                             BYTE red) {
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u,
              pixels = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + pixels;
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::vector<BYTE> rows(pixels, 0);
  for (DWORD row = 0; row < static_cast<DWORD>(height); ++row) {
    for (DWORD column = 0; column < static_cast<DWORD>(width); ++column) {
      BYTE* pixel = &rows[row * stride + column * 3];
      pixel[0] = blue;
      pixel[1] = green;
      pixel[2] = red;
    }
  }
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote = WriteFile(handle, &file, sizeof file, &written, nullptr) &&
                     WriteFile(handle, &info, sizeof info, &written, nullptr) &&
                     WriteFile(handle, rows.data(), pixels, &written, nullptr);
  CloseHandle(handle);
  return wrote;
}

class ShowFolder {
 public:
  ShowFolder() {
    wchar_t temporary[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temporary);
    if (length == 0 || length >= MAX_PATH) return;
    const std::wstring folder = std::wstring(temporary) + L"molvane-show-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(GetTickCount());
    if (CreateDirectoryW(folder.c_str(), nullptr)) path_ = folder + L"\\";
  }
  ~ShowFolder() {
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) DeleteFileW(file->c_str());
    if (!path_.empty()) RemoveDirectoryW(path_.c_str());
  }
  ShowFolder(const ShowFolder&) = delete;
  ShowFolder& operator=(const ShowFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  // The folder with its trailing separator.
  const std::wstring& Path() const { return path_; }

  // A solid BMP as the file `name` of the folder (WriteSolidBitmap); its path, or empty.
  std::wstring Picture(const std::wstring& name, int width, int height, BYTE blue, BYTE green, BYTE red) {
    const std::wstring file = path_ + name;
    files_.push_back(file);
    return WriteSolidBitmap(file, width, height, blue, green, red) ? file : std::wstring();
  }

  // Writes bytes as the file `name` of the folder; its path, or empty on failure.
  std::wstring Write(const std::wstring& name, const std::string& bytes) {
    const std::wstring file = path_ + name;
    HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    DWORD written = 0;
    const BOOL wrote = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
    files_.push_back(file);
    return wrote && written == bytes.size() ? file : std::wstring();
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

// The lines passed to OutputDebugString while this lives, seen as the exception
// through which the system hands them to a debugger.
class DebugOutput {
 public:
  DebugOutput() {
    Instance() = this;
    handler_ = AddVectoredExceptionHandler(1, Catch);
  }
  ~DebugOutput() {
    if (handler_) RemoveVectoredExceptionHandler(handler_);
    Instance() = nullptr;
  }
  DebugOutput(const DebugOutput&) = delete;
  DebugOutput& operator=(const DebugOutput&) = delete;

  std::string Text() {
    std::lock_guard<std::mutex> guard(lock_);
    return text_;
  }

 private:
  static DebugOutput*& Instance() {
    static DebugOutput* instance = nullptr;
    return instance;
  }
  static LONG CALLBACK Catch(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    DebugOutput* output = Instance();
    if (!output || record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    // The wide form comes first; when no debugger takes it, the system passes the
    // same text on in the narrow form, which this leaves alone.
    constexpr DWORD kWideDebugPrint = 0x4001000A;
    if (record.ExceptionCode == kWideDebugPrint) {
      const auto* text = reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]);
      std::lock_guard<std::mutex> guard(output->lock_);
      for (std::size_t index = 0; text && text[index]; ++index) {
        output->text_ += text[index] < 0x80 ? static_cast<char>(text[index]) : '?';
      }
      output->wide_ = true;
    } else if (record.ExceptionCode == DBG_PRINTEXCEPTION_C) {
      const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
      std::lock_guard<std::mutex> guard(output->lock_);
      if (!output->wide_ && text) output->text_ += text;
    } else {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  void* handler_ = nullptr;
  std::mutex lock_;
  std::string text_;
  bool wide_ = false;
};

}  // namespace molvane::testing
