// What a graph editor does with the filter: a graph holding it, every setting
// changed and 1080p RGB32 pictures given, is saved to a compound file; a fresh
// process builds a new graph from that file and plays it; its frames are the
// original's, byte for byte. The filter is served from Molvane.ax in both processes.
#include <dshow.h>
#include <initguid.h>  // the filter's and the Sample Grabber's identifiers, defined here
#include <qedit.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "com_test.h"
#include "expected_frame.h"
#include "grabber_graph.h"
#include "graph_file.h"
#include "module_class.h"
#include "molvane.h"

namespace molvane::testing {
namespace {

// A new file name in the process's temporary folder, removed again at the end.
class TemporaryFile {
 public:
  explicit TemporaryFile(const wchar_t* prefix) {
    wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, prefix, 0, name);
    path = name;
  }
  ~TemporaryFile() { DeleteFileW(path.c_str()); }
  std::wstring path;
};

// The player's frames file, read back.
std::vector<GrabbedSample> ReadFrames(const std::wstring& path) {
  std::vector<GrabbedSample> samples;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return samples;
  for (;;) {
    GrabbedSample sample = {};
    unsigned int length = 0;
    if (std::fread(&sample.mediaStart, sizeof sample.mediaStart, 1, file) != 1 ||
        std::fread(&sample.mediaEnd, sizeof sample.mediaEnd, 1, file) != 1 ||
        std::fread(&length, sizeof length, 1, file) != 1) {
      break;
    }
    sample.bytes.resize(length);
    if (length && std::fread(sample.bytes.data(), length, 1, file) != 1) break;
    samples.push_back(std::move(sample));
  }
  std::fclose(file);
  return samples;
}

// Runs the graph player on a file; its exit status, or -1 when it did not end in time.
int RunPlayer(const std::wstring& graphPath, const std::wstring& framesPath) {
  std::wstring command = L"\"" + WindowsPath(MOLVANE_GRAPH_PLAYER_PATH) + L"\" \"" +
                         WindowsPath(MOLVANE_MODULE_PATH) + L"\" \"" + graphPath + L"\" \"" + framesPath +
                         L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -2;
  }
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 12 * kEventWaitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  } else {
    TerminateProcess(process.hProcess, 3);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

class SavedGraph : public ComTest {};

TEST_F(SavedGraph, PlaysTheOriginalsFramesInAFreshProcess) {
  InProcessRegistration registration(WindowsPath(MOLVANE_MODULE_PATH));
  ASSERT_EQ(registration.result(), S_OK) << "cannot offer the class object of the module";
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CreateInstance(CLSID_Molvane, IID_IBaseFilter, filter), S_OK);
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ASSERT_EQ(filter->QueryInterface(IID_ITransitionControl, &control), S_OK);
  ASSERT_EQ(filter->QueryInterface(IID_ITransitionFormat, &format), S_OK);
  constexpr size_t kBytes = MOLVANE_FRAME_SIZE(1920, 1080, 32);
  const std::vector<BYTE> from = RandomImage(kBytes, 1), to = RandomImage(kBytes, 2);
  ASSERT_EQ(format->SetFrameFormat(1920, 1080, 32), S_OK);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetTransitionType(FadeThroughBlack), S_OK);
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(format->SetFrameIntervalTime(250000), S_OK);
  ASSERT_EQ(format->SetSmoothBlend(TRUE), S_OK);

  GrabberGraph graph;
  ASSERT_EQ(graph.Build(filter.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  const std::vector<GrabbedSample> original = graph.recorder.Samples();
  ASSERT_EQ(original.size(), 5u);  // media starts 0 to 0.1 s at 25 ms

  TemporaryFile graphFile(L"grf"), framesFile(L"frm");
  ASSERT_EQ(SaveGraphFile(graph.graph.Get(), graphFile.path), S_OK);
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter->QueryInterface(IID_IPersistStream, &persist), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE) << "saved with the graph";
  graph.Release();

  ASSERT_EQ(RunPlayer(graphFile.path, framesFile.path), 0) << "the graph player (its error is above)";
  const std::vector<GrabbedSample> played = ReadFrames(framesFile.path);
  ASSERT_EQ(played.size(), original.size());
  for (size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(played[i].mediaStart, original[i].mediaStart) << "frame " << i;
    EXPECT_EQ(played[i].mediaEnd, original[i].mediaEnd) << "frame " << i;
    ASSERT_EQ(played[i].bytes.size(), kBytes) << "frame " << i;
    EXPECT_TRUE(played[i].bytes == original[i].bytes) << "frame " << i;
  }
  EXPECT_TRUE(played.back().bytes == to) << "the last frame is the second picture";
}

}  // namespace
}  // namespace molvane::testing
