// A client that knows only the public header and the registry: regsvr32, then
// CoCreateInstance(CLSID_Molvane), and a short transition through a real graph; the
// show file's check bytes a player finds the filter by.
#include <ocidl.h>
#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>

#include "com_test.h"
#include "grabber_graph.h"
#include "module_under_test.h"
#include "molvane.h"

namespace molvane::testing {
namespace {

using RegisteredFilter = ComTest;

TEST_F(RegisteredFilter, RunsAShortTransitionThroughTheRegistration) {
  ASSERT_EQ(RunRegsvr32(false), 0);
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CreateInstance(CLSID_Molvane, IID_IBaseFilter, filter), S_OK);
  ComPtr<ITransitionControl> control;
  ASSERT_EQ(filter->QueryInterface(IID_ITransitionControl, &control), S_OK);
  const std::vector<BYTE> from(MOLVANE_FRAME_BYTES, 10), to(MOLVANE_FRAME_BYTES, 240);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetTransitionType(Cut), S_OK);
  ASSERT_EQ(control->SetDuration(0.2), S_OK);

  GrabberGraph graph;
  ASSERT_EQ(graph.Build(filter.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  EXPECT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  const std::vector<GrabbedSample> samples = graph.recorder.Samples();
  ASSERT_EQ(samples.size(), 6u);  // media starts 0 to 0.2 s at 40 ms
  EXPECT_EQ(samples.front().bytes, from);
  EXPECT_EQ(samples.back().bytes, to);
}

const wchar_t kSignatureKey[] =
    L"Media Type\\{E436EB83-524F-11CE-9F53-0020AF0BA770}\\{6B1F4E40-3A7D-11D5-9C2E-4F7B21D0A8C3}";
const wchar_t kExtensionKey[] = L"Media Type\\Extensions\\.molvane";

std::optional<std::wstring> TextValue(const wchar_t* key, const wchar_t* name) {
  wchar_t text[64] = {};
  DWORD bytes = sizeof(text);
  if (RegGetValueW(HKEY_CLASSES_ROOT, key, name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(text);
}

bool KeyExists(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The show file's check bytes name the filter once registered and go with it; another
// program's claim on the entry outlives the module's unregistration.
TEST_F(RegisteredFilter, RegistersTheShowFileSignatureAndRemovesOnlyItsOwn) {
  ASSERT_FALSE(KeyExists(kSignatureKey)) << "the prefix starts pristine";
  wchar_t ours[64] = {};
  ASSERT_GT(StringFromGUID2(CLSID_Molvane, ours, 64), 0);

  ASSERT_EQ(RunRegsvr32(false), 0);
  EXPECT_EQ(TextValue(kSignatureKey, L"Source Filter").value_or(L"(none)"), ours);
  // "# molvane" after a byte order mark, then at the start: the longer first.
  EXPECT_EQ(TextValue(kSignatureKey, L"0").value_or(L"(none)"), L"0,12,,EFBBBF23206D6F6C76616E65");
  EXPECT_EQ(TextValue(kSignatureKey, L"1").value_or(L"(none)"), L"0,9,,23206D6F6C76616E65");
  EXPECT_FALSE(KeyExists(kExtensionKey)) << "an extension entry makes Wine's graph skip the check bytes";
  ASSERT_EQ(RunRegsvr32(true), 0);
  EXPECT_FALSE(KeyExists(kSignatureKey)) << "unregistration left the check bytes naming a class that is gone";

  const wchar_t foreign[] = L"{E436EBB5-524F-11CE-9F53-0020AF0BA770}";
  ASSERT_EQ(
      RegSetKeyValueW(HKEY_CLASSES_ROOT, kSignatureKey, L"Source Filter", REG_SZ, foreign, sizeof foreign),
      ERROR_SUCCESS);
  ASSERT_EQ(RunRegsvr32(true), 0);
  EXPECT_EQ(TextValue(kSignatureKey, L"Source Filter").value_or(L"(none)"), foreign);
}

// The extension entry an earlier version wrote goes at registration when it names the
// filter; another program's entry for the extension stays through both.
TEST_F(RegisteredFilter, RemovesItsOwnExtensionEntryAndKeepsAnothers) {
  wchar_t ours[64] = {};
  ASSERT_GT(StringFromGUID2(CLSID_Molvane, ours, 64), 0);
  ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, kExtensionKey, L"Source Filter", REG_SZ, ours,
                            static_cast<DWORD>((wcslen(ours) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  ASSERT_EQ(RunRegsvr32(false), 0);
  EXPECT_FALSE(KeyExists(kExtensionKey)) << "registration kept the extension entry that names the filter";

  const wchar_t foreign[] = L"{E436EBB5-524F-11CE-9F53-0020AF0BA770}";
  ASSERT_EQ(
      RegSetKeyValueW(HKEY_CLASSES_ROOT, kExtensionKey, L"Source Filter", REG_SZ, foreign, sizeof foreign),
      ERROR_SUCCESS);
  ASSERT_EQ(RunRegsvr32(false), 0);
  EXPECT_EQ(TextValue(kExtensionKey, L"Source Filter").value_or(L"(none)"), foreign);
  ASSERT_EQ(RunRegsvr32(true), 0);
  EXPECT_EQ(TextValue(kExtensionKey, L"Source Filter").value_or(L"(none)"), foreign);
}

// The property page's class is registered and unregistered with the filter's, served
// from the same module, and created through the registration.
TEST_F(RegisteredFilter, RegistersThePropertyPageWithTheFilter) {
  const std::wstring serverKey = ClassKeyName(CLSID_MolvanePropertyPage) + L"\\InprocServer32";
  const auto registeredPath = [&]() -> std::wstring {
    wchar_t text[MAX_PATH * 2] = {};
    DWORD bytes = sizeof(text);
    if (RegGetValueW(HKEY_CLASSES_ROOT, serverKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS)
      return L"(none)";
    return text;
  };
  ASSERT_EQ(registeredPath(), L"(none)") << "the prefix starts pristine";
  ASSERT_EQ(RunRegsvr32(false), 0);
  EXPECT_EQ(CompareStringOrdinal(registeredPath().c_str(), -1, ModulePath().c_str(), -1, TRUE), CSTR_EQUAL)
      << registeredPath();
  ComPtr<IPropertyPage> page;
  EXPECT_EQ(CreateInstance(CLSID_MolvanePropertyPage, IID_IPropertyPage, page), S_OK);
  page.Reset();
  ASSERT_EQ(RunRegsvr32(true), 0);
  EXPECT_EQ(registeredPath(), L"(none)");
}

}  // namespace
}  // namespace molvane::testing
