// The module Molvane.ax: the classes it serves (the filter and its property page), the
// records the filter mapper keeps for the filter, and the exported entry points. The work is done by the base
// layer's server support from the table and the records here.
// clang-format off
#include <windows.h>
#include <dshow.h>

// This file defines the module's class identifier: the platform headers come
// first so that only the identifiers of molvane.h are defined here.
#include <initguid.h>
#include "molvane.h"

#include <iterator>

#include "class_factory.h"
#include "property_page.h"
#include "registration.h"
#include "show_file_signature.h"
#include "transition_filter.h"
// clang-format on

namespace {

// The pin's media types as the mapper records them: any video. The pin itself
// offers one type, the frame format in force: RGB24 unless the client asks for
// RGB32, at the size it chose.
const AMOVIESETUP_MEDIATYPE sudPinTypes = {
    &MEDIATYPE_Video,  // clsMajorType
    &GUID_NULL,        // clsMinorType: any subtype
};

WCHAR outputPinName[] = L"Output";  // the mapper's record wants a writable string

const AMOVIESETUP_PIN sudOutputPin = {
    outputPinName,  // strName: the name the mapper lists, not the pin's run-time name
    FALSE,          // bRendered
    TRUE,           // bOutput
    FALSE,          // bZero: the filter always has this pin
    FALSE,          // bMany: and only one of it
    &GUID_NULL,     // clsConnectsToFilter: any filter
    nullptr,        // strConnectsToPin: any pin
    1,              // nMediaTypes
    &sudPinTypes,   // lpMediaType
};

const AMOVIESETUP_FILTER sudTransitionFilter = {
    &CLSID_Molvane,    // clsID
    L"Molvane",        // strName
    MERIT_DO_NOT_USE,  // dwMerit: automatic graph building never picks the filter
    1,                 // nPins
    &sudOutputPin,     // lpPin
};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Molvane", &CLSID_Molvane, CreateTransitionFilter, nullptr, &sudTransitionFilter},
    {L"Molvane Property Page", &CLSID_MolvanePropertyPage, CreateTransitionPropertyPage, nullptr, nullptr},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));

// The classes, then the show file's signature that names the filter: a registration that fails
// part way leaves nothing behind.
STDAPI DllRegisterServer() {
  HRESULT result = AMovieDllRegisterServer2(TRUE);
  if (FAILED(result)) return result;
  result = RegisterShowFileSignature();
  if (FAILED(result)) {
    UnregisterShowFileSignature();
    AMovieDllRegisterServer2(FALSE);
  }
  return result;
}

// The signature first: it must never name a class that is no longer registered.
STDAPI DllUnregisterServer() {
  const HRESULT signature = UnregisterShowFileSignature();
  const HRESULT classes = AMovieDllRegisterServer2(FALSE);
  return FAILED(signature) ? signature : classes;
}

// The C runtime's own DLL entry initialises the runtime and our static data
// first, then calls this.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return DllEntryPoint(instance, reason, reserved);
}
