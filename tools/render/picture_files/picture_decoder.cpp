/*
 * Loads picture files as frames through DecodePictureFile and turns a failing result into one line
 * that a user can act on. LoadPicture handles one file, CheckPicture runs it on a tiny frame to
 * learn whether the file decodes, and LoadPictures runs it over a list or falls back to the
 * built-in pictures. After a failure PictureProblem looks at the file again, at its size, its
 * first bytes and its TIFF directory, because the result code alone often does not tell the cause.
 */
#include "picture_decoder.h"

#include <cstring>
#include <vector>

#include "builtin_pictures.h"
#include "text.h"

namespace molvane::render {
namespace {

// Whether the file begins as a PNG, JPEG, GIF, BMP or TIFF does.
bool HasPictureSignature(const std::wstring& path) {
  unsigned char head[8] = {};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD read = 0;
  const BOOL done = ReadFile(file, head, sizeof head, &read, nullptr);
  CloseHandle(file);
  // The longest signatures need 4 bytes, and a file shorter than that is treated as having none.
  if (!done || read < 4) return false;
  return std::memcmp(head, "\x89PNG", 4) == 0 || (head[0] == 0xFF && head[1] == 0xD8) ||
         std::memcmp(head, "GIF8", 4) == 0 || std::memcmp(head, "BM", 2) == 0 ||
         std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0;
}

// The file's size in bytes; -1 when it cannot be known.
long long FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // A folder has no size of its own to report, and -1 keeps PictureProblem from calling it an
  // empty picture.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return -1;
  // The size comes in two 32-bit halves; the high one is widened before the shift so that files of
  // 4 GB and more come out right.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

constexpr unsigned kTiffPhotometricTag = 262;
constexpr unsigned kTiffYCbCr = 6;

// The photometric interpretation the first directory of a TIFF file states, read whole
// from the file; 0 when the file is no TIFF or its directory lies past the end.
unsigned TiffPhotometric(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  unsigned photometric = 0;
  std::uint8_t header[8] = {};
  DWORD read = 0;
  if (ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header &&
      (std::memcmp(header, "II*\0", 4) == 0 || std::memcmp(header, "MM\0*", 4) == 0)) {
    const bool little = header[0] == 'I';
    // Reads a number of size bytes in the file's own byte order. The bytes 06 01 in an "II" file
    // and 01 06 in an "MM" file both give 0x0106.
    auto number = [little](const std::uint8_t* bytes, int size) {
      std::uint32_t value = 0;
      for (int index = 0; index < size; ++index)
        value |= std::uint32_t(bytes[little ? index : size - 1 - index]) << (8 * index);
      return value;
    };
    LARGE_INTEGER at = {};
    // Bytes 4 to 7 of the header hold the offset of the first directory, which may lie anywhere in
    // the file, hence the seek.
    at.QuadPart = number(header + 4, 4);
    std::uint8_t count[2] = {};
    if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, count, 2, &read, nullptr) &&
        read == 2) {
      // The directory starts with a 2-byte count of entries of 12 bytes each. The count cannot
      // exceed 65535, so a damaged file asks for at most 786420 bytes here.
      std::vector<std::uint8_t> entries(std::size_t(number(count, 2)) * 12);
      if (ReadFile(file, entries.data(), static_cast<DWORD>(entries.size()), &read, nullptr) &&
          read == entries.size()) {
        for (std::size_t entry = 0; entry < entries.size(); entry += 12) {
          // An entry has its tag in bytes 0 and 1 and its value from byte 8. This value is a
          // 2-byte number, which sits at the start of that field in either byte order.
          if (number(&entries[entry], 2) == kTiffPhotometricTag) photometric = number(&entries[entry + 8], 2);
        }
      }
    }
  }
  CloseHandle(file);
  return photometric;
}

std::string PictureProblem(const std::wstring& path, HRESULT result) {
  const std::string name = "picture '" + Utf8(path) + "'";
  // Checked before the result code, since an empty file is the plainest cause whatever the decoder
  // reported. A missing file gives -1 and so goes on to the switch.
  if (FileBytes(path) == 0) return name + " is empty";
  // Wine's TIFF decoder takes no YCbCr colour, and fails on such a file as on a damaged one.
  if (FAILED(result) && TiffPhotometric(path) == kTiffYCbCr)
    return name + " is a YCbCr TIFF, which the system's decoder cannot read: save it as RGB";
  switch (result) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED): {
      // The folder test comes first because the same codes can stand for a folder, for which "does
      // not exist" would mislead.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return name + " is a folder, not a picture";
      if (result == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return name + " cannot be read: access denied";
      return name + " does not exist";
    }
    case WINCODEC_ERR_IMAGESIZEOUTOFRANGE:
      return name + " is empty or larger than " + std::to_string(kLargestPictureSide) + " pixels on a side";
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
      // A decoder refuses a file cut short as one it does not know.
      if (HasPictureSignature(path)) return name + " is damaged or cut short: its decoder cannot read it";
      return name + " is not in a format Windows can decode (PNG, JPEG, BMP, GIF, TIFF)";
    case E_OUTOFMEMORY:
      return name + " is too large to decode in the memory there is";
    case WINCODEC_ERR_BADIMAGE:
    case WINCODEC_ERR_BADHEADER:
    case WINCODEC_ERR_FRAMEMISSING:
    case WINCODEC_ERR_BADSTREAMDATA:
    case WINCODEC_ERR_STREAMREAD:
    case WINCODEC_ERR_STREAMNOTAVAILABLE:
    case HRESULT_FROM_WIN32(ERROR_HANDLE_EOF):
    case E_FAIL:
      return name + " is damaged or cut short: " + DescribeResult(result);
    default:
      return name + " cannot be decoded: " + DescribeResult(result);
  }
}

}  // namespace

HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error, const FrameFormat& format) {
  // *error is written on failure only, so a caller must go by the result and not by whether the
  // text is empty.
  const HRESULT result = DecodePictureFile(factory, path.c_str(), fit, format, frame);
  if (FAILED(result)) *error = PictureProblem(path, result);
  return result;
}

HRESULT CheckPicture(IWICImagingFactory* factory, const std::wstring& path, std::string* error) {
  // The frame is kept tiny because it is thrown away; just the result and the error line reach the
  // caller.
  constexpr FrameFormat kCheckFormat = {16, 16, 24};
  Frame frame;
  return LoadPicture(factory, path, FitMode::Stretch, &frame, error, kCheckFormat);
}

HRESULT LoadPictures(IWICImagingFactory* factory, const std::vector<std::wstring>& paths, FitMode fit,
                     const FrameFormat& format, std::vector<Frame>* pictures, std::string* error) {
  // No paths means the built-in pictures, which replace what *pictures held. Given paths are
  // appended to it instead.
  if (paths.empty()) {
    *pictures = BuiltinPictures(fit, format);
    return S_OK;
  }
  pictures->reserve(paths.size());
  for (const std::wstring& path : paths) {
    Frame frame;
    const HRESULT result = LoadPicture(factory, path, fit, &frame, error, format);
    // Frames loaded before the failure stay in *pictures, so a caller that goes on after an error
    // must not take it for the full set.
    if (FAILED(result)) return result;
    pictures->push_back(std::move(frame));
  }
  return S_OK;
}

}  // namespace molvane::render
