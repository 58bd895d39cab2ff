/*
 * Implements a COM property page that shows a transition filter's settings in a dialog and writes
 * the user's edits back. The host supplies the filter through SetObjects and creates the dialog
 * through Activate; Fill then reads the filter into the controls and keeps what it showed as the
 * baseline. Edits pass through DialogProcedure to Changed, which marks the page dirty and tells
 * the site. Apply has ApplyControls compare the controls with that baseline, send the differences
 * to the filter and roll back if one is refused; on success Fill runs again and takes a new
 * baseline.
 */
#include "property_page.h"

#include <commdlg.h>
#include <vfwmsgs.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <new>
#include <vector>

#include "class_factory.h"
#include "molvane.h"
#include "page_resource.h"
#include "show_values.h"

using molvane::page::PageSettings;

namespace {

// An array rather than a pointer, so that sizeof in GetPageInfo counts the whole text with its
// terminator.
constexpr wchar_t kPageTitle[] = L"Molvane";

struct NamedValue {
  const wchar_t* name;
  LONG value;
};

// Turns a row of the kinds list into a label and value pair; the name and summary arguments are
// dropped. The empty L"" joined to toolName makes the whole literal a wide one.
#define MOLVANE_PAGE_KIND_ROW(name, value, toolName, summary) {L"" toolName, value},
constexpr NamedValue kKinds[] = {MOLVANE_TRANSITION_KINDS(MOLVANE_PAGE_KIND_ROW)};
#undef MOLVANE_PAGE_KIND_ROW

constexpr NamedValue kEasings[] = {{L"linear", MOLVANE_EASING_LINEAR},
                                   {L"ease-in", MOLVANE_EASING_IN},
                                   {L"ease-out", MOLVANE_EASING_OUT},
                                   {L"ease-in-out", MOLVANE_EASING_IN_OUT}};
constexpr NamedValue kDepths[] = {{L"RGB24", 24}, {L"RGB32", 32}};

template <typename Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  // Stays null when object is null or lacks the interface, so callers need only test the pointer.
  // A non-null answer carries a reference the caller must release.
  Interface* answered = nullptr;
  if (object) object->QueryInterface(iid, reinterpret_cast<void**>(&answered));
  return answered;
}

// Releases an interface pointer when it goes.
template <typename Interface>
struct Held {
  // Takes over the reference Query returned and adds none of its own; null is allowed.
  Interface* pointer;
  ~Held() {
    if (pointer) pointer->Release();
  }
  Interface* operator->() const { return pointer; }
  explicit operator bool() const { return pointer != nullptr; }
};

std::wstring Text(HWND dialog, int control) {
  // Longer text is cut to 1023 characters and the terminator. The zeroed buffer makes a failed
  // read an empty string.
  wchar_t text[1024] = {};
  GetDlgItemTextW(dialog, control, text, static_cast<int>(std::size(text)));
  return text;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  // Plain truncation could turn a foreign character into a digit: U+0135 cut to its low byte is
  // 0x35, the digit 5.
  for (wchar_t character : text) narrow += character < 0x80 ? static_cast<char>(character) : '?';
  return narrow;
}

bool ReadNumber(const std::wstring& text, double* number) {
  std::wstring trimmed = text;
  while (!trimmed.empty() && trimmed.back() == L' ') trimmed.pop_back();
  while (!trimmed.empty() && trimmed.front() == L' ') trimmed.erase(0, 1);
  return molvane::show::ReadNumber(Narrow(trimmed), number);
}

bool ReadWhole(const std::wstring& text, long* number) {
  return molvane::show::ReadInteger(Narrow(text), number);
}

void FillCombo(HWND dialog, int control, const NamedValue* entries, std::size_t count, LONG selected) {
  HWND combo = GetDlgItem(dialog, control);
  // Emptied first, because Fill runs again after a successful Apply and would otherwise add the
  // entries twice.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  LRESULT selection = -1;
  for (std::size_t index = 0; index < count; ++index) {
    const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[index].name));
    // The value travels as item data, so ComboValue gets it back whatever the item's position:
    // "RGB32" carries 32.
    SendMessageW(combo, CB_SETITEMDATA, item, entries[index].value);
    if (entries[index].value == selected) selection = item;
  }
  if (selection < 0) {
    // A value that is none of the list's, shown as it is so that Apply keeps it.
    const std::wstring other = L"kind " + std::to_wstring(selected);
    selection = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(other.c_str()));
    // With the unlisted value as item data, ComboValue returns it unchanged and ApplyControls sees
    // no difference to apply.
    SendMessageW(combo, CB_SETITEMDATA, selection, selected);
  }
  SendMessageW(combo, CB_SETCURSEL, selection, 0);
}

LONG ComboValue(HWND dialog, int control) {
  HWND combo = GetDlgItem(dialog, control);
  // CB_GETCURSEL answers -1 when nothing is selected; the value is then taken as 0.
  const LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return selection < 0 ? 0 : static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, selection, 0));
}

// The file name of a path, for the picture labels.
std::wstring FileName(const std::wstring& path) {
  // Both kinds of slash count as separators, so "pics\old/a.png" gives "a.png"; a path with
  // neither comes back whole.
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// "The system cannot find the file specified." or "error 0x80070002".
std::wstring Describe(HRESULT result) {
  wchar_t* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
  // through &text, hence the cast and the LocalFree below. FORMAT_MESSAGE_IGNORE_INSERTS is needed
  // because no arguments are passed for placeholders such as %1.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring described = length && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  // System messages usually end in a line break, which would separate the text from the code added
  // after it.
  while (!described.empty() &&
         (described.back() == L'\n' || described.back() == L'\r' || described.back() == L' '))
    described.pop_back();
  wchar_t code[16];
  swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(result));
  // The code is shown in both cases: "The system cannot find the file specified. (0x80070002)"
  // when a message was found, "error 0x80070002" when not.
  return described.empty() ? std::wstring(L"error ") + code : described + L" (" + code + L")";
}

}  // namespace

TransitionPropertyPage::TransitionPropertyPage(LPUNKNOWN outer)
    : CUnknown(TEXT("Molvane Property Page"), outer) {}

TransitionPropertyPage::~TransitionPropertyPage() {
  // The dialog goes first, because its DWLP_USER slot still points at this object and
  // DialogProcedure can be called while the window is being destroyed.
  if (window) DestroyWindow(window);
  if (filter) filter->Release();
  if (site) site->Release();
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::SetPageSite(IPropertyPageSite* newSite) {
  // A new site is refused while one is held; the host must pass null first, which releases the old
  // one.
  if (newSite && site) return E_UNEXPECTED;
  if (site) site->Release();
  site = newSite;
  if (site) site->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count > 0 && !objects) return E_POINTER;
  IUnknown* found = nullptr;
  // Takes the first object that answers to ITransitionControl. The control pointer serves only as
  // a test and is released at once; found is borrowed from the array until the AddRef below.
  for (ULONG index = 0; index < count && !found; ++index) {
    if (ITransitionControl* control = Query<ITransitionControl>(objects[index], IID_ITransitionControl)) {
      control->Release();
      found = objects[index];
    }
  }
  if (count > 0 && !found) return E_NOINTERFACE;
  // Counted before the old filter is released, so passing the same filter again cannot drop its
  // last reference in between. With a count of 0, found is null and the page just lets its filter
  // go.
  if (found) found->AddRef();
  if (filter) filter->Release();
  filter = found;
  // Pending picture choices and edits were meant for the previous filter, so they are dropped
  // before Fill shows the new one.
  fromPath.clear();
  toPath.clear();
  dirty = false;
  if (window) Fill();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::Activate(HWND parent, LPCRECT rect, BOOL /*modal*/) {
  if (window) return E_UNEXPECTED;
  if (!rect) return E_POINTER;
  // The page's own address travels as the creation parameter and arrives in WM_INITDIALOG, where
  // DialogProcedure stores it.
  window = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(IDD_MOLVANE_PAGE), parent, DialogProcedure,
                              reinterpret_cast<LPARAM>(this));
  if (!window) return HRESULT_FROM_WIN32(GetLastError());
  // Must follow the assignment of window, since Fill returns at once without it. Running before
  // ShowWindow puts the values in place first.
  Fill();
  Move(rect);
  ShowWindow(window, SW_SHOWNORMAL);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::Deactivate() {
  if (!window) return E_UNEXPECTED;
  DestroyWindow(window);
  // Cleared so that a later Activate is accepted and the destructor does not destroy the window
  // again.
  window = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  // The caller frees the title with CoTaskMemFree, so it must be a fresh allocation and not a
  // pointer to the constant.
  auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kPageTitle));
  if (!title) return E_OUTOFMEMORY;
  std::copy(std::begin(kPageTitle), std::end(kPageTitle), title);
  const LONG units = GetDialogBaseUnits();
  info->cb = sizeof *info;
  info->pszTitle = title;
  // A dialog unit is a quarter of the base width and an eighth of the base height. With base units
  // of 8 by 16 pixels, 250 by 200 units become 500 by 400 pixels.
  info->size.cx = MulDiv(MOLVANE_PAGE_WIDTH, LOWORD(units), 4);
  info->size.cy = MulDiv(MOLVANE_PAGE_HEIGHT, HIWORD(units), 8);
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::Show(UINT command) {
  if (!window) return E_UNEXPECTED;
  ShowWindow(window, static_cast<int>(command));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::Move(LPCRECT rect) {
  if (!window) return E_UNEXPECTED;
  if (!rect) return E_POINTER;
  MoveWindow(window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::IsPageDirty() { return dirty ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::TranslateAccelerator(MSG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE TransitionPropertyPage::Apply() {
  if (!filter) return E_UNEXPECTED;
  if (!dirty) return S_OK;
  std::wstring why;
  const HRESULT result = ApplyControls(&why);
  // The page stays dirty and the chosen picture paths are kept, so the user can correct the field
  // and apply again.
  if (FAILED(result)) {
    Status(why);
    return result;
  }
  fromPath.clear();
  toPath.clear();
  dirty = false;
  // Rereads the filter, so the new baseline is what the filter now holds and not what was typed.
  if (window) Fill();
  return S_OK;
}

INT_PTR CALLBACK TransitionPropertyPage::DialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                                         LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Messages that arrive before WM_INITDIALOG find this slot still zero and are turned away by
    // the null test below.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  auto* page = reinterpret_cast<TransitionPropertyPage*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!page || message != WM_COMMAND) return FALSE;
  const int control = LOWORD(wParam), code = HIWORD(wParam);
  switch (control) {
    case IDC_FROM_PICTURE:
    case IDC_TO_PICTURE:
      if (code == BN_CLICKED) page->ChoosePicture(control == IDC_FROM_PICTURE);
      return TRUE;
    case IDC_SMOOTH:
      if (code == BN_CLICKED) page->Changed();
      return TRUE;
    case IDC_KIND:
    case IDC_DEPTH:
    case IDC_EASING:
      if (code == CBN_SELCHANGE) page->Changed();
      return TRUE;
    case IDC_DURATION:
    case IDC_FPS:
    case IDC_WIDTH:
    case IDC_HEIGHT:
    case IDC_SOFTNESS:
      if (code == EN_CHANGE) page->Changed();
      return TRUE;
    default:
      return FALSE;
  }
}

void TransitionPropertyPage::Changed() {
  // Fill writes to the edit boxes, which raises EN_CHANGE and leads here through DialogProcedure.
  // Without this test, merely showing the settings would mark the page dirty.
  if (filling) return;
  dirty = true;
  if (site) site->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

void TransitionPropertyPage::Status(const std::wstring& text) {
  if (window) SetDlgItemTextW(window, IDC_STATUS, text.c_str());
}

void TransitionPropertyPage::Fill() {
  if (!window || !filter) return;
  filling = true;
  PageSettings settings;
  // On failure settings keeps its defaults, such as a bitCount of 24, and the controls are filled
  // with those; the reason goes to the status line at the end.
  const HRESULT read = molvane::page::ReadSettings(filter, &settings);
  shown = settings;
  FillCombo(window, IDC_KIND, kKinds, std::size(kKinds), settings.kind);
  // 25000000 units of 100 ns are shown as 2.5 seconds. The text is kept so that ApplyControls can
  // tell whether the box was edited.
  shownDuration = molvane::page::ShownNumber(static_cast<double>(settings.duration) / 1e7);
  SetDlgItemTextW(window, IDC_DURATION, shownDuration.c_str());
  // The rate is rounded to thousandths: an interval of 333667 gives 29970 after rounding, then
  // 29.97. An interval of 0 or less leaves the box empty instead of being divided by.
  shownFps =
      settings.interval > 0
          ? molvane::page::ShownNumber(std::round(1e10 / static_cast<double>(settings.interval)) / 1000)
          : L"";
  SetDlgItemTextW(window, IDC_FPS, shownFps.c_str());
  SetDlgItemInt(window, IDC_WIDTH, static_cast<UINT>(settings.width), FALSE);
  SetDlgItemInt(window, IDC_HEIGHT, static_cast<UINT>(settings.height), FALSE);
  FillCombo(window, IDC_DEPTH, kDepths, std::size(kDepths), settings.bitCount);
  FillCombo(window, IDC_EASING, kEasings, std::size(kEasings), settings.easing);
  shownSoftness = std::to_wstring(settings.softness);
  SetDlgItemTextW(window, IDC_SOFTNESS, shownSoftness.c_str());
  CheckDlgButton(window, IDC_SMOOTH, settings.smooth ? BST_CHECKED : BST_UNCHECKED);

  // The size and depth change only while the filter is stopped and unconnected.
  const BOOL formatMayChange = molvane::page::FormatMayChange(filter) ? TRUE : FALSE;
  for (int control : {IDC_WIDTH, IDC_HEIGHT, IDC_DEPTH})
    EnableWindow(GetDlgItem(window, control), formatMayChange);

  Held<ITransitionPictures> pictures{Query<ITransitionPictures>(filter, IID_ITransitionPictures)};
  std::wstring fromName = L"(none)", toName = L"(none)";
  if (pictures) {
    LPWSTR from = nullptr, to = nullptr;
    if (SUCCEEDED(pictures->GetPicturePaths(&from, &to))) {
      if (from) fromName = FileName(from);
      if (to) toName = FileName(to);
    }
    // The paths belong to this function once returned. CoTaskMemFree accepts null, so a missing
    // path needs no test.
    CoTaskMemFree(from);
    CoTaskMemFree(to);
  }
  for (int control : {IDC_FROM_PICTURE, IDC_TO_PICTURE})
    EnableWindow(GetDlgItem(window, control), pictures ? TRUE : FALSE);
  SetDlgItemTextW(window, IDC_FROM_NAME, fromName.c_str());
  SetDlgItemTextW(window, IDC_TO_NAME, toName.c_str());
  // Runs on success too, with an empty text that wipes the message of an earlier failure.
  Status(FAILED(read) ? L"The filter's settings could not be read: " + Describe(read) : L"");
  filling = false;
}

void TransitionPropertyPage::ChoosePicture(bool isFrom) {
  // The common dialogs are loaded only when a picture is chosen.
  HMODULE dialogs = LoadLibraryW(L"comdlg32.dll");
  if (!dialogs) return;
  using OpenFunction = BOOL(WINAPI*)(OPENFILENAMEW*);
  const auto open =
      reinterpret_cast<OpenFunction>(reinterpret_cast<void*>(GetProcAddress(dialogs, "GetOpenFileNameW")));
  wchar_t path[MAX_PATH * 4] = {};
  OPENFILENAMEW request = {};
  request.lStructSize = sizeof request;
  request.hwndOwner = window;
  // Pairs of label and pattern, with a null after each string. The literal's own terminator
  // follows the last \0 and forms the double null that ends the list.
  request.lpstrFilter = L"Pictures\0*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.ico\0All files\0*.*\0";
  request.lpstrFile = path;
  request.nMaxFile = static_cast<DWORD>(std::size(path));
  request.lpstrTitle = isFrom ? L"From picture" : L"To picture";
  request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  // If the function was not found or the user cancels, nothing changes. A chosen path is only
  // remembered here; the filter loads it on Apply.
  if (open && open(&request)) {
    (isFrom ? fromPath : toPath) = path;
    SetDlgItemTextW(window, isFrom ? IDC_FROM_NAME : IDC_TO_NAME, FileName(path).c_str());
    // Called directly, because DialogProcedure handles no notification from the name labels.
    Changed();
  }
  FreeLibrary(dialogs);
}

HRESULT TransitionPropertyPage::ApplyControls(std::wstring* why) {
  const std::wstring durationText = Text(window, IDC_DURATION), fpsText = Text(window, IDC_FPS),
                     softnessText = Text(window, IDC_SOFTNESS), widthText = Text(window, IDC_WIDTH),
                     heightText = Text(window, IDC_HEIGHT);
  // Every field read before anything is set.
  PageSettings wanted = shown;
  // The controls replace the baseline values in wanted, except duration and interval: those two
  // are tracked by the changed flags and sent from seconds and rate.
  wanted.kind = ComboValue(window, IDC_KIND);
  wanted.bitCount = static_cast<WORD>(ComboValue(window, IDC_DEPTH));
  wanted.easing = ComboValue(window, IDC_EASING);
  wanted.smooth = IsDlgButtonChecked(window, IDC_SMOOTH) == BST_CHECKED;
  double seconds = 0, rate = 0;
  // Compared as text, so an untouched box never rewrites a value that was rounded for display. An
  // interval of 333666 shows as 29.97, and sending that back would set 333667.
  const bool durationChanged = durationText != shownDuration, fpsChanged = fpsText != shownFps;
  if (durationChanged && !ReadNumber(durationText, &seconds)) {
    *why = L"Duration: \"" + durationText + L"\" is not a number of seconds.";
    return E_INVALIDARG;
  }
  // Zero must be stopped here because the rate is a divisor further down. An untouched box is not
  // parsed, so the empty text shown for a missing interval passes.
  if (fpsChanged && (!ReadNumber(fpsText, &rate) || rate <= 0)) {
    *why = L"Frames per second: \"" + fpsText + L"\" is not a rate above 0.";
    return E_INVALIDARG;
  }
  long width = 0, height = 0, softness = 0;
  if (!ReadWhole(widthText, &width) || !ReadWhole(heightText, &height)) {
    *why = L"Size: \"" + widthText + L" x " + heightText + L"\" is not a width and a height in pixels.";
    return E_INVALIDARG;
  }
  if (!ReadWhole(softnessText, &softness)) {
    *why = L"Edge softness: \"" + softnessText + L"\" is not a whole number of thousandths.";
    return E_INVALIDARG;
  }
  wanted.width = width;
  wanted.height = height;
  wanted.softness = softness;

  Held<ITransitionControl> control{Query<ITransitionControl>(filter, IID_ITransitionControl)};
  Held<ITransitionFormat> format{Query<ITransitionFormat>(filter, IID_ITransitionFormat)};
  Held<ITransitionStyle> style{Query<ITransitionStyle>(filter, IID_ITransitionStyle)};
  Held<ITransitionPictures> pictures{Query<ITransitionPictures>(filter, IID_ITransitionPictures)};
  // Tested before the first setter runs, so this return leaves the filter unchanged.
  if (!control || !format) {
    *why = L"The object is not a Molvane filter.";
    return E_NOINTERFACE;
  }

  // Each change that goes through, undone again should a later one be refused.
  std::vector<std::function<void()>> undo;
  const auto refuse = [&](HRESULT result, const std::wstring& reason) {
    // Newest first: if the softness is refused after the kind and duration were set, the duration
    // goes back first, then the kind. The steps' own results are ignored, so the caller sees the
    // original refusal.
    for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
    *why = reason;
    return result;
  };
  HRESULT result = S_OK;
  if (wanted.kind != shown.kind) {
    control->SetTransitionType(wanted.kind);
    // The undo steps capture by reference, which holds because they run only through refuse, while
    // these locals are alive. They restore from shown, which this function does not alter.
    undo.push_back([&] { control->SetTransitionType(shown.kind); });
  }
  if (durationChanged) {
    if (FAILED(result = control->SetDuration(seconds)))
      return refuse(result,
                    L"Duration: the filter refused " + durationText + L" s: a duration is 0 s or more.");
    undo.push_back([&] { control->SetDuration(static_cast<double>(shown.duration) / 1e7); });
  }
  if (fpsChanged) {
    const double interval = std::round(1e7 / rate);
    // The range test comes before the cast, as a double too large for LONGLONG has no defined
    // conversion. A rate of 29.97 gives 333667; 30000000 rounds to 0 and is refused without asking
    // the filter.
    if (!(interval >= 1 && interval < 1e12) ||
        FAILED(result = format->SetFrameIntervalTime(static_cast<LONGLONG>(interval)))) {
      // If the range test failed, the setter was not called and result still holds a success code,
      // so E_INVALIDARG takes its place.
      return refuse(FAILED(result) ? result : E_INVALIDARG,
                    L"Frames per second: the filter refused " + fpsText + L": a rate is 0.1 to 1000.");
    }
    undo.push_back([&] { format->SetFrameIntervalTime(shown.interval); });
  }
  if (wanted.smooth != shown.smooth) {
    format->SetSmoothBlend(wanted.smooth ? TRUE : FALSE);
    undo.push_back([&] { format->SetSmoothBlend(shown.smooth ? TRUE : FALSE); });
  }
  if (style && wanted.easing != shown.easing) {
    if (FAILED(result = style->SetEasing(wanted.easing)))
      return refuse(result, L"Easing: the filter refused it: " + Describe(result));
    undo.push_back([&] { style->SetEasing(shown.easing); });
  }
  if (style && wanted.softness != shown.softness) {
    if (FAILED(result = style->SetEdgeSoftness(wanted.softness)))
      return refuse(result,
                    L"Edge softness: the filter refused " + softnessText + L": it is 0 to 1000 thousandths.");
    undo.push_back([&] { style->SetEdgeSoftness(shown.softness); });
  }
  // Width, height and depth go in one call, so changing one sends the other two along as they
  // stand in the controls.
  if (wanted.width != shown.width || wanted.height != shown.height || wanted.bitCount != shown.bitCount) {
    result = format->SetFrameFormat(wanted.width, wanted.height, wanted.bitCount);
    if (result == E_INVALIDARG)
      return refuse(result, L"Size: the filter refused " + widthText + L" x " + heightText +
                                L": each side is 1 to 8192 pixels.");
    // The controls were enabled by the filter's state at the last Fill. It may have been started
    // or connected since, so these two refusals can still come.
    if (result == VFW_E_NOT_STOPPED)
      return refuse(result, L"Size and depth: they change only while the filter is stopped.");
    if (result == VFW_E_ALREADY_CONNECTED)
      return refuse(result, L"Size and depth: they change only while the filter's pin is unconnected.");
    if (FAILED(result))
      return refuse(result, L"Size and depth: the filter refused them: " + Describe(result));
    undo.push_back([&] { format->SetFrameFormat(shown.width, shown.height, shown.bitCount); });
  }
  if (pictures && (!fromPath.empty() || !toPath.empty())) {
    // A picture not chosen again stays the one loaded before, or black.
    LPWSTR loadedFrom = nullptr, loadedTo = nullptr;
    pictures->GetPicturePaths(&loadedFrom, &loadedTo);
    // A new choice wins over the loaded path, and an empty string stands for neither. LoadPictures
    // takes both pictures at once, so choosing one means naming the other again.
    const std::wstring from = !fromPath.empty() ? fromPath : loadedFrom ? loadedFrom : L"";
    const std::wstring to = !toPath.empty() ? toPath : loadedTo ? loadedTo : L"";
    CoTaskMemFree(loadedFrom);
    CoTaskMemFree(loadedTo);
    result =
        pictures->LoadPictures(from.empty() ? nullptr : from.c_str(), to.empty() ? nullptr : to.c_str(), 0);
    // Being the last change, this needs no undo step of its own; its failure still rolls back the
    // settings applied above.
    if (FAILED(result)) return refuse(result, L"Pictures: they could not be loaded: " + Describe(result));
  }
  return S_OK;
}

CUnknown* WINAPI CreateTransitionPropertyPage(LPUNKNOWN outer, HRESULT* result) {
  CUnknown* page = new (std::nothrow) TransitionPropertyPage(outer);
  // result is written only when the allocation fails; otherwise the caller's value stands.
  if (!page) *result = E_OUTOFMEMORY;
  return page;
}
