#!/usr/bin/env bash
# Checks of molvane-render that need Linux around the Windows program: an independent
# reader (ffprobe) for its video, a real full file system, and signals.
#   tool_checks.sh CHECK BUILD_DIR     CHECK: motion-jpeg | yuv-pipe | audio | full-disk | signals | vanished-folder
# Exits 77 (skipped) when the check cannot be set up here (no ffprobe or ffmpeg, not root).
set -euo pipefail
check=$1
build=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
render=$here/../render.sh
work=$(mktemp -d)
cleanup() {
  mountpoint -q "$work/full" 2>/dev/null && umount "$work/full"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Nothing but what the test made may be left in a folder.
expect_only() {
  local folder=$1
  shift
  local left
  left=$(cd "$folder" && ls -A | sort | tr '\n' ' ')
  [ "$left" = "$*" ] || fail "$folder holds '$left', expected '$*'"
}

case "$check" in
  motion-jpeg)
    command -v ffprobe >/dev/null || { echo "ffprobe is not installed" >&2; exit 77; }
    pictures=$here/../../../docs/pictures
    # OPTIONS | what ffprobe reads: codec, size, rate, frames counted. A show of the four
    # pictures at 29.97 frames a second: 4 * floor(0.2 s / I) + 3 * floor(0.2 s / I) = 35.
    while IFS='|' read -r options expected; do
      # shellcheck disable=SC2086 # the options are words
      "$render" "$build" $options --out video.avi >/dev/null
      read -r got < <(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 video.avi | tr ',' ' ')
      [ "$got" = "$expected" ] || fail "$options: ffprobe reads '$got', expected '$expected'"
      rm -f video.avi
    done <<TABLE
|mjpeg 320 240 25/1 26
--size 640x360 --format rgb32 --fps 30|mjpeg 640 360 10000000/333333 31
--size 1920x1080 --duration 10|mjpeg 1920 1080 25/1 251
--codec uncompressed --size 321x241 --format rgb32|rawvideo 321 241 25/1 26
$pictures/01-dawn.png $pictures/02-sea.png $pictures/03-forest.png $pictures/04-night.png --hold 0.2 --duration 0.2 --size 160x90 --fps 29.97|mjpeg 160 90 10000000/333667 35
TABLE
    # Only a part: 0.40 to 0.60 s, six frames.
    "$render" "$build" --start 0.4 --stop 0.6 --out part.avi >/dev/null
    read -r codec frames < <(ffprobe -v error -count_frames -select_streams v:0 \
      -show_entries stream=codec_name,nb_read_frames -of csv=p=0 part.avi | tr ',' ' ')
    [ "$codec $frames" = "mjpeg 6" ] || fail "ffprobe reads '$codec $frames' of the part, expected 'mjpeg 6'"
    # A list's own timings, a quoted path among them: at 0.04 s, 10 + 5 (the options' 0.2 s
    # dissolve) + 5 + 3 (cut=0.12) + 0 (hold=0) + 5 + 5 frames.
    mkdir 'list pictures'
    cp "$pictures/02-sea.png" 'list pictures/the sea.png'
    printf '%s hold=0.4\n"%s"\tkind=cut duration=0.12\n%s hold=0\n%s\n' "$pictures/01-dawn.png" \
      'list pictures/the sea.png' "$pictures/03-forest.png" "$pictures/04-night.png" >timed.txt
    "$render" "$build" --list timed.txt --hold 0.2 --duration 0.2 --out timed.avi >/dev/null
    read -r frames < <(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
      -of csv=p=0 timed.avi)
    [ "$frames" = 33 ] || fail "ffprobe reads $frames frames of the listed timings, expected 33"
    # --kind all: a show of one picture more than there are kinds takes each kind once,
    # in the list's order; with no holds, two frames a transition.
    kinds=$("$render" "$build" --kinds | wc -l)
    : >show.txt
    for ((n = 0; n <= kinds; n++)); do printf '%s\n' "$pictures"/0$((n % 4 + 1))-*.png >>show.txt; done
    summary=$("$render" "$build" --list show.txt --kind all --hold 0 --duration 0.08 --size 64x48 --out all.avi)
    read -r codec frames < <(ffprobe -v error -count_frames -select_streams v:0 \
      -show_entries stream=codec_name,nb_read_frames -of csv=p=0 all.avi | tr ',' ' ')
    [ "$codec $frames" = "mjpeg $((2 * kinds))" ] ||
      fail "ffprobe reads '$codec $frames' of --kind all, expected 'mjpeg $((2 * kinds))'"
    every=$("$render" "$build" --kinds | awk '{print $2}' | paste -sd, | sed 's/,/, /g')
    [[ $summary == *" of $every between"* ]] || fail "--kind all: the summary names not every kind in turn: $summary"
    ;;
  yuv-pipe)
    command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null ||
      { echo "ffmpeg is not installed" >&2; exit 77; }
    pictures=$here/../../../docs/pictures
    # The show through a pipe into the host's encoder: every frame in the MP4.
    # 4 * floor(0.2 / 0.04) + 3 * floor(0.2 / 0.04) = 35 frames.
    "$render" "$build" "$pictures" --hold 0.2 --duration 0.2 --out - 2>said.txt |
      ffmpeg -v error -i - show.mp4 || fail "the pipe into ffmpeg failed: $(cat said.txt)"
    read -r got < <(ffprobe -v error -count_frames -select_streams v:0 \
      -show_entries stream=width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 show.mp4 | tr ',' ' ')
    [ "$got" = "320 240 yuv420p 25/1 35" ] || fail "ffprobe reads '$got' of show.mp4, expected '320 240 yuv420p 25/1 35'"
    grep -q "video:  standard output" said.txt || fail "the summary is not on standard error: $(cat said.txt)"
    # A .y4m as ffprobe reads it: the range and siting the header names.
    "$render" "$build" --size 1280x720 --fps 30 --duration 0.2 --out hd.y4m >/dev/null
    read -r got < <(ffprobe -v error -count_frames -select_streams v:0 \
      -show_entries stream=width,height,pix_fmt,color_range,chroma_location,nb_read_frames -of csv=p=0 hd.y4m |
      tr ',' ' ')
    [ "$got" = "1280 720 yuv420p tv center 7" ] || fail "ffprobe reads '$got' of hd.y4m, expected '1280 720 yuv420p tv center 7'"
    # A reader that stops reading ends the run at once, in one line, with status 1.
    set +e
    timeout 120 "$render" "$build" --duration 100 --out - 2>said.txt | head -c 100000 >/dev/null
    status=${PIPESTATUS[0]}
    set -e
    [ "$status" -eq 1 ] || fail "a closed pipe: exit status $status, expected 1"
    message=$(tr -d '\r' <said.txt)
    [ "$message" = "molvane-render: cannot write the video to standard output: its reader closed the pipe" ] ||
      fail "a closed pipe: '$message'"
    ;;
  audio)
    command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null ||
      { echo "ffmpeg is not installed" >&2; exit 77; }
    pictures=$here/../../../docs/pictures
    # A tune written here (a sine in each channel, 3 s at 44100 Hz), and an MP3 of it made by
    # the host's encoder. The show: 4 * 10 + 3 * 5 = 55 frames, 2.2 s.
    python3 - <<'TUNE'
import math, struct, wave
with wave.open("tune.wav", "wb") as out:
    out.setnchannels(2); out.setsampwidth(2); out.setframerate(44100)
    out.writeframes(b"".join(struct.pack("<hh", round(20000 * math.sin(2 * math.pi * 440 * n / 44100)),
                                         round(20000 * math.sin(2 * math.pi * 550 * n / 44100)))
                             for n in range(3 * 44100)))
TUNE
    ffmpeg -v error -i tune.wav -c:a libmp3lame -b:a 192k tune.mp3
    for tune in tune.wav tune.mp3; do
      for out in show.avi show.y4m; do
        "$render" "$build" "$pictures" --hold 0.4 --duration 0.2 --audio "$tune" --audio-fade 0.5 --out "$out" \
          >said.txt || { fail "$tune into $out: $(cat said.txt)"; continue; }
        video=$out sound=$out
        [ "$out" = show.y4m ] && sound=show.wav
        # Two streams ffprobe reads (the .y4m's beside it), as long as each other within a frame.
        read -r frames < <(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
          -of csv=p=0 "$video")
        read -r codec rate channels < <(ffprobe -v error -select_streams a:0 \
          -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$sound" | tr ',' ' ')
        [ "$frames $codec $rate $channels" = "55 pcm_s16le 44100 2" ] ||
          fail "$tune into $out: ffprobe reads '$frames $codec $rate $channels', expected '55 pcm_s16le 44100 2'"
        # A real decode of the whole sound, compared with the input's: equal up to the fade
        # (an MP3 as the host decodes it, at the delay that matches best, within rounding),
        # then the fade's line down to silence at the show's end.
        ffmpeg -v error -y -i "$sound" -map 0:a -f s16le -acodec pcm_s16le written.raw ||
          fail "$tune into $out: ffmpeg cannot decode the sound"
        ffmpeg -v error -y -i "$tune" -f s16le -acodec pcm_s16le input.raw
        python3 - "$tune" <<'COMPARE' || fail "$tune into $out: the sound is not the tune cut and faded"
import struct, sys
def samples(name):
    data = open(name, "rb").read()
    return struct.unpack("<%dh" % (len(data) // 2), data)
written, tune = samples("written.raw"), samples("input.raw")
show, fade = 2.2 * 44100, 0.5 * 44100
if abs(len(written) / 2 - show) > 44100 * 0.04:
    sys.exit("%d sample frames, the show holds %d" % (len(written) // 2, show))
exact = sys.argv[1].endswith(".wav")
# The platform's MP3 decoder keeps the encoder's delay, which the host's removes.
window = range(2000, 6000)
delays = [0] if exact else range(0, 3000)
delay = min(delays, key=lambda d: sum(abs(written[2 * (n + d)] - tune[2 * n]) for n in window[::16]))
tolerance = 0 if exact else 3
worst = 0
for n in range(int(show - fade) - delay):
    for channel in (0, 1):
        worst = max(worst, abs(written[2 * (n + delay) + channel] - tune[2 * n + channel]))
if worst > tolerance:
    sys.exit("before the fade: a sample %d off (delay %d)" % (worst, delay))
for n in range(int(show - fade), int(show)):
    gain = (show - n) / fade
    for channel in (0, 1):
        source = tune[2 * (n - delay) + channel]
        if abs(written[2 * n + channel] - source * gain) > tolerance + 1:
            sys.exit("the fade at sample frame %d: %d, wanted %.1f" % (n, written[2 * n + channel], source * gain))
COMPARE
        grep -q "  audio:  " said.txt || fail "$tune into $out: the summary names no audio: $(cat said.txt)"
        rm -f show.avi show.y4m show.wav written.raw input.raw
      done
    done
    # The .y4m and its .wav into the host's encoder: an MP4 with sound.
    "$render" "$build" "$pictures" --hold 0.4 --duration 0.2 --audio tune.mp3 --out show.y4m >/dev/null
    ffmpeg -v error -i show.y4m -i show.wav -c:a aac show.mp4 || fail "ffmpeg cannot join show.y4m and show.wav"
    [ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 show.mp4 | sort | tr '\n' ' ')" = "audio video " ] ||
      fail "show.mp4 does not hold a video and a sound stream"
    ;;
  full-disk)
    [ "$(id -u)" -eq 0 ] && mkdir full && mount -t tmpfs -o size=3m tmpfs full 2>/dev/null ||
      { echo "cannot mount a small file system here" >&2; exit 77; }
    # Each output onto a file system with 16 KB left.
    python3 -c 'import wave; w = wave.open("silence.wav", "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000); w.writeframes(bytes(16000)); w.close()'
    for outputs in "--codec uncompressed --out full/x.avi" "--out full/x.avi --duration 60" \
      "--out full/x.avi --duration 60 --audio silence.wav" "--out full/x.y4m --duration 60 --audio silence.wav" \
      "--frames full/frames --duration 5" "--sheet full/sheet.png"; do
      head -c $((3056 * 1024)) /dev/zero >full/filler
      status=0
      message=$(timeout 120 "$render" "$build" $outputs 2>&1 >/dev/null) || status=$?
      rm full/filler
      [ "$status" -eq 1 ] || fail "$outputs: exit status $status, expected 1"
      [[ $message == "molvane-render: cannot write "*"full/"*": Disk full"* ]] ||
        fail "$outputs: '$message' names no path and reason"
      [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] || fail "$outputs: more than one line: $message"
      expect_only full ""
    done
    ;;
  signals)
    # Short processes come and go meanwhile, as on a busy machine: the launcher, looking
    # through the processes for the tool's, must say nothing of one that ended under it.
    (while :; do /bin/true; done) &
    churn=$!
    for signal in TERM HUP; do
      mkdir out
      status=0
      said=$(timeout -s $signal 3 "$render" "$build" --duration 100 --out out/t.avi --sheet out/t.png \
        --frames out/frames 2>&1 >/dev/null) || status=$?
      [ "$status" -eq 124 ] || fail "$signal: the render ended before the signal (status $status)"
      [[ $said != *"/proc/"* ]] || fail "$signal: the launcher printed '$said'"
      expect_only out ""
      rmdir out
    done
    # With a music track, into the tool's own .avi and into a .y4m and its .wav, likewise.
    python3 -c 'import wave; w = wave.open("tune.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100); w.writeframes(bytes(4 * 44100 * 200)); w.close()'
    # A .y4m is only copied out, some 25 000 frames in 3 s here: its show is ten times longer,
    # so that it is still running when the signal comes.
    for run in "out/t.avi 1000" "out/t.y4m 10000"; do
      read -r out duration <<<"$run"
      mkdir out
      status=0
      timeout -s TERM 3 "$render" "$build" --duration "$duration" --audio tune.wav --out "$out" >/dev/null 2>&1 ||
        status=$?
      [ "$status" -eq 124 ] || fail "TERM: the render with a track into $out ended before the signal (status $status)"
      expect_only out ""
      rm -rf out
    done
    # A catalogue, whose large sheet takes seconds to encode, likewise (four rows whatever
    # the kinds, some 180 MB of sheet).
    mkdir out
    status=0
    timeout -s TERM 1.5 "$render" "$build" --catalogue out/c.png --size 2000x1500 \
      --kind dissolve,dissolve,dissolve,dissolve >/dev/null 2>&1 || status=$?
    [ "$status" -eq 124 ] || fail "TERM: the catalogue ended before the signal (status $status)"
    expect_only out ""
    rmdir out
    kill "$churn"
    ;;
  vanished-folder)
    # The folder of the outputs deleted during a long run: the run ends at the next frame,
    # naming the output, where writes into a deleted folder's open file go on succeeding.
    mkdir out
    (sleep 2 && rm -rf out) &
    status=0
    message=$(timeout 30 "$render" "$build" --duration 200 --out out/t.avi --sheet out/t.png 2>&1 >/dev/null) ||
      status=$?
    wait
    message=${message%$'\r'}  # a Windows program's line ends
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    [ "$message" = "molvane-render: cannot write 'out/t.avi': Path not found (0x80070003)" ] ||
      fail "'$message' does not name the video and its reason"
    [ ! -e out ] || fail "out was made again: $(ls -A out)"
    ;;
  *)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
