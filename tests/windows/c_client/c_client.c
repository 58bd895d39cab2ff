/* A client written in C against the public header alone: it loads Molvane.ax
 * from beside itself, creates the filter through the module's class factory and
 * calls every method of ITransitionControl, ITransitionFormat, ITransitionStyle and
 * ITransitionPictures through the C vtables. Exits non-zero on the first
 * unexpected result. */
#define COBJMACROS
#include <initguid.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "molvane.h"

/* STDAPICALLTYPE is __stdcall on 32-bit x86, where the callee clears the stack; a pointer type
   without it would unbalance the stack at each call. */
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFunction)(void);

/* A mismatch is counted and the run goes on; main turns a non-zero count into exit status 1. */
static int failures = 0;

/* Every kind with its value and name, as a client builds its own table from the list. */
#define KIND_ROW(name, value, toolName, summary) {name, value, toolName},
/* Rows keep the list's order, which main relies on when it expects row 1 to be CrossDissolve with
   value 1 and the name "dissolve". */
static const struct {
  TransitionKind kind;
  LONG value;
  const char* name;
} kinds[] = {MOLVANE_TRANSITION_KINDS(KIND_ROW)};
#undef KIND_ROW

/* The match is exact, so S_FALSE fails where S_OK is expected. HRESULT is a 32-bit LONG, so main
   also passes plain numbers such as the stride; a mismatching 964 would print as 0x000003c4. */
static void Expect(const char* what, HRESULT actual, HRESULT expected) {
  if (actual == expected) return;
  printf("%s: 0x%08lx, expected 0x%08lx\n", what, (unsigned long)actual, (unsigned long)expected);
  failures++;
}

/* Ends the process as soon as the verdict is in, as the GoogleTest programs do: Wine
 * now and then faults in a process's exit teardown (the system DLLs' detach after
 * their threads were cut off), which would turn a pass into a crash. */
static int Finish(int status) {
  /* TerminateProcess skips the C runtime's own flush at exit, so text still buffered for a pipe or
     file would be lost without these calls. */
  fflush(stdout);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), (UINT)status);
  return status;
}

int main(void) {
  /* Static storage keeps a whole frame off the stack, fills it with zeros and keeps the pointer
     given to SetImages valid until the process ends. */
  static BYTE image[MOLVANE_FRAME_BYTES];
  HMODULE module = LoadLibraryW(L"Molvane.ax");
  GetClassObjectFunction getClassObject;
  CanUnloadNowFunction canUnloadNow;
  /* The interface pointers start as null, so a call that fails without writing its out parameter
     is caught by the null tests below. */
  IClassFactory* factory = NULL;
  ITransitionControl* control = NULL;
  IUnknown* unknown = NULL;
  ITransitionFormat* format = NULL;
  ITransitionPictures* pictures = NULL;
  ITransitionStyle* style = NULL;
  int i;

  if (!module) {
    printf("Molvane.ax could not be loaded (error %lu)\n", GetLastError());
    return Finish(1);
  }
  /* The class object comes straight from the export, so the filter need not be registered. Going
     through void* avoids a warning about mismatched function types. */
  getClassObject = (GetClassObjectFunction)(void*)GetProcAddress(module, "DllGetClassObject");
  canUnloadNow = (CanUnloadNowFunction)(void*)GetProcAddress(module, "DllCanUnloadNow");
  if (!getClassObject || !canUnloadNow) {
    printf("Molvane.ax lacks its exports\n");
    return Finish(1);
  }

  /* In C, REFCLSID and REFIID are pointers, hence the & before each identifier. */
  Expect("DllGetClassObject", getClassObject(&CLSID_Molvane, &IID_IClassFactory, (void**)&factory), S_OK);
  if (!factory) return Finish(1);
  Expect("CreateInstance",
         IClassFactory_CreateInstance(factory, NULL, &IID_ITransitionControl, (void**)&control), S_OK);
  /* Each reference taken here has to be given back before the DllCanUnloadNow check at the end. */
  IClassFactory_Release(factory);
  if (!control) return Finish(1);

  Expect("SetImages", ITransitionControl_SetImages(control, image, NULL), S_OK);
  Expect("SetDuration", ITransitionControl_SetDuration(control, 2.5), S_OK);
  Expect("SetDuration(-1)", ITransitionControl_SetDuration(control, -1.0), E_INVALIDARG);
  Expect("SetFrameInterval", ITransitionControl_SetFrameInterval(control, 0.04), S_OK);
  Expect("SetFrameInterval(0)", ITransitionControl_SetFrameInterval(control, 0.0), E_INVALIDARG);
  Expect("SetTransitionType", ITransitionControl_SetTransitionType(control, FadeThroughBlack), S_OK);
  /* The count is compared first; if it differs, || stops there and row 1 is not read. */
  if (sizeof kinds / sizeof kinds[0] != MOLVANE_TRANSITION_KIND_COUNT || kinds[1].kind != CrossDissolve ||
      kinds[1].value != 1 || strcmp(kinds[1].name, "dissolve") != 0) {
    printf("the kind list, its count and the enumeration disagree\n");
    failures++;
  }
  /* The tool name serves as the label, so a refused kind is named in the output. */
  for (i = 0; i < MOLVANE_TRANSITION_KIND_COUNT; i++) {
    Expect(kinds[i].name, ITransitionControl_SetTransitionType(control, kinds[i].value), S_OK);
  }
  Expect("QueryInterface", ITransitionControl_QueryInterface(control, &IID_IUnknown, (void**)&unknown), S_OK);
  if (unknown) IUnknown_Release(unknown);
  Expect("QueryInterface(ITransitionFormat)",
         ITransitionControl_QueryInterface(control, &IID_ITransitionFormat, (void**)&format), S_OK);
  /* A failed query has already been counted; the block is skipped and the remaining interfaces are
     still tried. */
  if (format) {
    LONG width = 0, height = 0, stride = 0, frameBytes = 0;
    WORD bitCount = 0;
    /* At 24 bits a row of 321 pixels takes 321 x 3 = 963 bytes, which is no multiple of four, so
       the stride check covers a row that does not end on a four-byte boundary. */
    Expect("SetFrameFormat", ITransitionFormat_SetFrameFormat(format, 321, 241, 24), S_OK);
    /* This refused call comes before GetFrameFormat on purpose: the stride and size compared below
       must still be those of the 24-bit format. */
    Expect("SetFrameFormat(16 bits)", ITransitionFormat_SetFrameFormat(format, 321, 241, 16), E_INVALIDARG);
    Expect("GetFrameFormat",
           ITransitionFormat_GetFrameFormat(format, &width, &height, &bitCount, &stride, &frameBytes), S_OK);
    Expect("stride", stride, MOLVANE_FRAME_STRIDE(321, 24));
    Expect("frameBytes", frameBytes, MOLVANE_FRAME_SIZE(321, 241, 24));
    Expect("GetFrameFormat(NULL)",
           ITransitionFormat_GetFrameFormat(format, NULL, &height, &bitCount, &stride, &frameBytes),
           E_POINTER);
    Expect("SetFrameIntervalTime", ITransitionFormat_SetFrameIntervalTime(format, 333667), S_OK);
    Expect("SetFrameIntervalTime(0)", ITransitionFormat_SetFrameIntervalTime(format, 0), E_INVALIDARG);
    Expect("SetSmoothBlend", ITransitionFormat_SetSmoothBlend(format, TRUE), S_OK);
    ITransitionFormat_Release(format);
  }
  Expect("QueryInterface(ITransitionPictures)",
         ITransitionControl_QueryInterface(control, &IID_ITransitionPictures, (void**)&pictures), S_OK);
  if (pictures) {
    /* The value 1 is a marker that is never dereferenced. As it is not null, finding null
       afterwards proves that GetPicturePaths wrote both pointers. */
    LPWSTR from = (LPWSTR)1, to = (LPWSTR)1;
    Expect("LoadPictures(no paths)", ITransitionPictures_LoadPictures(pictures, NULL, NULL, MOLVANE_FIT_CROP),
           S_OK);
    Expect("LoadPictures(fit 3)", ITransitionPictures_LoadPictures(pictures, NULL, NULL, 3), E_INVALIDARG);
    Expect("GetPicturePaths", ITransitionPictures_GetPicturePaths(pictures, &from, &to), S_OK);
    /* Turns the condition into an HRESULT for Expect: if either pointer is not null, the line
       printed shows 0x80004005 against 0x00000000. */
    Expect("no paths", from == NULL && to == NULL ? S_OK : E_FAIL, S_OK);
    Expect("GetPicturePaths(NULL)", ITransitionPictures_GetPicturePaths(pictures, NULL, &to), E_POINTER);
    ITransitionPictures_Release(pictures);
  }
  Expect("QueryInterface(ITransitionStyle)",
         ITransitionControl_QueryInterface(control, &IID_ITransitionStyle, (void**)&style), S_OK);
  if (style) {
    /* SetEdgeSoftness must refuse -1, so a softness still at -1 after GetStyle means that nothing
       was written. */
    LONG curve = -1, thousandths = -1;
    Expect("SetEasing", ITransitionStyle_SetEasing(style, MOLVANE_EASING_IN_OUT), S_OK);
    /* Both refused values are sent before GetStyle, which must still return the accepted curve and
       softness. */
    Expect("SetEasing(4)", ITransitionStyle_SetEasing(style, 4), E_INVALIDARG);
    Expect("SetEdgeSoftness", ITransitionStyle_SetEdgeSoftness(style, MOLVANE_MAXIMUM_EDGE_SOFTNESS), S_OK);
    Expect("SetEdgeSoftness(-1)", ITransitionStyle_SetEdgeSoftness(style, -1), E_INVALIDARG);
    Expect("GetStyle", ITransitionStyle_GetStyle(style, &curve, &thousandths), S_OK);
    Expect("curve", curve, MOLVANE_EASING_IN_OUT);
    Expect("thousandths", thousandths, MOLVANE_MAXIMUM_EDGE_SOFTNESS);
    Expect("GetStyle(NULL)", ITransitionStyle_GetStyle(style, NULL, &thousandths), E_POINTER);
    ITransitionStyle_Release(style);
  }
  /* The last reference goes before the module is asked whether it can unload; an object still
     alive would normally make it answer S_FALSE. */
  ITransitionControl_Release(control);
  Expect("DllCanUnloadNow", canUnloadNow(), S_OK);

  printf("%s\n", failures ? "C client: failed" : "C client: every call answered as documented");
  return Finish(failures ? 1 : 0);
}
