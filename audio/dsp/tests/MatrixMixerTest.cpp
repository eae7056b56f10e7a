// The mixer as a filter: samples mixed by its matrix, equal counts passed on untouched.

#include <gtest/gtest.h>

#include "audio/core/AudioFilterFactory.h"
#include "audio/dsp/MatrixMixer.h"
#include "audio/dsp/tests/FilterChainHarness.h"

namespace {

TEST(MatrixMixer, MixesEverySampleThroughItsMatrix) {
  TFilterChainHarness h;
  ASSERT_TRUE(h.Build(0x60F, 48000, {{"TMatrixMixer", 0x3, 0}}));
  EXPECT_EQ(48000, h.chain.out_pin()->sample_rate);
  std::vector<std::vector<float>> input(6);
  for (int k = 0; k < 6; ++k)
    for (int t = 0; t < 37; ++t) input[k].push_back(0.01f * (k + 1) * (t % 7) - 0.02f);
  h.Push(input, 37);
  const TMixMatrix& m = static_cast<TMatrixMixer*>(h.chain.Items(0).filter())->matrix();
  ASSERT_EQ(2u, h.output.size());
  ASSERT_EQ(37u, h.output[0].size());
  for (int j = 0; j < 2; ++j)
    for (int t = 0; t < 37; ++t) {
      float want = input[0][t] * m[0][j];
      for (int i = 1; i < 6; ++i) want += input[i][t] * m[i][j];
      EXPECT_EQ(want, h.output[j][t]) << j << " " << t;
    }
}

TEST(MatrixMixer, EqualCountsPassTheBlockOnUntouched) {
  TFilterChainHarness h;
  // Same count, other speakers: FL FR in, FL FC out; the speakers the input lacks are silent.
  ASSERT_TRUE(h.Build(0x3, 44100, {{"TMatrixMixer", 0x5, 0}}));
  EXPECT_TRUE(h.chain.Items(0).filter()->ByPass());
  h.Push({{0.25f, -0.5f}, {0.75f, 1.0f}}, 2);
  EXPECT_EQ((std::vector<std::vector<float>>{{0.25f, -0.5f}, {0.0f, 0.0f}}), h.output);
}

TEST(MatrixMixer, RefusesOtherFormatsAndMoreThanEightChannels) {
  TFilterChainHarness h;
  EXPECT_FALSE(h.Build(0x3, 44100, {{"TMatrixMixer", 0x1FF, 0}}));  // nine speakers
  TAudioProcessorChain chain;
  TAudioProcessor& stage = chain.Add();
  stage.set_filter_name(QStringLiteral("tmatrixmixer"));
  ASSERT_NE(nullptr, stage.filter());
  stage.Audio_Out().set_format(AD_PCM16LE);
  stage.Audio_Out().set_mask(0x3);
  chain.in_pin()->set_format(AD_LINEAR32F);
  chain.in_pin()->set_mask(0x4);
  EXPECT_FALSE(chain.Init());
  EXPECT_EQ(nullptr, AudioFilterFactory().GetFilter(QStringLiteral("TMatrixMixe")));
}

TEST(MatrixMixer, LevelsComeFromParameterLines) {
  auto mixer = AudioFilterFactory().GetFilter(QStringLiteral("TMatrixMixer"));
  mixer->SetParameters({QStringLiteral("TMatrixMixer.normalize_matrix=false"),
                        QStringLiteral("TMatrixMixer.CENTER_LEVEL=0.5"), QStringLiteral("TMatrixMixer.gain=2")});
  const auto& m = static_cast<TMatrixMixer&>(*mixer);
  EXPECT_FALSE(m.normalize_matrix);
  EXPECT_EQ(0.5f, m.center_level);
  EXPECT_EQ(2.0f, m.gain);
  EXPECT_EQ(
      (QStringList{"TMatrixMixer.normalize_matrix=False", "TMatrixMixer.voice_control=True",
                   "TMatrixMixer.expand_stereo=True", "TMatrixMixer.center_level=0.5", "TMatrixMixer.side_level=1",
                   "TMatrixMixer.back_level=1", "TMatrixMixer.lfe_level=1", "TMatrixMixer.gain=2"}),
      mixer->Parameters());
}

}  // namespace
