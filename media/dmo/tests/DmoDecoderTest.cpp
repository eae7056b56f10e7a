// The Windows Media decoders on the DMO modules: ASF files that ffmpeg wrote decode
// through them to ffmpeg's own frames; the open's failure paths, the input format block
// and the output preference, the latter two against a stand-in DMO of the test's own.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "media/dmo/DmoDecoder.h"
#include "media/dmo/DmoFormats.h"
#include "media/dmo/DmoModules.h"
#include "media/dmo/DmoTable.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/tests/AvErrorLines.h"
#include "media/registry/AvFormatInput.h"
#include "media/registry/tests/DemuxerFrameMd5.h"
#include "platform/modules/VirtualModules.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using fenwix::test::AvErrorLines;

// Gives each test freshly unloaded rows and an empty log. The table lives as long as the process,
// so without the unloading a row that failed in one test would stay failed in the next.
class DmoDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadAvLibraries(true)); }
  void SetUp() override {
    RegisterDmoModules();
    UnloadAllDmos();
    // Sends FFmpeg's log into AvErrorLines, where the tests read the decoder's messages.
    av_log_set_callback(fenwix::test::CaptureAvErrorLines);
    AvErrorLines().clear();
  }
  void TearDown() override {
    // The list of hidden modules is process-wide too and would otherwise hide libraries from later
    // tests.
    fenwix::platform::SetHiddenModules("");
    UnloadAllDmos();
    av_log_set_callback(av_log_default_callback);
  }
};

// A DMO of the test's own: takes any input type, offers the output subtypes it is given.
class TStandIn final : public IMediaObject {
 public:
  // Static, because the decoder creates the object through the factory and the test has no pointer
  // to it. The test sets offered before opening and reads the other two afterwards.
  static std::vector<GUID> offered;
  static std::vector<uint8_t> input_format;
  static GUID output_set;
  // Any interface id is accepted, and each call adds a reference.
  HRESULT QueryInterface(const GUID&, void** out) override {
    AddRef();
    *out = this;
    return S_OK;
  }
  uint32_t AddRef() override { return ++FRefs; }
  uint32_t Release() override {
    const uint32_t left = --FRefs;
    if (!left) delete this;
    return left;
  }
  HRESULT GetStreamCount(DWORD* in, DWORD* out) override {
    *in = *out = 1;
    return S_OK;
  }
  HRESULT GetInputType(DWORD, DWORD index, DMO_MEDIA_TYPE* t) override {
    if (index > 0) return DMO_E_NO_MORE_ITEMS;
    *t = {};
    t->subtype = MediaSubtype(FourCcCode("WVC1"));
    return S_OK;
  }
  HRESULT GetOutputType(DWORD, DWORD index, DMO_MEDIA_TYPE* t) override {
    // This result ends a caller's walk through the offered types.
    if (index >= offered.size()) return DMO_E_NO_MORE_ITEMS;
    *t = {};
    t->majortype = MEDIATYPE_Video;
    t->subtype = offered[index];
    return S_OK;
  }
  HRESULT SetInputType(DWORD, const DMO_MEDIA_TYPE* t, DWORD) override {
    // Keeps a copy of the format block, which belongs to the caller, so the test can inspect it
    // after the open.
    input_format.assign(t->pbFormat, t->pbFormat + t->cbFormat);
    return S_OK;
  }
  HRESULT SetOutputType(DWORD, const DMO_MEDIA_TYPE* t, DWORD) override {
    output_set = t->subtype;
    return S_OK;
  }
  HRESULT GetInputSizeInfo(DWORD, DWORD* size, DWORD* look, DWORD* align) override {
    *size = *look = 0;
    *align = 1;
    return S_OK;
  }
  // 64 * 48 * 4 = 12288 bytes: the picture size set in Vc1 at four bytes a pixel, enough for each
  // format offered here.
  HRESULT GetOutputSizeInfo(DWORD, DWORD* size, DWORD* align) override {
    *size = 64 * 48 * 4;
    *align = 1;
    return S_OK;
  }
  HRESULT Flush() override { return S_OK; }
  HRESULT Discontinuity(DWORD) override { return S_OK; }
  HRESULT GetInputStatus(DWORD, DWORD* flags) override {
    *flags = DMO_INPUT_STATUSF_ACCEPT_DATA;
    return S_OK;
  }
  // Input and output are stubs, as the test using this object only opens the decoder.
  HRESULT ProcessInput(DWORD, IMediaBuffer*, DWORD, int64_t, int64_t) override { return S_FALSE; }
  HRESULT ProcessOutput(DWORD, DWORD, DMO_OUTPUT_DATA_BUFFER*, DWORD*) override { return S_FALSE; }

 private:
  uint32_t FRefs = 0;
};
std::vector<GUID> TStandIn::offered;
std::vector<uint8_t> TStandIn::input_format;
GUID TStandIn::output_set;

class TStandInFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = this;
    return S_OK;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, const GUID& iid, void** out) override {
    // The object starts at zero references; QueryInterface adds the caller's.
    auto* object = new TStandIn;
    return object->QueryInterface(iid, out);
  }
};

// Ignores the class id, so whichever library name it is registered under, the row loads.
HRESULT StandInClassObject(const GUID&, const GUID&, void** out) {
  static TStandInFactory factory;
  *out = &factory;
  return S_OK;
}

// The parameters borrow the vector's bytes, so the vector must outlive them. The cast only
// satisfies the field's type.
AVCodecParameters Vc1(const std::vector<uint8_t>& extradata) {
  AVCodecParameters par{};
  par.codec_type = AVMEDIA_TYPE_VIDEO;
  par.codec_id = AV_CODEC_ID_VC1;
  par.width = 64;
  par.height = 48;
  par.extradata = const_cast<uint8_t*>(extradata.data());
  par.extradata_size = int(extradata.size());
  return par;
}

}  // namespace

// Takes the failures in turn: missing codec data gives EINVAL, and no loadable library gives
// ENOSYS with one log line.
TEST_F(DmoDecoderTest, OpenFailsWithoutExtradataAndWithoutALibrary) {
  const std::vector<uint8_t> extradata = {0x25, 0, 0, 1, 0x0F, 0, 0, 0};
  TDmoDecoder decoder;
  AVCodecParameters none = Vc1(extradata);
  none.extradata = nullptr;
  none.extradata_size = 0;
  EXPECT_EQ(decoder.open(none, {}), AVERROR(EINVAL));
  // These are the two rows that list VC1; hiding just the first would let the second serve as
  // fallback.
  fenwix::platform::SetHiddenModules("wmvdecod.dll;wvc1dmod.dll");
  EXPECT_FALSE(HaveDmoDecoder(AV_CODEC_ID_VC1));
  EXPECT_EQ(decoder.open(Vc1(extradata), {}), AVERROR(ENOSYS));
  // The list must hold this line alone, so the calls before it may not log an error. The text is
  // compared letter by letter, spelling included.
  EXPECT_EQ(AvErrorLines(), std::vector<std::string>{"DMODEC: don't kown which DMO to use to decode vc1\n"});
  // A row that failed stays failed until the table is unloaded.
  fenwix::platform::SetHiddenModules("");
  // The modules can be found again here, but both rows are still marked failed.
  EXPECT_FALSE(HaveDmoDecoder(AV_CODEC_ID_VC1));
  UnloadAllDmos();
  EXPECT_TRUE(HaveDmoDecoder(AV_CODEC_ID_VC1));
  EXPECT_TRUE(HaveDmoDecoder(AV_CODEC_ID_WMAV2));
  // No row lists H.264, whatever is loaded.
  EXPECT_FALSE(HaveDmoDecoder(AV_CODEC_ID_H264));
}

TEST_F(DmoDecoderTest, Vc1StartCodeGetsALeadingZeroAndTheBestOfferedOutputWins) {
  // Replaces the export of the first row that lists VC1. SetUp has just unloaded the table, so the
  // next open loads this factory.
  fenwix::platform::RegisterVirtualModule(
      "wmvdecod.dll", {{"DllGetClassObject", reinterpret_cast<void*>(TDllGetClassObject(&StandInClassObject))}});
  const auto subtype = [](const char(&c)[5]) { return MediaSubtype(FourCcCode(c)); };
  // Each case offers the expected subtype last, so a decoder that simply took the first offer
  // would fail.
  const struct {
    std::vector<GUID> offered;
    GUID chosen;
  } cases[] = {
      {{subtype("YV12"), subtype("I420")}, subtype("I420")},
      {{MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24}, MEDIASUBTYPE_RGB24},
      {{MEDIASUBTYPE_RGB565, subtype("UYVY"), subtype("YUY2")}, subtype("YUY2")},
  };
  const std::vector<uint8_t> extradata = {0, 0, 1, 0x0F, 0xCA, 0xFE};
  for (const auto& c : cases) {
    TStandIn::offered = c.offered;
    TDmoDecoder decoder;
    ASSERT_EQ(decoder.open(Vc1(extradata), {}), 0);
    EXPECT_TRUE(TStandIn::output_set == c.chosen);
    EXPECT_TRUE(decoder.OutputSubtype() == c.chosen);
    // The block is an 88-byte header, one added zero and the 6 bytes of codec data, 95 in all. The
    // zero is therefore at offset 88 and the data starts at 89.
    ASSERT_EQ(TStandIn::input_format.size(), 88u + 1 + extradata.size());
    EXPECT_EQ(TStandIn::input_format[88], 0);
    EXPECT_TRUE(std::equal(extradata.begin(), extradata.end(), TStandIn::input_format.begin() + 89));
  }
  // An audio subtype matches no picture format, so the open must fail even though the library
  // loaded.
  TStandIn::offered = {MEDIASUBTYPE_PCM};
  TDmoDecoder decoder;
  EXPECT_EQ(decoder.open(Vc1(extradata), {}), AVERROR(ENOSYS));
  EXPECT_EQ(AvErrorLines().back(), "DMODEC: No compatible format found for video output\n");
  // Unloading comes first so that the table lets go of this factory before the name loses its
  // export. RegisterDmoModules does its work once per process, so SetUp does not put the earlier
  // export back.
  UnloadAllDmos();
  fenwix::platform::RegisterVirtualModule("wmvdecod.dll", {});
}

// ffmpeg writes Windows Media audio 1 and 2 and video 1 and 2; the audio goes through
// the DMO modules, the video through FFmpeg's own decoders, as the registry orders them.
TEST_F(DmoDecoderTest, FfmpegWrittenAsfDecodesThroughTheDmoToFfmpegsFrames) {
  for (const auto& [audio, video] : {std::pair{"wmav2", "wmv2"}, std::pair{"wmav1", "wmv1"}}) {
    SCOPED_TRACE(audio);
    const fs::path file = fenwix::test::MakeTempDir("asf") / (std::string(audio) + ".asf");
    // One second of a test picture and of a 440 Hz tone, written as stereo; the tool must exit
    // with 0.
    ASSERT_EQ(fenwix::test::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=64x48:rate=25:duration=1",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=44100:duration=1",
                                     "-c:v",
                                     video,
                                     "-c:a",
                                     audio,
                                     "-b:a",
                                     "64k",
                                     "-ac",
                                     "2",
                                     file.string()})
                  .code,
              0);
    const QString name = QString::fromStdString(file.string());
    TAvFormatInput input(name);
    AVFormatContext* ctx = input.Context();
    int stream = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
      if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream = int(i);
    ASSERT_GE(stream, 0);
    TDmoDecoder decoder;
    ASSERT_EQ(decoder.open(*ctx->streams[stream]->codecpar, {}), 0)
        << (AvErrorLines().empty() ? "" : AvErrorLines().back());
    EXPECT_EQ(decoder.params().sample_fmt, AV_SAMPLE_FMT_S16);
    std::vector<std::string> ours;
    TAvPacketPtr packet = MakeAvPacket();
    TAvFramePtr frame = MakeAvFrame();
    // Takes frames until receive reports anything but success, hashing each and unreferencing it
    // for reuse.
    const auto drain = [&] {
      while (decoder.receive(frame.get()) == 0) {
        // Mask 3 is front left plus front right, the stereo layout asked for above.
        EXPECT_EQ(frame->ch_layout.u.mask, 0x3u);
        ours.push_back(fenwix::test::FrameMd5(*frame, AVMEDIA_TYPE_AUDIO));
        av_frame_unref(frame.get());
      }
    };
    while (input.ReadFrame(packet.get()) >= 0) {
      // On EAGAIN the decoder has not taken the packet: draining makes room, then the same packet
      // is sent again.
      if (packet->stream_index == stream) {
        while (decoder.send(packet.get()) == AVERROR(EAGAIN)) drain();
        drain();
      }
      av_packet_unref(packet.get());
    }
    // A null packet marks the end, and the last drain collects what the decoder still held back.
    decoder.send(nullptr);
    drain();
    const auto theirs = fenwix::test::FfmpegFrameMd5s(file, "pcm_s16le");
    // Hashes are compared frame by frame, so the division into frames must agree as well as the
    // samples.
    EXPECT_EQ(ours, theirs.at(stream));
    // Guards against two short lists that happen to agree. At 2048 samples a frame, one second at
    // 44100 Hz comes to about 21 frames.
    EXPECT_GT(ours.size(), 15u);
  }
}
