// The property page driven as a graph editor drives it, with Molvane.ax loaded: the page
// created from the filter's ISpecifyPropertyPages, given the filter, activated on a
// window, its controls set by messages, applied, and the filter's settings read back;
// a refused value leaves every setting as it was, and the size and depth are greyed
// while the pin is connected. The page's windows need an X display: CTest runs this
// program under tools/with-display.sh.
// clang-format off
#include <windows.h>
#include <dshow.h>
#include <ocidl.h>

// This file defines the identifiers the test creates by name.
#include <initguid.h>
#include "molvane.h"
// clang-format on

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "com_test.h"
#include "grabber_graph.h"
#include "module_class.h"
#include "page_resource.h"
#include "show_files.h"

namespace molvane::testing {
namespace {

// The settings as the filter saves them (the record's layout is the public header's),
// its format and its style.
struct FilterSettings {
  LONG kind = 0;
  LONGLONG duration = 0, interval = 0;
  bool smooth = false;
  LONG width = 0, height = 0;
  WORD bitCount = 0;
  LONG easing = 0, softness = 0;
  bool operator==(const FilterSettings& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};

FilterSettings ReadBack(IUnknown* filter) {
  FilterSettings settings;
  ComPtr<IPersistStream> persist;
  ComPtr<IStream> stream;
  EXPECT_EQ(filter->QueryInterface(IID_IPersistStream, &persist), S_OK);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  if (!persist || !stream) return settings;
  EXPECT_EQ(persist->Save(stream.Get(), FALSE), S_OK);
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream.Get(), &memory);
  const auto* record = static_cast<const BYTE*>(GlobalLock(memory));
  std::memcpy(&settings.kind, record + 8, 4);
  std::memcpy(&settings.duration, record + 12, 8);
  std::memcpy(&settings.interval, record + 20, 8);
  settings.smooth = record[40] != 0;
  GlobalUnlock(memory);
  ComPtr<ITransitionFormat> format;
  ComPtr<ITransitionStyle> style;
  LONG stride = 0, frameBytes = 0;
  EXPECT_EQ(filter->QueryInterface(IID_ITransitionFormat, &format), S_OK);
  EXPECT_EQ(
      format->GetFrameFormat(&settings.width, &settings.height, &settings.bitCount, &stride, &frameBytes),
      S_OK);
  EXPECT_EQ(filter->QueryInterface(IID_ITransitionStyle, &style), S_OK);
  EXPECT_EQ(style->GetStyle(&settings.easing, &settings.softness), S_OK);
  return settings;
}

// The frame's side of the page: it records what the page tells it.
class RecordingSite : public IPropertyPageSite {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IPropertyPageSite) {
      *object = static_cast<IPropertyPageSite*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
    statusChanges.push_back(flags);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
    *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

  std::vector<DWORD> statusChanges;
};

class PropertyPage : public ComTest {
 protected:
  void SetUp() override {
    if (GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0) {
      GTEST_SKIP() << "no X display, and Xvfb could not be started: the page's windows need one";
    }
    ComTest::SetUp();
    module = LoadLibraryW(WindowsPath(MOLVANE_MODULE_PATH).c_str());
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(Create(CLSID_Molvane, IID_IBaseFilter, filter), S_OK);

    ComPtr<ISpecifyPropertyPages> specify;
    ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, &specify), S_OK);
    CAUUID pages = {};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    const CLSID pageClass = pages.pElems[0];
    CoTaskMemFree(pages.pElems);
    EXPECT_EQ(pageClass, CLSID_MolvanePropertyPage);
    ASSERT_EQ(Create(pageClass, IID_IPropertyPage, page), S_OK);

    frame = CreateWindowExW(0, L"STATIC", L"Properties", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(page->SetPageSite(&site), S_OK);
    PROPPAGEINFO info = {};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"Molvane");
    EXPECT_GT(info.size.cx, 0);
    CoTaskMemFree(info.pszTitle);
    area = {0, 0, info.size.cx, info.size.cy};
  }
  void TearDown() override {
    if (page) {
      page->Deactivate();
      page->SetObjects(0, nullptr);
      page->SetPageSite(nullptr);
    }
    page.Reset();
    if (frame) DestroyWindow(frame);
    filter.Reset();
  }

  // An object of the module's class, as its class factory makes it.
  template <typename Interface>
  HRESULT Create(REFCLSID clsid, REFIID iid, ComPtr<Interface>& object) {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    HRESULT result = getClassObject ? getClassObject(clsid, IID_IClassFactory, &factory) : E_FAIL;
    if (SUCCEEDED(result)) result = factory->CreateInstance(nullptr, iid, &object);
    return result;
  }

  void Open() {
    IUnknown* objects[] = {filter.Get()};
    ASSERT_EQ(page->SetObjects(1, objects), S_OK);
    ASSERT_EQ(page->Activate(frame, &area, FALSE), S_OK);
    dialog = GetWindow(frame, GW_CHILD);
    ASSERT_NE(dialog, nullptr);
  }

  std::wstring Text(int control) {
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, control, text, 512);
    return text;
  }
  void Type(int control, const wchar_t* text) { SetDlgItemTextW(dialog, control, text); }
  // Selects the combo box's item by its text, telling the page as a click would.
  void Choose(int control, const wchar_t* item) {
    HWND combo = GetDlgItem(dialog, control);
    const LRESULT index =
        SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
    ASSERT_GE(index, 0) << "no item " << index;
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }

  // With MOLVANE_PAGE_SCREENSHOT naming a file, the page as it is drawn now, as a BMP
  // (the README's picture of the page is made this way).
  void SaveScreenshot() {
    wchar_t path[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"MOLVANE_PAGE_SCREENSHOT", path, MAX_PATH) == 0) return;
    // The page painted first: its controls draw themselves from the message queue.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 500;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(10);
    }
    RECT bounds = {};
    GetClientRect(dialog, &bounds);
    HDC screen = GetDC(dialog), memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof info.bmiHeader, bounds.right, bounds.bottom, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, bounds.right, bounds.bottom, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD stride = (static_cast<DWORD>(bounds.right) * 3 + 3) & ~3u;
    const DWORD pixels = stride * static_cast<DWORD>(bounds.bottom);
    BITMAPFILEHEADER file = {0x4D42, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader + pixels), 0, 0,
                             static_cast<DWORD>(sizeof file + sizeof info.bmiHeader)};
    HANDLE handle = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(handle, &file, sizeof file, &written, nullptr);
    WriteFile(handle, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
    WriteFile(handle, bits, pixels, &written, nullptr);
    CloseHandle(handle);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(dialog, screen);
  }

  HMODULE module = nullptr;  // stays loaded: objects of it may outlive the test's references
  ComPtr<IBaseFilter> filter;
  ComPtr<IPropertyPage> page;
  RecordingSite site;
  HWND frame = nullptr, dialog = nullptr;
  RECT area = {};
};

TEST_F(PropertyPage, ShowsTheSettingsAndAppliesWhatChanged) {
  ComPtr<ITransitionFormat> format;
  ASSERT_EQ(filter->QueryInterface(IID_ITransitionFormat, &format), S_OK);
  ASSERT_EQ(format->SetFrameIntervalTime(333667), S_OK);
  Open();
  EXPECT_EQ(Text(IDC_KIND), L"dissolve");
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_KIND, CB_GETCOUNT, 0, 0), MOLVANE_TRANSITION_KIND_COUNT);
  EXPECT_EQ(Text(IDC_DURATION), L"0.01");
  EXPECT_EQ(Text(IDC_FPS), L"29.97");
  EXPECT_EQ(Text(IDC_WIDTH), L"320");
  EXPECT_EQ(Text(IDC_HEIGHT), L"240");
  EXPECT_EQ(Text(IDC_DEPTH), L"RGB24");
  EXPECT_EQ(Text(IDC_EASING), L"linear");
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  SaveScreenshot();

  Choose(IDC_KIND, L"cut");
  Type(IDC_DURATION, L"2.5");
  Type(IDC_WIDTH, L"640");
  Type(IDC_HEIGHT, L"360");
  Choose(IDC_DEPTH, L"RGB32");
  Choose(IDC_EASING, L"ease-in-out");
  Type(IDC_SOFTNESS, L"250");
  SendDlgItemMessageW(dialog, IDC_SMOOTH, BM_CLICK, 0, 0);
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  ASSERT_FALSE(site.statusChanges.empty());
  EXPECT_EQ(site.statusChanges.back() & PROPPAGESTATUS_DIRTY, static_cast<DWORD>(PROPPAGESTATUS_DIRTY));

  const HRESULT applied = page->Apply();
  ASSERT_EQ(applied, S_OK) << "the page says: "
                           << std::string(Text(IDC_STATUS).begin(), Text(IDC_STATUS).end());
  FilterSettings expected;
  expected.kind = Cut;
  expected.duration = 25000000;
  expected.interval = 333667;  // the rate left as it was keeps its exact interval
  expected.smooth = true;
  expected.width = 640;
  expected.height = 360;
  expected.bitCount = 32;
  expected.easing = MOLVANE_EASING_IN_OUT;
  expected.softness = 250;
  EXPECT_EQ(ReadBack(filter.Get()), expected);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(Text(IDC_DURATION), L"2.5") << "the page shows the settings applied";
}

// Each refused value leaves every setting as it was, the changes made before it in the
// same Apply included, and says why in the page's one status line.
TEST_F(PropertyPage, ARefusedValueChangesNothingAndSaysWhy) {
  Open();
  const FilterSettings before = ReadBack(filter.Get());
  struct Case {
    int control;
    const wchar_t* text;
    HRESULT expected;
    const wchar_t* reason;  // a part of the status line
  };
  const Case cases[] = {
      {IDC_SOFTNESS, L"2000", E_INVALIDARG, L"Edge softness"},
      {IDC_DURATION, L"-1", E_INVALIDARG, L"Duration"},
      {IDC_DURATION, L"soon", E_INVALIDARG, L"is not a number"},
      {IDC_FPS, L"5000", E_INVALIDARG, L"Frames per second"},
      {IDC_WIDTH, L"9000", E_INVALIDARG, L"each side is 1 to 8192"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.reason);
    // A change the refusal must take back, then the refused value.
    Choose(IDC_KIND, L"black");
    Type(IDC_FPS, L"50");
    SendDlgItemMessageW(dialog, IDC_SMOOTH, BM_CLICK, 0, 0);
    Type(testCase.control, testCase.text);
    EXPECT_EQ(page->Apply(), testCase.expected);
    EXPECT_EQ(ReadBack(filter.Get()), before);
    const std::wstring status = Text(IDC_STATUS);
    EXPECT_NE(status.find(testCase.reason), std::wstring::npos);
    EXPECT_EQ(status.find(L'\n'), std::wstring::npos) << "one line";
    EXPECT_EQ(page->IsPageDirty(), S_OK) << "the refused change is still to apply";
    // Back to the settings in force before the next case.
    page->Deactivate();
    Open();
  }
}

TEST_F(PropertyPage, SizeAndDepthAreGreyedWhileThePinIsConnected) {
  GrabberGraph graph;
  ASSERT_EQ(graph.Build(filter.Get()), S_OK) << graph.FailedStep();
  Open();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_WIDTH)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_DEPTH)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_DURATION)));
  const FilterSettings before = ReadBack(filter.Get());
  // A client that types into a greyed field gets the filter's refusal.
  Type(IDC_DURATION, L"1");
  Type(IDC_WIDTH, L"640");
  EXPECT_EQ(page->Apply(), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(ReadBack(filter.Get()), before);
  EXPECT_NE(Text(IDC_STATUS).find(L"unconnected"), std::wstring::npos);
  page->Deactivate();
  graph.Release();
}

// Answers the file dialog the page opens, as a user would: types the path and presses
// Open; gives up and cancels after a few seconds, so the test never hangs on it.
struct DialogAnswer {
  const wchar_t* title;
  std::wstring path;
  bool answered = false;
};

DWORD WINAPI AnswerFileDialog(void* parameter) {
  auto& answer = *static_cast<DialogAnswer*>(parameter);
  for (int attempt = 0; attempt < 200; ++attempt) {
    HWND dialog = FindWindowW(L"#32770", answer.title);
    if (!dialog) {
      Sleep(50);
      continue;
    }
    constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;  // cmb13 and edt1 of the file dialog
    SetDlgItemTextW(dialog, kFileNameCombo, answer.path.c_str());
    SetDlgItemTextW(dialog, kFileNameEdit, answer.path.c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    for (int wait = 0; wait < 100 && IsWindow(dialog); ++wait) Sleep(50);
    answer.answered = !IsWindow(dialog);
    if (!answer.answered) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return 0;
}

// The From and To buttons open the platform's file dialog; Apply loads the chosen
// pictures through ITransitionPictures.
TEST_F(PropertyPage, PictureButtonsChooseFilesThatApplyLoads) {
  ComPtr<ITransitionPictures> pictures;
  if (filter->QueryInterface(IID_ITransitionPictures, &pictures) != S_OK) {
    GTEST_SKIP() << "the filter answers no ITransitionPictures";
  }
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring from = std::wstring(folder) + L"molvane-page-from.bmp",
                     to = std::wstring(folder) + L"molvane-page-to.bmp";
  ASSERT_TRUE(WriteSolidBitmap(from, 32, 24, 0, 0, 255));
  ASSERT_TRUE(WriteSolidBitmap(to, 32, 24, 255, 0, 0));
  Open();
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_FROM_PICTURE)));
  for (const auto& [button, title, path] : {std::make_tuple(IDC_FROM_PICTURE, L"From picture", from),
                                            std::make_tuple(IDC_TO_PICTURE, L"To picture", to)}) {
    DialogAnswer answer = {title, path};
    HANDLE helper = CreateThread(nullptr, 0, AnswerFileDialog, &answer, 0, nullptr);
    ASSERT_NE(helper, nullptr);
    SendDlgItemMessageW(dialog, button, BM_CLICK, 0, 0);  // returns once the dialog is closed
    ASSERT_EQ(WaitForSingleObject(helper, 20000), WAIT_OBJECT_0) << "the dialog helper did not finish";
    CloseHandle(helper);
    EXPECT_TRUE(answer.answered) << "the file dialog did not take the path";
  }
  EXPECT_EQ(Text(IDC_FROM_NAME), L"molvane-page-from.bmp");
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  ASSERT_EQ(page->Apply(), S_OK);
  LPWSTR loadedFrom = nullptr, loadedTo = nullptr;
  ASSERT_EQ(pictures->GetPicturePaths(&loadedFrom, &loadedTo), S_OK);
  EXPECT_EQ(CompareStringOrdinal(loadedFrom ? loadedFrom : L"", -1, from.c_str(), -1, TRUE), CSTR_EQUAL);
  EXPECT_EQ(CompareStringOrdinal(loadedTo ? loadedTo : L"", -1, to.c_str(), -1, TRUE), CSTR_EQUAL);
  CoTaskMemFree(loadedFrom);
  CoTaskMemFree(loadedTo);
  DeleteFileW(from.c_str());
  DeleteFileW(to.c_str());
}

}  // namespace
}  // namespace molvane::testing
