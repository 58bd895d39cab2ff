// A sink filter with one input pin that writes what it is given into a file. The pin
// offers IStream over the file, which is how a muxer writes its output (headers
// patched in place at the end), and IMemInputPin for pushed samples, each written at
// the byte offset of its start time.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

#include "file_stream.h"
#include "one_pin_filter.h"

namespace molvane::render {

// {0ABC9149-F30D-43DE-85D0-74525A0E0F75}
constexpr CLSID kFileSinkClassId = {
    0x0abc9149, 0xf30d, 0x43de, {0x85, 0xd0, 0x74, 0x52, 0x5a, 0x0e, 0x0f, 0x75}};
constexpr const wchar_t* kFileSinkPinName = L"In";

class FileSinkFilter final : public OnePinFilter {
 public:
  // Creates the filter with the file opened (created or truncated) at path; one reference.
  // Writes past sizeLimit bytes fail (see FileStream::Open).
  static HRESULT Create(const std::wstring& path, FileSinkFilter** filter,
                        ULONGLONG sizeLimit = kNoSizeLimit);

  // The file's storage, for closing it and reading what failed.
  FileStream& Stream() { return stream_; }

 private:
  class InputPin;
  FileSinkFilter();
  ~FileSinkFilter() override;
  IPin* Pin() override;
  void SignalEndOfStream();

  FileStream stream_;
  InputPin* pin_ = nullptr;
};

}  // namespace molvane::render
