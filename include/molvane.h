/*
 * Molvane: a DirectShow source filter that renders a transition between two
 * still images as a timed video stream, 320 x 240 RGB24 unless asked otherwise.
 *
 * Include this header from C or C++ to use the filter. Create it with
 * CoCreateInstance(&CLSID_Molvane, ...) once Molvane.ax is registered
 * (regsvr32 Molvane.ax), or through the module's DllGetClassObject, and query
 * it for IID_ITransitionControl, for IID_ITransitionFormat to choose another
 * frame format or the finer settings, for IID_ITransitionStyle to ease the
 * progress or soften the edges of the kinds that have one, and for
 * IID_ITransitionPictures to give the images as picture files. The filter also answers
 * IBaseFilter, IMediaFilter, IPersist, IAMovieSetup and IMediaPosition, and the
 * interfaces generic clients use: IPersistStream, IAMFilterMiscFlags and
 * IFileSourceFilter on the filter, IAMStreamConfig on its output pin (see "Generic
 * interfaces" below).
 *
 * Frames and images. Unless ITransitionFormat sets another format, every
 * frame, and each image passed to SetImages, is MOLVANE_FRAME_BYTES (230400)
 * bytes: 240 rows of 960 bytes, the bottom row first (a DIB with a positive
 * biHeight), each pixel three bytes in the order blue, green, red. The output
 * pin offers exactly one media type, the format in force: by default
 * MEDIATYPE_Video / MEDIASUBTYPE_RGB24 / FORMAT_VideoInfo, 320 x 240, 24 bits;
 * after ITransitionFormat::SetFrameFormat, that size in RGB24 or RGB32.
 *
 * Seeking. The output pin answers IMediaSeeking (media time in 100 ns units,
 * or frames; rate 1.0 only), which the graph's IMediaSeeking and IMediaPosition
 * reach through the renderers. A seek while paused or running flushes
 * downstream and plays on from the new start. Every run starts at 0 with the
 * stop at the duration: a seek while stopped lasts only until the next run, so
 * to start elsewhere pause the graph, seek, then run.
 *
 * Threading. The class is registered with the threading model "Both": every
 * method may be called from any thread, in any filter state (stopped, paused
 * or running). A change made while the graph runs takes effect with the next
 * frame.
 */
#ifndef MOLVANE_H
#define MOLVANE_H

#include <objbase.h>

#include "kinds/molvane_kinds.h"
/*
 * Calls from the streaming thread. The filter delivers its frames on a thread of
 * its own, the streaming thread, and what downstream does with a frame runs there
 * too: a Sample Grabber's callback (ISampleGrabberCB) is called on it. From inside
 * such a callback, as from any other thread, every method of the filter, of its
 * output pin and of their interfaces (ITransitionControl, ITransitionFormat,
 * ITransitionStyle, ITransitionPictures, IMediaPosition, IBaseFilter, the pin's IPin and
 * IMediaSeeking) may be called in
 * any state, and returns without waiting for the streaming thread, with these
 * exceptions, which would otherwise wait for the very thread they run on:
 *   - IMediaFilter::Pause or Run while the filter is stopped,
 *     IMediaSeeking::SetPositions on the pin (which a seek through the graph
 *     reaches), IAMStreamConfig::SetFormat and IPersistStream::Load change nothing
 *     and return VFW_E_WRONG_STATE. Pause and Run between
 *     paused and running are allowed.
 *   - IMediaFilter::Stop stops the filter without waiting for the stream: the
 *     stream ends as soon as the callback returns. IMediaControl::Stop on the graph,
 *     and the release of the graph's last reference, inside the callback work the
 *     same way; a filter whose last reference goes there is deleted once its
 *     streaming thread has ended.
 * A call from any other thread never waits behind a Stop or a seek that is waiting
 * for the streaming thread; only Stop, Pause and Run from stopped and
 * IMediaSeeking::SetPositions wait for one in progress. While it streams the filter
 * holds a reference on itself: release it once stopped (a graph stops its filters
 * before it lets them go).
 *
 * Apartments. The filter aggregates the free-threaded marshaler: marshaling one of
 * its interfaces (ITransitionControl, ITransitionFormat, ITransitionStyle, IMediaPosition,
 * IBaseFilter)
 * to another apartment, through CoMarshalInterThreadInterfaceInStream or the global
 * interface table, hands over the filter itself, and calls from there reach it
 * directly, whatever the apartment that created it is doing. An aggregated filter
 * leaves marshaling to its outer object.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define MOLVANE_FRAME_WIDTH 320
#define MOLVANE_FRAME_HEIGHT 240
#define MOLVANE_FRAME_BYTES (MOLVANE_FRAME_WIDTH * MOLVANE_FRAME_HEIGHT * 3)

/* The transition kinds, for ITransitionControl::SetTransitionType: an enumerator for
 * each row of MOLVANE_TRANSITION_KINDS (kinds/molvane_kinds.h, where each kind's rule
 * is), which also gives MOLVANE_TRANSITION_KIND_COUNT, the number of kinds. */
#define MOLVANE_TRANSITION_KIND_ENUMERATOR(name, value, toolName, summary) name = value,
typedef enum TransitionKind { MOLVANE_TRANSITION_KINDS(MOLVANE_TRANSITION_KIND_ENUMERATOR) } TransitionKind;
#undef MOLVANE_TRANSITION_KIND_ENUMERATOR

/* {6B1F4E20-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(CLSID_Molvane, 0x6b1f4e20, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8, 0xc3);
/* {6B1F4E21-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(IID_ITransitionControl, 0x6b1f4e21, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8,
            0xc3);
/* {6B1F4E22-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(IID_ITransitionFormat, 0x6b1f4e22, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8,
            0xc3);
/* {6B1F4E23-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(IID_ITransitionStyle, 0x6b1f4e23, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8, 0xc3);
/* {6B1F4E24-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(IID_ITransitionPictures, 0x6b1f4e24, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8,
            0xc3);
/* The filter's property page, the one page its ISpecifyPropertyPages names.
 * {6B1F4E30-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(CLSID_MolvanePropertyPage, 0x6b1f4e30, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8,
            0xc3);

/* The easing curves of ITransitionStyle::SetEasing, and the largest edge softness of
 * ITransitionStyle::SetEdgeSoftness, in thousandths. */
#define MOLVANE_EASING_LINEAR 0
#define MOLVANE_EASING_IN 1
#define MOLVANE_EASING_OUT 2
#define MOLVANE_EASING_IN_OUT 3
#define MOLVANE_MAXIMUM_EDGE_SOFTNESS 1000

/* The fits of ITransitionPictures::LoadPictures. */
#define MOLVANE_FIT_LETTERBOX 0
#define MOLVANE_FIT_CROP 1
#define MOLVANE_FIT_STRETCH 2

/* The frame formats of ITransitionFormat::SetFrameFormat. */
#define MOLVANE_SMALLEST_FRAME_SIDE 1
#define MOLVANE_LARGEST_FRAME_SIDE 8192
/* The bytes of one row of a frame, padding included, and of a whole frame. */
#define MOLVANE_FRAME_STRIDE(width, bitCount) ((((width) * (bitCount) + 31) / 32) * 4)
#define MOLVANE_FRAME_SIZE(width, height, bitCount) (MOLVANE_FRAME_STRIDE(width, bitCount) * (height))

/*
 * Generic interfaces: the platform's own, declared in its headers (strmif.h,
 * objidl.h), through which graph editors and generic clients reach the filter.
 *
 * IAMFilterMiscFlags (filter): GetMiscFlags answers AM_FILTER_MISC_FLAGS_IS_SOURCE.
 * The filter has no IAMPushSource: it is not a live source (it seeks, and runs
 * faster than real time without a clock).
 *
 * IAMStreamConfig (output pin): the same frame format and interval as
 * ITransitionFormat; a value set through either is read back through the other.
 *   GetNumberOfCapabilities: 2, each a VIDEO_STREAM_CONFIG_CAPS.
 *   GetStreamCaps(index): index 0 RGB24, 1 RGB32, each a media type at the size and
 *     interval in force (the caller frees it, with DeleteMediaType), and caps of
 *     FORMAT_VideoInfo: output sizes 1 x 1 to 8192 x 8192 by steps of 1, frame
 *     intervals 10000 to 100000000 (100 ns units), bits per second from a 1 x 1 frame
 *     every 10 s to the largest every 1 ms (held at the largest LONG); InputSize is
 *     the size in force, which is never cropped or scaled. S_FALSE for an index past
 *     1, E_INVALIDARG below 0, E_POINTER for a null pointer (nothing written).
 *   GetFormat: the type in force, a new allocation the caller frees: the type the pin
 *     offers, or while connected the connection's type, both with AvgTimePerFrame the
 *     interval in force. E_POINTER, E_OUTOFMEMORY.
 *   SetFormat(type): MEDIATYPE_Video, MEDIASUBTYPE_RGB24 or MEDIASUBTYPE_RGB32,
 *     FORMAT_VideoInfo with at least a VIDEOINFOHEADER, BI_RGB, biBitCount that of
 *     the subtype, biWidth and a positive biHeight of 1 to 8192, AvgTimePerFrame 0
 *     (the interval stays) or 10000 to 100000000; anything else is
 *     VFW_E_INVALIDMEDIATYPE. The size and depth are set as SetFrameFormat sets them,
 *     dropping the images, unless they are those in force (then the images stay);
 *     the interval as SetFrameIntervalTime sets it. A null type keeps the format in
 *     force: S_OK. Allowed only while the filter is stopped (VFW_E_NOT_STOPPED; from
 *     the streaming thread VFW_E_WRONG_STATE). While the pin is connected a new size
 *     or depth is offered to the connected pin (QueryAccept): refused, the call
 *     answers VFW_E_ALREADY_CONNECTED; accepted, the graph remakes the connection in
 *     the new type (IFilterGraph2::ReconnectEx), which needs the filter in a graph
 *     (VFW_E_NOT_IN_GRAPH); if the peer then refuses the new connection, the old
 *     format, interval, images and connection come back and the graph's error is
 *     returned. A refused call changes nothing.
 *
 * IPersistStream (filter): Save writes every setting and both images as one record,
 * little-endian whatever the processor; Load reads such a record back whole.
 *     offset  bytes  field
 *       0     4      magic, the bytes 'M' 'V' 'T' 'R'
 *       4     4      version: 2
 *       8     4      transition kind (signed)
 *      12     8      duration, 100 ns units (signed, at least 0)
 *      20     8      frame interval, 100 ns units (10000 to 100000000)
 *      28     4      frame width  (1 to 8192)
 *      32     4      frame height (1 to 8192)
 *      36     4      bit count (24 or 32)
 *      40     4      smooth blend: 0 or 1
 *      44     4      easing curve (0 to 3, ITransitionStyle::SetEasing)
 *      48     4      edge softness, thousandths (0 to 1000, ITransitionStyle::SetEdgeSoftness)
 *      52     4      bytes of the first image: 0 (none given) or the format's frame bytes
 *      56     4      bytes of the second image, likewise
 *      60            the first image's bytes, then the second's
 * Load also reads records of version 1, which the filter wrote before it had
 * ITransitionStyle: the same without the easing curve and the edge softness (the
 * image counts at 44 and 48, the images from 52 on); they load with linear easing and
 * hard edges, and compose as they always did. The magic and the version never move;
 * a later version adds its fields after the last setting and reads the earlier
 * versions, giving a field an earlier version lacks the value that composes as that
 * version did.
 *   GetSizeMax: the exact size of the record Save would write now.
 *   IsDirty: S_OK when that record differs from the one last saved (with clearDirty
 *     TRUE) or loaded, or for a filter never saved nor loaded from a new filter's;
 *     S_FALSE otherwise.
 *   Save(stream, clearDirty): S_OK; E_POINTER; E_OUTOFMEMORY (the record is copied
 *     first); STG_E_MEDIUMFULL when the stream takes fewer bytes; the stream's error.
 *   Load(stream): checks the whole record before changing anything: a record that
 *     ends early VFW_E_FILE_TOO_SHORT, another magic VFW_E_INVALID_FILE_FORMAT,
 *     another version VFW_E_INVALID_FILE_VERSION, a value its setter refuses or an
 *     image size other than 0 or one frame of the record's format E_INVALIDARG; the
 *     stream's own error as it came; E_OUTOFMEMORY. Allowed only while the filter is
 *     stopped (VFW_E_NOT_STOPPED) and its pin unconnected (VFW_E_ALREADY_CONNECTED);
 *     VFW_E_WRONG_STATE from the streaming thread. A refused Load leaves every setting
 *     and image as it was; an accepted one reads the stream to the record's end.
 * ISpecifyPropertyPages (filter): GetPages names one page, CLSID_MolvanePropertyPage,
 * which the module serves and registers with the filter. The page shows and sets the
 * kind, duration, frames per second, size and depth (only while the filter is stopped
 * and unconnected), easing, edge softness, the smooth blend and the two pictures
 * (through ITransitionPictures::LoadPictures); Apply sets what changed through the
 * interfaces above, and a refused value shows one line saying why and changes nothing.
 *
 * IFileSourceFilter (filter): a .molvane show file, UTF-8 text of "key = value" lines
 * (keys from, to, kind, duration, fps or interval, size, format, fit, easing, softness,
 * smooth; a # at the start of a line or after a blank starts a comment; picture paths
 * relative to the file's folder). Registration names the filter as the source of any file
 * whose first line starts with "# molvane" (after a UTF-8 byte order mark or not), so that
 * IGraphBuilder::RenderFile plays such a show: the check bytes of the byte stream's subtype
 * {6B1F4E40-3A7D-11D5-9C2E-4F7B21D0A8C3} in HKEY_CLASSES_ROOT\Media Type.
 *   Load(path, type): reads and checks the whole file, then sets what it gives through
 *     the interfaces above (the pictures through ITransitionPictures::LoadPictures,
 *     a picture left out black when the other is given); a key left out keeps its
 *     setting. A missing or unreadable file answers its Win32 error as an HRESULT, one
 *     past 64 KiB HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), an unknown key, a key given
 *     twice, a bad value or text that is not UTF-8 E_INVALIDARG with the file and the
 *     line in the debug output (OutputDebugString); a picture's refusal comes back as
 *     LoadPictures gives it. Allowed only while the filter is stopped
 *     (VFW_E_NOT_STOPPED) and its pin unconnected (VFW_E_ALREADY_CONNECTED);
 *     VFW_E_WRONG_STATE from the streaming thread. A refused Load changes nothing. The
 *     type is not read and may be null.
 *   GetCurFile(path, type): the path last loaded, as Load was given it
 *     (CoTaskMemAlloc'd), and when type is not null the type the pin offers (free its
 *     format block). E_FAIL before any Load, E_POINTER for a null path.
 * The getters (GetMiscFlags, GetNumberOfCapabilities, GetStreamCaps, GetFormat,
 * GetSizeMax, IsDirty) and Save may be called from any thread, the streaming thread
 * (a Sample Grabber's callback) included, and never wait for a stop or a seek.
 */

#if defined(__cplusplus) && !defined(CINTERFACE)

/*
 * ITransitionControl: the filter's settings. Each value stays in force until
 * the next call; a refused value changes nothing.
 */
MIDL_INTERFACE("6B1F4E21-3A7D-11D5-9C2E-4F7B21D0A8C3")
ITransitionControl : public IUnknown {
  /*
   * Replaces both images by copies of the given frames (MOLVANE_FRAME_BYTES each,
   * layout above, or the frameBytes of the format set through ITransitionFormat). The bytes are read during
   * the call only. A null pointer gives an all-black image. Returns S_OK, or E_OUTOFMEMORY when a copy cannot
   * be allocated: both old images are gone, the one that failed reads as black, the other is set as asked.
   */
  virtual HRESULT STDMETHODCALLTYPE SetImages(const BYTE* fromImage, const BYTE* toImage) = 0;

  /*
   * The transition's length in seconds (default 0.01), truncated to 100 ns units.
   * Also resets the stop time to the duration. The stream ends after the first frame
   * whose media start passes the stop time.
   * Returns S_OK, or E_INVALIDARG for a negative value, a not-a-number, an infinity or
   * a value too large for a 64-bit count of 100 ns units.
   */
  virtual HRESULT STDMETHODCALLTYPE SetDuration(double seconds) = 0;

  /*
   * The spacing of frames in seconds (default 0.04), truncated to whole milliseconds:
   * 0.04 gives 40 ms, 1.001 gives 1000 ms. A change takes effect with the next frame.
   * Returns S_OK, or E_INVALIDARG when the whole milliseconds fall outside 1..10000, or
   * for a not-a-number or an infinity.
   */
  virtual HRESULT STDMETHODCALLTYPE SetFrameInterval(double seconds) = 0;

  /*
   * The transition kind, a TransitionKind (default CrossDissolve). Any other value is
   * stored as it is and composes nothing: frames keep whatever their buffers held.
   * Returns S_OK, always.
   */
  virtual HRESULT STDMETHODCALLTYPE SetTransitionType(LONG kind) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITransitionControl, 0x6b1f4e21, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8,
                0xc3)
#endif

/*
 * ITransitionFormat: the frame format and the finer settings. A client that never
 * calls it gets the 320 x 240 RGB24 stream, whole-millisecond intervals and
 * whole-percent steps described above. Each value stays in force until the next
 * call; a refused value changes nothing.
 */
MIDL_INTERFACE("6B1F4E22-3A7D-11D5-9C2E-4F7B21D0A8C3")
ITransitionFormat : public IUnknown {
  /*
   * The size and depth of every frame and image (default 320 x 240 x 24). width and
   * height are 1 to 8192 pixels; bitCount is 24 (MEDIASUBTYPE_RGB24: blue, green,
   * red) or 32 (MEDIASUBTYPE_RGB32: blue, green, red and an unused byte, which is
   * composed like the others). Frames stay bottom-up DIBs: height rows of
   * MOLVANE_FRAME_STRIDE(width, bitCount) bytes, the bottom row first, each row padded
   * to a multiple of four bytes; a frame is MOLVANE_FRAME_SIZE(width, height, bitCount)
   * bytes, the size SetImages then reads from each image. The output pin then offers
   * and accepts exactly this format.
   * Allowed only while the filter is stopped and its pin unconnected. An accepted
   * call drops both images, which no longer fit: frames are black until the next
   * SetImages.
   * Returns S_OK; E_INVALIDARG for a size or bit count outside the ranges above;
   * VFW_E_NOT_STOPPED while the filter is paused or running; VFW_E_ALREADY_CONNECTED
   * while the pin is connected; E_OUTOFMEMORY when the new frame cannot be
   * allocated. The arguments are checked in that order, and on any failure the old
   * format and images stay as they were.
   */
  virtual HRESULT STDMETHODCALLTYPE SetFrameFormat(LONG width, LONG height, WORD bitCount) = 0;

  /*
   * The format in force: its width and height in pixels, bitCount (24 or 32), the
   * bytes of one row (stride) and of a whole frame (frameBytes).
   * Returns S_OK, or E_POINTER when any pointer is null (then nothing is written).
   */
  virtual HRESULT STDMETHODCALLTYPE GetFrameFormat(LONG * width, LONG * height, WORD * bitCount,
                                                   LONG * stride, LONG * frameBytes) = 0;

  /*
   * The spacing of frames in 100 ns units (a REFERENCE_TIME), from 10000 (1 ms) to
   * 100000000 (10 s): 30 frames a second is 333333, 29.97 is 333667. Replaces the
   * interval set through ITransitionControl::SetFrameInterval, and the other way
   * round; a change takes effect with the next frame.
   * Returns S_OK, or E_INVALIDARG outside that range.
   */
  virtual HRESULT STDMETHODCALLTYPE SetFrameIntervalTime(LONGLONG interval) = 0;

  /*
   * TRUE: progress moves in steps of at most 1/1024 instead of whole percents, and
   * each byte of a dissolve is rounded to nearest from from * (1 - w) + to * w, so a
   * picture dissolving into itself stays itself. FALSE (the default): whole percents,
   * each term truncated. A change takes effect with the next frame.
   * Returns S_OK, always.
   */
  virtual HRESULT STDMETHODCALLTYPE SetSmoothBlend(BOOL smooth) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITransitionFormat, 0x6b1f4e22, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8, 0xc3)
#endif

/*
 * ITransitionStyle: how the progress moves and how an edge is drawn. A client that
 * never calls it gets linear progress and hard edges: exactly the frames described
 * above. Every method may be called in any filter state, from any thread (the
 * streaming thread included), and never waits for the streaming thread; a change
 * takes effect with the next frame. IPersistStream saves and loads both values.
 * Each value stays in force until the next call; a refused value changes nothing.
 */
MIDL_INTERFACE("6B1F4E23-3A7D-11D5-9C2E-4F7B21D0A8C3")
ITransitionStyle : public IUnknown {
  /*
   * The easing curve applied to every frame's progress before the kind reads it, for
   * every kind. With t the frame's progress (its media end over the duration) held to
   * 0..1, in double precision:
   *   MOLVANE_EASING_LINEAR  (0, the default) t as it is: today's frames, unchanged
   *   MOLVANE_EASING_IN      (1) t * t * t: starts slowly
   *   MOLVANE_EASING_OUT     (2) 1 - (1 - t)^3: ends slowly
   *   MOLVANE_EASING_IN_OUT  (3) 4 t^3 while t < 1/2, then 1 - (2 - 2t)^3 / 2
   * Each curve gives exactly 0 at 0 and 1 at 1 and never decreases; the kind then
   * takes its whole percent or its step of 1/1024 from the eased value.
   * Returns S_OK, or E_INVALIDARG for any other value.
   */
  virtual HRESULT STDMETHODCALLTYPE SetEasing(LONG curve) = 0;

  /*
   * The width of the band across which the edge of a kind with an edge blends the
   * first image into the second, in thousandths (0, the default, hard edges, to
   * MOLVANE_MAXIMUM_EDGE_SOFTNESS): of the frame's larger side for a straight edge,
   * as each kind's rule in kinds/molvane_kinds.h defines it for the others. The band
   * travels so that a progress of 0 still shows the first image whole and 1 the
   * second. Kinds without an edge ignore it.
   * Returns S_OK, or E_INVALIDARG below 0 or above MOLVANE_MAXIMUM_EDGE_SOFTNESS.
   */
  virtual HRESULT STDMETHODCALLTYPE SetEdgeSoftness(LONG thousandths) = 0;

  /*
   * The curve and the softness in force.
   * Returns S_OK, or E_POINTER when either pointer is null (then nothing is written).
   */
  virtual HRESULT STDMETHODCALLTYPE GetStyle(LONG * curve, LONG * thousandths) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITransitionStyle, 0x6b1f4e23, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8, 0xc3)
#endif

/*
 * ITransitionPictures: the two images given as picture files, decoded through the
 * Windows Imaging Component (any format it reads: PNG, JPEG, BMP, GIF, TIFF...), turned
 * upright by their EXIF orientation and fitted to the frame format in force. The
 * imaging code is loaded when a picture is first decoded, not with the module. Like
 * ITransitionControl::SetImages, both methods may be called from any thread in any
 * filter state, the streaming thread included, and never wait for it; the pictures
 * are decoded under no lock of the filter's, so a slow file delays no frame.
 */
MIDL_INTERFACE("6B1F4E24-3A7D-11D5-9C2E-4F7B21D0A8C3")
ITransitionPictures : public IUnknown {
  /*
   * Decodes both pictures (the first frame of each file) and sets them as SetImages
   * would, fitted to the format in force: fit MOLVANE_FIT_LETTERBOX (0) scales the
   * whole picture into the frame with black bars, MOLVANE_FIT_CROP (1) fills the
   * frame and cuts the middle out, MOLVANE_FIT_STRETCH (2) scales each side to the
   * frame's. A null path gives an all-black image. Pictures larger than the frame are
   * decoded at most at four times the size they take in it, so memory follows the
   * frame's size rather than the picture's. A relative path is taken against the
   * current folder when the call is made, and remembered as the full path.
   * Both pictures are decoded before anything changes. Returns S_OK; E_INVALIDARG for
   * another fit; the file's error as an HRESULT (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
   * ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED...); WINCODEC_ERR_COMPONENTNOTFOUND for a
   * file no decoder reads, WINCODEC_ERR_IMAGESIZEOUTOFRANGE for a picture of no pixels
   * or larger than 16384 pixels on a side, or the decoder's error for a damaged one;
   * E_OUTOFMEMORY. On any failure the images and the paths stay as they were.
   * A later ITransitionFormat::SetFrameFormat decodes the pictures again and fits them
   * to the new format instead of dropping them; it fails with the picture's error,
   * changing nothing, when a picture can no longer be decoded. IAMStreamConfig::SetFormat
   * and IPersistStream::Load replace the images as before.
   */
  virtual HRESULT STDMETHODCALLTYPE LoadPictures(LPCWSTR fromPath, LPCWSTR toPath, LONG fit) = 0;

  /*
   * The full paths of the pictures last loaded while they are the images in force,
   * each a new string allocated with CoTaskMemAlloc that the caller frees with
   * CoTaskMemFree; null for a picture loaded from a null path, and both null when none
   * were loaded or anything else has replaced the images since (SetImages, a frame
   * format that dropped them, IPersistStream::Load...).
   * Returns S_OK; E_POINTER when either pointer is null (nothing is written);
   * E_OUTOFMEMORY, with both set to null.
   */
  virtual HRESULT STDMETHODCALLTYPE GetPicturePaths(LPWSTR * fromPath, LPWSTR * toPath) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITransitionPictures, 0x6b1f4e24, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8,
                0xc3)
#endif

#else /* C */

typedef struct ITransitionControl ITransitionControl;

typedef struct ITransitionControlVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITransitionControl* This, REFIID riid, void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(ITransitionControl* This);
  ULONG(STDMETHODCALLTYPE* Release)(ITransitionControl* This);
  HRESULT(STDMETHODCALLTYPE* SetImages)(ITransitionControl* This, const BYTE* fromImage, const BYTE* toImage);
  HRESULT(STDMETHODCALLTYPE* SetDuration)(ITransitionControl* This, double seconds);
  HRESULT(STDMETHODCALLTYPE* SetFrameInterval)(ITransitionControl* This, double seconds);
  HRESULT(STDMETHODCALLTYPE* SetTransitionType)(ITransitionControl* This, LONG kind);
} ITransitionControlVtbl;

struct ITransitionControl {
  const ITransitionControlVtbl* lpVtbl;
};

#define ITransitionControl_QueryInterface(This, riid, ppv) ((This)->lpVtbl->QueryInterface(This, riid, ppv))
#define ITransitionControl_AddRef(This) ((This)->lpVtbl->AddRef(This))
#define ITransitionControl_Release(This) ((This)->lpVtbl->Release(This))
#define ITransitionControl_SetImages(This, from, to) ((This)->lpVtbl->SetImages(This, from, to))
#define ITransitionControl_SetDuration(This, seconds) ((This)->lpVtbl->SetDuration(This, seconds))
#define ITransitionControl_SetFrameInterval(This, seconds) ((This)->lpVtbl->SetFrameInterval(This, seconds))
#define ITransitionControl_SetTransitionType(This, kind) ((This)->lpVtbl->SetTransitionType(This, kind))

typedef struct ITransitionFormat ITransitionFormat;

typedef struct ITransitionFormatVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITransitionFormat* This, REFIID riid, void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(ITransitionFormat* This);
  ULONG(STDMETHODCALLTYPE* Release)(ITransitionFormat* This);
  HRESULT(STDMETHODCALLTYPE* SetFrameFormat)(ITransitionFormat* This, LONG width, LONG height, WORD bitCount);
  HRESULT(STDMETHODCALLTYPE* GetFrameFormat)
  (ITransitionFormat* This, LONG* width, LONG* height, WORD* bitCount, LONG* stride, LONG* frameBytes);
  HRESULT(STDMETHODCALLTYPE* SetFrameIntervalTime)(ITransitionFormat* This, LONGLONG interval);
  HRESULT(STDMETHODCALLTYPE* SetSmoothBlend)(ITransitionFormat* This, BOOL smooth);
} ITransitionFormatVtbl;

struct ITransitionFormat {
  const ITransitionFormatVtbl* lpVtbl;
};

#define ITransitionFormat_QueryInterface(This, riid, ppv) ((This)->lpVtbl->QueryInterface(This, riid, ppv))
#define ITransitionFormat_AddRef(This) ((This)->lpVtbl->AddRef(This))
#define ITransitionFormat_Release(This) ((This)->lpVtbl->Release(This))
#define ITransitionFormat_SetFrameFormat(This, width, height, bitCount) \
  ((This)->lpVtbl->SetFrameFormat(This, width, height, bitCount))
#define ITransitionFormat_GetFrameFormat(This, width, height, bitCount, stride, frameBytes) \
  ((This)->lpVtbl->GetFrameFormat(This, width, height, bitCount, stride, frameBytes))
#define ITransitionFormat_SetFrameIntervalTime(This, interval) \
  ((This)->lpVtbl->SetFrameIntervalTime(This, interval))
#define ITransitionFormat_SetSmoothBlend(This, smooth) ((This)->lpVtbl->SetSmoothBlend(This, smooth))

typedef struct ITransitionStyle ITransitionStyle;

typedef struct ITransitionStyleVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITransitionStyle* This, REFIID riid, void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(ITransitionStyle* This);
  ULONG(STDMETHODCALLTYPE* Release)(ITransitionStyle* This);
  HRESULT(STDMETHODCALLTYPE* SetEasing)(ITransitionStyle* This, LONG curve);
  HRESULT(STDMETHODCALLTYPE* SetEdgeSoftness)(ITransitionStyle* This, LONG thousandths);
  HRESULT(STDMETHODCALLTYPE* GetStyle)(ITransitionStyle* This, LONG* curve, LONG* thousandths);
} ITransitionStyleVtbl;

struct ITransitionStyle {
  const ITransitionStyleVtbl* lpVtbl;
};

#define ITransitionStyle_QueryInterface(This, riid, ppv) ((This)->lpVtbl->QueryInterface(This, riid, ppv))
#define ITransitionStyle_AddRef(This) ((This)->lpVtbl->AddRef(This))
#define ITransitionStyle_Release(This) ((This)->lpVtbl->Release(This))
#define ITransitionStyle_SetEasing(This, curve) ((This)->lpVtbl->SetEasing(This, curve))
#define ITransitionStyle_SetEdgeSoftness(This, thousandths) \
  ((This)->lpVtbl->SetEdgeSoftness(This, thousandths))
#define ITransitionStyle_GetStyle(This, curve, thousandths) \
  ((This)->lpVtbl->GetStyle(This, curve, thousandths))

typedef struct ITransitionPictures ITransitionPictures;

typedef struct ITransitionPicturesVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITransitionPictures* This, REFIID riid, void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(ITransitionPictures* This);
  ULONG(STDMETHODCALLTYPE* Release)(ITransitionPictures* This);
  HRESULT(STDMETHODCALLTYPE* LoadPictures)
  (ITransitionPictures* This, LPCWSTR fromPath, LPCWSTR toPath, LONG fit);
  HRESULT(STDMETHODCALLTYPE* GetPicturePaths)(ITransitionPictures* This, LPWSTR* fromPath, LPWSTR* toPath);
} ITransitionPicturesVtbl;

struct ITransitionPictures {
  const ITransitionPicturesVtbl* lpVtbl;
};

#define ITransitionPictures_QueryInterface(This, riid, ppv) ((This)->lpVtbl->QueryInterface(This, riid, ppv))
#define ITransitionPictures_AddRef(This) ((This)->lpVtbl->AddRef(This))
#define ITransitionPictures_Release(This) ((This)->lpVtbl->Release(This))
#define ITransitionPictures_LoadPictures(This, from, to, fit) \
  ((This)->lpVtbl->LoadPictures(This, from, to, fit))
#define ITransitionPictures_GetPicturePaths(This, from, to) ((This)->lpVtbl->GetPicturePaths(This, from, to))

#endif

#ifdef __cplusplus
}
#endif

#endif /* MOLVANE_H */
