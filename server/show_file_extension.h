// The .molvane extension in the platform's table of source filters by extension
// (HKEY_CLASSES_ROOT\Media Type\Extensions), through which IGraphBuilder::RenderFile
// and players pick the filter for a show file.
#pragma once

#include <windows.h>

// Writes the extension's key with the filter's class as its source filter.
HRESULT RegisterShowFileExtension();
// Removes the key when it names the filter; another program's claim on the extension
// stays. S_OK when there is nothing to remove.
HRESULT UnregisterShowFileExtension();
