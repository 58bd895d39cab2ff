// The base layer's self-registration linked straight into a test with a template
// table of three classes of its own: a registration that a later class stops removes
// the class keys it had already written, and only those. Runs in the registration
// prefix, whose registry is reset before every test.
#include <windows.h>
// After windows.h, whose types it uses.
#include <sddl.h>

#include <iterator>
#include <string>

#include "class_factory.h"
#include "com_test.h"
#include "registration.h"

namespace {

// {5D2E8B41-7C19-4A63-9E0F-B3A1C6D84E21}
const CLSID CLSID_First = {0x5d2e8b41, 0x7c19, 0x4a63, {0x9e, 0x0f, 0xb3, 0xa1, 0xc6, 0xd8, 0x4e, 0x21}};
// {5D2E8B42-7C19-4A63-9E0F-B3A1C6D84E21}
const CLSID CLSID_Second = {0x5d2e8b42, 0x7c19, 0x4a63, {0x9e, 0x0f, 0xb3, 0xa1, 0xc6, 0xd8, 0x4e, 0x21}};
// {5D2E8B43-7C19-4A63-9E0F-B3A1C6D84E21}
const CLSID CLSID_Third = {0x5d2e8b43, 0x7c19, 0x4a63, {0x9e, 0x0f, 0xb3, 0xa1, 0xc6, 0xd8, 0x4e, 0x21}};

// Registration never creates an object.
CUnknown* WINAPI CreateNothing(LPUNKNOWN, HRESULT* result) {
  *result = E_NOTIMPL;
  return nullptr;
}

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"First", &CLSID_First, CreateNothing, nullptr, nullptr},
    {L"Second", &CLSID_Second, CreateNothing, nullptr, nullptr},
    {L"Third", &CLSID_Third, CreateNothing, nullptr, nullptr},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));

namespace molvane::testing {
namespace {

std::wstring ClassKey(const CLSID& clsid) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(clsid, text, CHARS_IN_GUID);
  return std::wstring(L"CLSID\\") + text;
}

bool KeyExists(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Which of the three class keys are there, as "FST" with '-' for a missing one.
std::string Present() {
  std::string present;
  for (const CFactoryTemplate& entry : g_Templates)
    present += KeyExists(ClassKey(*entry.m_ClsID)) ? static_cast<char>(entry.m_Name[0]) : '-';
  return present;
}

// Gives a key the security descriptor (everyone granted all, or everyone denied
// setting values first), creating the key when it is not there.
void SetKeySecurity(const std::wstring& name, const wchar_t* sddl) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(
      ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
  LocalFree(descriptor);
  RegCloseKey(key);
}
constexpr wchar_t kDeniesSettingValues[] = L"D:(D;;0x2;;;WD)(A;;KA;;;WD)";
constexpr wchar_t kGrantsAll[] = L"D:(A;;KA;;;WD)";

// A class key that registration cannot write stops it there: every key the call
// created before is removed again, and a key that was there before the call stays,
// the one in the way included.
TEST(BaseRegistration, AClassThatCannotBeWrittenUndoesTheKeysWrittenBeforeIt) {
  struct Case {
    const char* label;
    bool registeredBefore;  // all three registered before the call
    const CLSID* locked;    // the class whose existing key denies setting values
    const char* afterFailure;
  };
  const Case cases[] = {
      {"the second class locked", false, &CLSID_Second, "-S-"},
      {"the last class locked", false, &CLSID_Third, "--T"},
      {"the last class locked, all registered before", true, &CLSID_Third, "FST"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    ASSERT_EQ(Present(), "---");
    if (testCase.registeredBefore) {
      ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    }
    const std::wstring locked = ClassKey(*testCase.locked);
    SetKeySecurity(locked, kDeniesSettingValues);

    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Present(), testCase.afterFailure);

    // Out of the way, registration writes every class, and unregistration removes them all.
    SetKeySecurity(locked, kGrantsAll);
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    EXPECT_EQ(Present(), "FST");
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
  }
  EXPECT_EQ(Present(), "---");
}

}  // namespace
}  // namespace molvane::testing
