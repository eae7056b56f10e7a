#pragma once
// A chain of filters fed planar float blocks and drained into one vector per channel,
// as a chain owner does.

#include <QStringList>
#include <algorithm>
#include <vector>

#include "audio/core/AudioProcessorChain.h"

struct TStageDef {
  const char* filter;
  uint32_t out_mask;  // 0: the input's channels
  int out_rate;       // 0: the input's rate
  QStringList parameters = {};
};

class TFilterChainHarness {
 public:
  // False when the chain's Init fails.
  bool Build(uint32_t in_mask, int in_rate, const std::vector<TStageDef>& stages) {
    chain.Clear();
    uint32_t mask = in_mask;
    int rate = in_rate;
    for (const TStageDef& stageDef : stages) {
      TAudioProcessor& stage = chain.Add();
      stage.set_filter_name(QString::fromLatin1(stageDef.filter));
      if (!stage.filter()) return false;
      if (!stageDef.parameters.isEmpty()) stage.filter()->SetParameters(stageDef.parameters);
      mask = stageDef.out_mask ? stageDef.out_mask : mask;
      rate = stageDef.out_rate ? stageDef.out_rate : rate;
      stage.Audio_Out().set_format(AD_LINEAR32F);
      stage.Audio_Out().set_mask(mask);
      stage.Audio_Out().sample_rate = rate;
    }
    TAudioIO& in = *chain.in_pin();
    in.set_format(AD_LINEAR32F);
    in.set_mask(in_mask);
    in.sample_rate = in_rate;
    if (!chain.Init()) return false;
    output.assign(chain.out_pin()->channel_count(), {});
    chain.out_pin()->PostData = [this](TAudioSender, TAudioIO& pin) {
      ++posts;
      for (int k = 0; k < pin.channel_count(); ++k) {
        const float* s = pin.channel(k).Samples<const float>();
        output[k].insert(output[k].end(), s, s + pin.sample_count());
      }
      pin.SetConsumedSamples(pin.sample_count());
    };
    return true;
  }

  // input: one vector per channel of the first pin, pushed in blocks of block samples.
  void Push(const std::vector<std::vector<float>>& input, size_t block, bool flush = true) {
    const size_t total = input.empty() ? 0 : input[0].size();
    for (size_t at = 0; at < total; at += block) {
      const size_t n = std::min(block, total - at);
      std::vector<float> planar;
      for (const auto& channel : input) planar.insert(planar.end(), channel.begin() + at, channel.begin() + at + n);
      chain.Submit(this, planar.data(), static_cast<int32_t>(n));
    }
    if (flush) chain.Flush(this);
  }

  TAudioProcessorChain chain;
  std::vector<std::vector<float>> output;
  int posts = 0;
};
