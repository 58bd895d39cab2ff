// --audio through the tool: a sine tune written here, laid under a show whose .y4m gets the
// track as a .wav beside it, read back sample by sample (the tune up to the fade, the fade's
// envelope, silence after a short track); --fit-audio's frame count; and the refusals, each
// in one line with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "avi_reader.h"
#include "com_test.h"
#include "test_files.h"
#include "text.h"
#include "tool_run.h"
#include "track_shape.h"
#include "wave_header.h"

namespace molvane::testing {
namespace {

using render::Utf8;

// In units of 100 ns, so 25 frames a second. The tests never pass an interval, so this must match
// the tool's default or the lengths expected below come out wrong.
constexpr long long kInterval = 400000;  // the default 0.04 s
constexpr std::size_t kWaveHeaderBytes = render::kWaveHeaderBytes;

// Frames() divides by channels, so it needs a channel count above zero. A Tune declared without
// values has neither rate nor channels until ReadWave or WrittenTrack fills them in.
struct Tune {
  std::uint32_t rate;
  std::uint16_t channels;
  std::vector<std::int16_t> samples;  // interleaved
  std::size_t Frames() const { return samples.size() / channels; }
};

// A different sine in each channel, loud enough that the fade's steps show.
Tune Sine(std::uint32_t rate, std::uint16_t channels, double seconds) {
  Tune tune{rate, channels, {}};
  // A sample frame is one sample of each channel: 2.5 s at 22050 Hz gives 55125 of them, whatever
  // the channel count.
  const std::size_t frames = static_cast<std::size_t>(seconds * rate);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      // Channel 0 sounds at 440 Hz and channel 1 at 550 Hz, so swapped or mixed channels cannot
      // pass for the right ones.
      const double phase = 2 * 3.14159265358979 * (440.0 + 110.0 * channel) * double(frame) / rate;
      // The peak of 20000 stays inside the 16-bit range of 32767, so rounding cannot overflow.
      tune.samples.push_back(static_cast<std::int16_t>(std::lround(20000 * std::sin(phase))));
    }
  }
  return tune;
}

bool WriteWave(const std::wstring& path, const Tune& tune) {
  const std::uint32_t bytes = static_cast<std::uint32_t>(tune.samples.size() * sizeof(std::int16_t));
  const auto header = render::WaveHeader(tune.rate, tune.channels, bytes);
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // The second write reuses the counter, so the byte count compared is that of the samples alone.
  bool good = WriteFile(file, header.data(), DWORD(header.size()), &written, nullptr) &&
              WriteFile(file, tune.samples.data(), bytes, &written, nullptr) && written == bytes;
  // The close comes first so that the handle is released even when a write has failed.
  return CloseHandle(file) && good;
}

// A .wav the tool wrote: its header as the tool's own, then the samples.
::testing::AssertionResult ReadWave(const std::wstring& path, Tune* tune) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(Utf8(path), &bytes))
    return ::testing::AssertionFailure() << "cannot read " << Utf8(path);
  // Needed before the fixed offsets below and before std::equal, which reads a whole header's
  // worth of bytes.
  if (bytes.size() < kWaveHeaderBytes) return ::testing::AssertionFailure() << "no header";
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  // A plain PCM header keeps the channel count at byte 22 and the sample rate at byte 24. These
  // two are taken on trust here, and callers compare them with what they expect.
  std::memcpy(&channels, &bytes[22], 2);
  std::memcpy(&rate, &bytes[24], 4);
  // Rebuilding the header from the rate, the channels and the file's real length, then comparing
  // it whole, checks every other field without parsing it.
  const auto header = render::WaveHeader(rate, channels, std::uint32_t(bytes.size() - kWaveHeaderBytes));
  if (!std::equal(header.begin(), header.end(), bytes.begin()))
    return ::testing::AssertionFailure() << "the header does not state the file's sizes";
  tune->rate = rate;
  tune->channels = channels;
  tune->samples.resize((bytes.size() - kWaveHeaderBytes) / sizeof(std::int16_t));
  std::memcpy(tune->samples.data(), bytes.data() + kWaveHeaderBytes, tune->samples.size() * 2);
  return ::testing::AssertionSuccess();
}

// The frames of a .y4m of 320 x 240: a header line, then each frame's mark and planes.
int Y4mFrames(const std::wstring& path) {
  // Every failure gives -1, which matches no expected count, so callers need only compare the
  // result.
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(Utf8(path), &bytes)) return -1;
  const std::size_t header = std::string(bytes.begin(), bytes.end()).find('\n') + 1;
  // The mark is 6 bytes and the planes, with chroma halved both ways, are 115200, so a frame takes
  // 115206 bytes. Other picture sizes need another number here.
  const std::size_t frame = std::string("FRAME\n").size() + 320 * 240 * 3 / 2;
  // A remainder means a torn frame or a longer frame header, and must not be rounded away into a
  // plausible count.
  return (bytes.size() - header) % frame == 0 ? int((bytes.size() - header) / frame) : -1;
}

class AudioTrack : public ComTest {
 protected:
  TemporaryFolder folder_;
  // Each path is followed by a space, so callers append their options directly.
  std::wstring Pictures() {
    std::wstring list;
    for (int seed = 0; seed < 3; ++seed) {
      const std::wstring path = folder_.File(L"p" + std::to_wstring(seed) + L".png");
      // EXPECT rather than ASSERT, because gtest's ASSERT macros return nothing and cannot be used
      // in a function with a result.
      EXPECT_EQ(EncodePicture(path, GUID_ContainerFormatPng, Picture(seed)), S_OK);
      list += Quoted(path) + L" ";
    }
    return list;
  }
};

// The track as the tool wrote it: the .wav beside a .y4m, or the .avi's sound stream (whose
// frames are then those of the same show without it).
::testing::AssertionResult WrittenTrack(const std::wstring& out, const Tune& format,
                                        const std::wstring& silent, Tune* written) {
  // The length test keeps the subtraction from wrapping on a short name. Swapping the last four
  // characters gives the name under which the tool puts the sound.
  if (out.size() > 4 && out.substr(out.size() - 4) == L".y4m")
    return ReadWave(out.substr(0, out.size() - 4) + L".wav", written);
  AviFile avi, without;
  if (!ReadAvi(out, &avi) || !ReadAvi(silent, &without))
    return ::testing::AssertionFailure() << "unreadable AVI";
  // Adding sound must leave the picture data byte for byte the same, which is why the shows are
  // rendered uncompressed.
  if (avi.frames != without.frames)
    return ::testing::AssertionFailure() << "the frames differ from the silent show's";
  if (avi.soundChunks != avi.frames.size())
    return ::testing::AssertionFailure()
           << avi.soundChunks << " sound chunks for " << avi.frames.size() << " frames";
  // AviFile keeps no sound format, so the expected rate and channels are copied in; for an .avi
  // only the samples and their number are really read from the file.
  written->rate = format.rate;
  written->channels = format.channels;
  written->samples.resize(avi.sound.size() / 2);
  std::memcpy(written->samples.data(), avi.sound.data(), written->samples.size() * 2);
  return ::testing::AssertionSuccess();
}

// Three pictures, each held 0.4 s, two 0.2 s dissolves: 3 * 10 + 2 * 5 = 40 frames, 1.6 s.
TEST_F(AudioTrack, TheTrackIsTheTuneCutAndFaded) {
  const std::wstring pictures = Pictures();
  const std::wstring show = pictures + L"--hold 0.4 --duration 0.2 --codec uncompressed";
  const std::wstring silent = folder_.File(L"silent.avi");
  // Rendered once without sound, as the reference for each .avi case below.
  const RunResult without = RunTool(show + L" --out " + Quoted(silent), folder_);
  ASSERT_EQ(without.exitCode, 0u) << without.output;
  // The fade option is pasted straight after the quoted input path, so it starts with a space.
  // fadeSeconds must say the same as the option, since the expected envelope is computed from it.
  const struct {
    const wchar_t* name;
    const wchar_t* out;
    std::uint32_t rate;
    std::uint16_t channels;
    double seconds;
    const wchar_t* fade;  // the option; empty for the default
    double fadeSeconds;
  } cases[] = {
      // The fade longer than the show: all of it.
      {L"long.wav", L"show.y4m", 44100, 2, 3.0, L"", render::kDefaultAudioFadeSeconds},
      {L"mono.wav", L"show.y4m", 22050, 1, 2.5, L" --audio-fade 0.5", 0.5},
      {L"short.wav", L"show.y4m", 48000, 2, 1.0, L" --audio-fade 0", 0.0},  // ends in silence
      {L"long.wav", L"show.avi", 44100, 2, 3.0, L" --audio-fade 1", 1.0},
      {L"short.wav", L"show.avi", 32000, 1, 1.0, L"", render::kDefaultAudioFadeSeconds},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(Utf8(entry.name) + " into " + Utf8(entry.out));
    const Tune tune = Sine(entry.rate, entry.channels, entry.seconds);
    const std::wstring input = folder_.File(entry.name), out = folder_.File(entry.out);
    ASSERT_TRUE(WriteWave(input, tune));
    const RunResult run =
        RunTool(show + L" --audio " + Quoted(input) + entry.fade + L" --out " + Quoted(out), folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    const bool avi = std::wstring(entry.out) == L"show.avi";
    // The summary must name where the sound went: inside the video for an .avi, the separate .wav
    // for a .y4m.
    EXPECT_NE(
        run.output.find("  audio:  " + (avi ? std::string("in the video") : Utf8(folder_.File(L"show.wav"))) +
                        " (" + Utf8(input) + ", " + std::to_string(entry.rate) + " Hz, "),
        std::string::npos)
        << run.output;
    if (!avi) {
      EXPECT_EQ(Y4mFrames(out), 40);
    }
    Tune written;
    ASSERT_TRUE(WrittenTrack(out, tune, silent, &written));
    EXPECT_EQ(written.rate, entry.rate);
    EXPECT_EQ(written.channels, entry.channels);
    // The show's 1.6 s exactly.
    const render::TrackShape shape = render::ShapeTrack(40, kInterval, entry.rate, entry.fadeSeconds);
    // Worked out apart from ShapeTrack, so that an error there cannot hide itself: 44100 Hz for
    // 1.6 s is 70560 sample frames. Only then is the shape used to place the fade.
    ASSERT_EQ(written.Frames(), std::size_t(entry.rate) * 16 / 10);
    ASSERT_EQ(shape.samples, static_cast<long long>(written.Frames()));
    // With no fade this equals the track's length, so the division by fadeSamples below is never
    // reached.
    const long long fadeStart = shape.samples - shape.fadeSamples;
    int wrong = 0;
    for (std::size_t frame = 0; frame < written.Frames(); ++frame) {
      for (int channel = 0; channel < entry.channels; ++channel) {
        const std::size_t at = frame * entry.channels + channel;
        // Past the tune's end silence is wanted: 1 s at 48000 Hz fills 48000 of the show's 76800
        // sample frames, and the last 28800 must be zero.
        const double input = frame < tune.Frames() ? tune.samples[at] : 0.0;
        // Before the fade, the tune itself; within it, the tune times a line from 1 to 0.
        const double gain = static_cast<long long>(frame) < fadeStart
                                ? 1.0
                                : double(shape.samples - static_cast<long long>(frame)) / shape.fadeSamples;
        const double wanted = input * gain;
        // Half a step is the most that rounding to a whole sample can move a value, and the tiny
        // extra absorbs floating-point error. Every mismatch is counted, but only the first four
        // are printed.
        if (std::fabs(written.samples[at] - wanted) > 0.5 + 1e-9 && ++wrong < 5)
          ADD_FAILURE() << "sample frame " << frame << " channel " << channel << ": " << written.samples[at]
                        << ", wanted " << wanted;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
    // Later cases use the same output names, so a leftover could be mistaken for their result.
    DeleteFileW(out.c_str());
    DeleteFileW(folder_.File(L"show.wav").c_str());
  }
}

// --fit-audio: the holds grow or shrink alike until the show ends with the track, within a frame.
TEST_F(AudioTrack, FitAudioEndsTheShowWithTheTrack) {
  const std::wstring pictures = Pictures();
  // The dissolves keep their length and only the holds give way. For the 1 s track, 25 frames less
  // two dissolves of 5 leave 15 for three holds, where 50 each were asked.
  const struct {
    double seconds;
    const wchar_t* options;
    int frames;  // the track's length in frames, rounded
  } cases[] = {
      {3.0, L"--hold 0.4 --duration 0.2", 75},  // lengthened: 10 holds of 21 or 22 frames
      {1.0, L"--hold 2 --duration 0.2", 25},    // shortened
      {2.02, L"--hold 1 --duration 0.4", 51},   // 50.5 frames, rounded up
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.seconds);
    // The names are shared by the cases and nothing is deleted between them, so from the second on
    // the tool must also replace an existing show.
    const std::wstring input = folder_.File(L"tune.wav"), stream = folder_.File(L"show.y4m");
    ASSERT_TRUE(WriteWave(input, Sine(8000, 1, entry.seconds)));
    const RunResult run = RunTool(
        pictures + entry.options + L" --fit-audio --audio " + Quoted(input) + L" --out " + Quoted(stream),
        folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("rendered " + std::to_string(entry.frames) +
                              " frames: 3 pictures, held to end "
                              "with the track"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Y4mFrames(stream), entry.frames);
    Tune written;
    ASSERT_TRUE(ReadWave(folder_.File(L"show.wav"), &written));
    // The sound follows the show's rounded length, not the tune's: 51 frames at 320 samples each
    // make 16320, a little more than the 2.02 s tune holds.
    EXPECT_EQ(written.Frames(), std::size_t(entry.frames) * 8000 / 25);
  }
}

// Refused in one line before anything is written (the tune and the pictures aside).
TEST_F(AudioTrack, RefusalsLeaveNothing) {
  const std::wstring pictures = Pictures();
  const std::wstring tune = folder_.File(L"tune.wav"), text = folder_.File(L"notes.txt"),
                     missing = folder_.File(L"missing.mp3"), stream = folder_.File(L"show.y4m");
  ASSERT_TRUE(WriteWave(tune, Sine(8000, 1, 1.0)));
  {
    HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // Ten bytes are the text and its line end, without the terminating null.
    ASSERT_TRUE(WriteFile(file, "la la la\r\n", 10, &written, nullptr));
    CloseHandle(file);
  }
  // Taken once the inputs exist, so each case can be held against the same listing; missing.mp3 is
  // only a name and is never created.
  const std::vector<std::wstring> before = folder_.List();
  // Exit code 2 goes with options that are wrong in themselves or together, 1 with requests that
  // fail on the files or lengths involved. In the --hold 0.4 row, two dissolves of 15 frames
  // already exceed the track's 25, leaving the holds nothing. In the last row the .wav beside
  // tune.y4m would be the input itself.
  const struct {
    std::wstring arguments;
    DWORD exitCode;
    std::string message;
  } cases[] = {
      {L"--audio " + Quoted(text) + L" --out " + Quoted(stream), 1,
       "cannot decode the audio '" + Utf8(text) + "': the system decodes no sound from it"},
      {L"--audio " + Quoted(missing) + L" --out " + Quoted(stream), 1,
       "cannot read the audio '" + Utf8(missing) + "': "},
      {pictures + L"--hold 0.4 --duration 0.6 --fit-audio --audio " + Quoted(tune) + L" --out " +
           Quoted(stream),
       1, "--fit-audio cannot fit the show to the track of 1 s: its holds would fall below one frame"},
      {L"--fit-audio --audio " + Quoted(tune) + L" --out " + Quoted(stream), 2,
       "--fit-audio fits a slideshow's holds to the track, and a transition has none"},
      {L"--audio " + Quoted(tune) + L" --out -", 2, "--audio needs a file of its own, and --out - writes"},
      {L"--audio-fade 1 --out " + Quoted(stream), 2, "--audio-fade shapes the --audio track: add --audio"},
      {L"--audio " + Quoted(tune) + L" --audio-fade -1", 2, "--audio-fade '-1' is not a number of seconds"},
      {L"--audio " + Quoted(tune) + L" --sheet " + Quoted(folder_.File(L"s.png")), 2,
       "--audio goes into the video: add --out FILE.avi or --out FILE.y4m"},
      {L"--audio " + Quoted(tune) + L" --out " + Quoted(folder_.File(L"tune.y4m")), 1,
       "the audio of --out '" + Utf8(folder_.File(L"tune.wav")) + "' is the --audio file"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.message);
    const RunResult run = RunTool(entry.arguments, folder_);
    EXPECT_EQ(run.exitCode, entry.exitCode) << run.output;
    EXPECT_NE(run.output.find(entry.message), std::string::npos) << run.output;
    // The first line break must also be the last character. Empty output would satisfy this too,
    // as both sides wrap to the same value, but the message check above fails on it.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_EQ(folder_.List(), before) << "nothing written";
  }
}

}  // namespace
}  // namespace molvane::testing
