#include <gtest/gtest.h>

#include <vector>

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/AudioProcessorChain.h"

// Passes blocks through untouched (the base's default ByPass).
class TPassProbe : public TAudioFilterBase {
  Q_OBJECT

 public:
  void Filter(TAudioSender) override {}
  void UnInit() override {}
};

// Holds blocks until Flush.
class TStoreProbe : public TAudioFilterBase {
  Q_OBJECT

 public:
  bool Init(TAudioProcessor& processor) override {
    TAudioFilterBase::Init(processor);
    Fout_audio->set_format(Fin_audio->format());
    Fout_audio->AssignChannelMap(*Fin_audio);
    Fout_audio->set_own_buffer(true);
    FByPass = false;
    return true;
  }
  void Filter(TAudioSender) override {
    TAudioIO& in = *Fin_audio;
    TAudioIO& out = *Fout_audio;
    const int32_t held = out.sample_count();
    out.Reserve(int64_t(held) + in.sample_count());
    const float* from = in.channel(0).Samples<const float>();
    std::copy(from, from + in.sample_count(), out.channel(0).Samples<float>() + held);
    out.set_sample_count(held + in.sample_count());
    in.set_sample_count(0);
  }
  void Flush(TAudioSender Sender) override { Fout_audio->Post(Sender); }
  void UnInit() override {}
};

namespace {

void RegisterProbes() {
  RegisterAudioFilter<TPassProbe>();
  RegisterAudioFilter<TStoreProbe>();
}

struct Collected {
  std::vector<float> samples;
  int posts = 0;
  void Attach(TAudioIO& pin) {
    pin.PostData = [this](TAudioSender, TAudioIO& src) {
      ++posts;
      const float* p = src.channel(0).Samples<const float>();
      samples.insert(samples.end(), p, p + src.sample_count());
      src.SetConsumedSamples(src.sample_count());
    };
  }
};

void DescribeMonoFloat(TAudioIO& pin) {
  pin.set_format(AD_LINEAR32F);
  pin.set_mask(0x4);
}

}  // namespace

TEST(ProcessorChainTest, InitNeedsEveryFilter) {
  RegisterProbes();
  TAudioProcessorChain chain;
  EXPECT_TRUE(chain.Init());
  EXPECT_EQ(chain.in_pin(), nullptr);
  EXPECT_EQ(chain.out_pin(), nullptr);

  chain.Add().set_filter_name("TPassProbe");
  chain.Add().set_filter_name("TNoSuchFilter");
  EXPECT_EQ(chain.Items(0).filter_name(), "TPassProbe");
  EXPECT_EQ(chain.Items(1).filter_name(), "");
  EXPECT_FALSE(chain.Init());
  chain.Items(1).set_filter_name("tpassprobe");
  EXPECT_TRUE(chain.Init());
}

TEST(ProcessorChainTest, BypassedStagesPassTheBlockByReference) {
  RegisterProbes();
  TAudioProcessorChain chain;
  chain.Add().set_filter_name("TPassProbe");
  chain.Add().set_filter_name("TPassProbe");
  DescribeMonoFloat(*chain.in_pin());
  DescribeMonoFloat(chain.Items(0).Audio_Out());
  DescribeMonoFloat(chain.Items(1).Audio_Out());
  ASSERT_TRUE(chain.Init());
  const float* seen = nullptr;
  int32_t count = 0;
  chain.out_pin()->PostData = [&](TAudioSender, TAudioIO& src) {
    seen = src.channel(0).Samples<const float>();
    count = src.sample_count();
  };
  const float block[] = {0.1f, 0.2f, 0.3f};
  chain.Submit(nullptr, block, 3);
  EXPECT_EQ(seen, block);
  EXPECT_EQ(count, 3);
}

TEST(ProcessorChainTest, FlushRunsHeldSamplesThroughTheLaterStages) {
  RegisterProbes();
  TAudioProcessorChain chain;
  chain.Add().set_filter_name("TStoreProbe");
  chain.Add().set_filter_name("TPassProbe");
  chain.Add().set_filter_name("TStoreProbe");
  DescribeMonoFloat(*chain.in_pin());
  DescribeMonoFloat(chain.Items(1).Audio_Out());
  ASSERT_TRUE(chain.Init());
  Collected out;
  out.Attach(*chain.out_pin());

  const float a[] = {1, 2}, b[] = {3};
  chain.Submit(nullptr, a, 2);
  chain.Submit(nullptr, b, 1);
  EXPECT_EQ(out.posts, 0);
  // The first store posts into the second, which then holds it until its own flush.
  chain.Flush(nullptr);
  EXPECT_EQ(out.samples, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(out.posts, 1);
  chain.Flush(nullptr);  // nothing held any more
  EXPECT_EQ(out.posts, 1);
}

#include "ProcessorChainTest.moc"
