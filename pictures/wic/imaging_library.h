// The Windows Imaging Component, loaded when a picture is first decoded rather than with
// the module: a client that never decodes a picture file loads no imaging code.
#pragma once

#include <wincodec.h>
#include <windows.h>

namespace molvane::pictures {

// One use of WIC: the library loaded and an imaging factory made on Open, both let go
// on destruction. The calling thread is given the multithreaded apartment for that
// long if it has none, as the decoders may need COM.
class ImagingLibrary {
 public:
  ImagingLibrary() = default;
  ~ImagingLibrary();
  ImagingLibrary(const ImagingLibrary&) = delete;
  ImagingLibrary& operator=(const ImagingLibrary&) = delete;

  // S_OK, or the error of loading the library or making the factory.
  HRESULT Open();
  // Null until Open succeeds; owned.
  IWICImagingFactory* Factory() const { return factory; }

 private:
  HMODULE module = nullptr;
  IWICImagingFactory* factory = nullptr;
  bool uninitialize = false;  // this object entered the apartment, and leaves it
};

}  // namespace molvane::pictures
