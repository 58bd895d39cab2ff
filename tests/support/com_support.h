// COM for the tests and the benchmarks: a COM apartment per scope, and WRL's smart
// pointer, the one the tool uses too (`&pointer` releases what it holds and hands
// out the slot, for out parameters).
#pragma once

#include <windows.h>
#include <wrl/client.h>

namespace molvane::testing {

using Microsoft::WRL::ComPtr;

// Initialises COM (multithreaded, as the graph's worker threads are) for one scope.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

template <typename Interface>
HRESULT CreateInstance(REFCLSID clsid, REFIID iid, ComPtr<Interface>& out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &out);
}

}  // namespace molvane::testing
