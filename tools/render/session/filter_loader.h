// Creates the Molvane filter: through its registration when there is one, else from
// Molvane.ax in the tool's own folder through the module's DllGetClassObject.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

namespace molvane::render {

constexpr const wchar_t* kModuleFileName = L"Molvane.ax";

// On success *how says where the filter came from ("registered" or the module path).
// On failure one line naming the problem in *error.
HRESULT CreateMolvaneFilter(IBaseFilter** filter, std::string* how, std::string* error);

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();

}  // namespace molvane::render
