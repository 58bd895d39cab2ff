// Self-registration of a filter module: the setup records a module describes its
// filters with, and the routine that writes and removes the COM class keys and
// the filter mapper's entries for every class in g_Templates.
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <strmif.h>

// A media type a pin handles: pointers to the major type and the subtype.
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE, *PAMOVIESETUP_MEDIATYPE, *LPAMOVIESETUP_MEDIATYPE;

// A pin as the filter mapper records it: name, direction, instance flags and types.
typedef REGFILTERPINS AMOVIESETUP_PIN, *PAMOVIESETUP_PIN, *LPAMOVIESETUP_PIN;

// A filter as the filter mapper records it.
typedef struct _AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const WCHAR* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
} AMOVIESETUP_FILTER, *PAMOVIESETUP_FILTER, *LPAMOVIESETUP_FILTER;

// Registers (TRUE) or unregisters (FALSE) every class of g_Templates: the class
// keys under HKEY_CLASSES_ROOT and, for templates with a setup record, the filter
// mapper's entry. A registration that fails part way removes the class keys it
// created and the mapper entries it made before returning the failure. Safe on a
// thread of any apartment, or none.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
