/*
 * Checks how ComputeWithInput splits an input picture into crop, resize and pad for a given output
 * frame. Each case sets the padding and deinterlace methods first, then computes, then reads the
 * results back; GeometryOf gathers them into one value that can be compared and printed. The
 * deinterlace method matters because it sets the step to which borders are rounded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mediaio/imgproc/ImageProcessing.h"

namespace {

struct TGeometry {
  int crop_left, crop_right, crop_top, crop_bottom;
  int pad_left, pad_right, pad_top, pad_bottom;
  int width_before, height_before, width_after, height_after;
};

TGeometry GeometryOf(const TImageProcessing& p) {
  // Positional: the order must follow TGeometry's fields, since two swapped ints would still
  // compile.
  return {p.crop_left(),
          p.crop_right(),
          p.crop_top(),
          p.crop_bottom(),
          p.pad_left(),
          p.pad_right(),
          p.pad_top(),
          p.pad_bottom(),
          p.width_before_resize(),
          p.height_before_resize(),
          p.width_after_resize(),
          p.height_after_resize()};
}

bool operator==(const TGeometry& a, const TGeometry& b) {
  return std::tie(a.crop_left, a.crop_right, a.crop_top, a.crop_bottom, a.pad_left, a.pad_right, a.pad_top,
                  a.pad_bottom, a.width_before, a.height_before, a.width_after, a.height_after) ==
         std::tie(b.crop_left, b.crop_right, b.crop_top, b.crop_bottom, b.pad_left, b.pad_right, b.pad_top,
                  b.pad_bottom, b.width_before, b.height_before, b.width_after, b.height_after);
}

// Lets gtest print a failed comparison as readable numbers.
std::ostream& operator<<(std::ostream& o, const TGeometry& g) {
  return o << "crop " << g.crop_left << "/" << g.crop_right << "/" << g.crop_top << "/" << g.crop_bottom << " pad "
           << g.pad_left << "/" << g.pad_right << "/" << g.pad_top << "/" << g.pad_bottom << " " << g.width_before
           << "x" << g.height_before << " -> " << g.width_after << "x" << g.height_after;
}

TEST(ImageGeometry, FitsThePictureIntoTheFrame) {
  struct Row {
    const char* name;
    EImgPaddingMethod method;
    EImgDeinterleaveMethod deinterlace;
    int w, h;
    double par;
    int fw, fh;
    bool wide;
    TGeometry expected;
  };
  // A 4:3 picture fills 3/4 of a 16:9 frame, so letterbox gives 720 * 3/4 = 540 columns and bars
  // of 90. Pan-scan cuts 480 rows to 360, 60 from each end. Auto takes half that crop, 30, leaving
  // 640 x 420, which needs about 617 columns; bars of 52 make it 616. In steps of 8 the crop
  // becomes 32 and the bars 48.
  const std::vector<Row> rows = {
      // 4:3 square pixels in a 16:9 PAL frame.
      {"letterbox",
       IPM_LETTERBOX,
       IDM_NONE,
       640,
       480,
       1,
       720,
       576,
       true,
       {0, 0, 0, 0, 90, 90, 0, 0, 640, 480, 540, 576}},
      {"pan-scan", IPM_PANSCAN, IDM_NONE, 640, 480, 1, 720, 576, true, {0, 0, 60, 60, 0, 0, 0, 0, 640, 360, 720, 576}},
      {"auto", IPM_AUTO, IDM_NONE, 640, 480, 1, 720, 576, true, {0, 0, 30, 30, 52, 52, 0, 0, 640, 420, 616, 576}},
      {"auto by 8",
       IPM_AUTO,
       IDM_FFMPEG,
       640,
       480,
       1,
       720,
       576,
       true,
       {0, 0, 32, 32, 48, 48, 0, 0, 640, 416, 624, 576}},
      {"stretch", IPM_STRETCH, IDM_NONE, 640, 480, 1, 720, 576, true, {0, 0, 0, 0, 0, 0, 0, 0, 640, 480, 720, 576}},
      // 16:9 in a 4:3 NTSC frame: letterbox bars top and bottom.
      {"wide in 4:3",
       IPM_LETTERBOX,
       IDM_NONE,
       1280,
       720,
       1,
       720,
       480,
       false,
       {0, 0, 0, 0, 0, 0, 60, 60, 1280, 720, 720, 360}},
      // An odd cropped height loses one more bottom row.
      {"odd height", IPM_STRETCH, IDM_NONE, 640, 481, 1, 720, 576, true, {0, 0, 0, 1, 0, 0, 0, 0, 640, 480, 720, 576}},
      // Without a size there is nothing to fit.
      {"no size", IPM_AUTO, IDM_NONE, 0, 0, 0, 720, 576, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 720, 576}},
  };
  for (const Row& r : rows) {
    TImageProcessing p;
    p.Setpadding_method(r.method);
    p.Setdeinterleave_method(r.deinterlace);
    p.set_output_resolution(r.fw, r.fh);
    // True even for the 0 x 0 row, which keeps the full frame as its target.
    EXPECT_TRUE(p.ComputeWithInput(r.w, r.h, r.par, r.wide));
    EXPECT_EQ(GeometryOf(p), r.expected) << r.name;
    EXPECT_EQ(p.input_width(), r.w);
    EXPECT_EQ(p.input_height(), r.h);
  }
}

TEST(ImageGeometry, AutomaticBordersAreAligned) {
  for (const EImgDeinterleaveMethod d : {IDM_NONE, IDM_FFMPEG}) {
    const int step = d == IDM_FFMPEG ? 8 : 2;
    for (const auto& [w, h, par] : std::vector<std::tuple<int, int, double>>{
             {640, 480, 1.0}, {720, 576, 16.0 / 11}, {352, 240, 10.0 / 11}, {1920, 1080, 1.0}, {500, 333, 1.2}}) {
      for (const bool wide : {false, true}) {
        TImageProcessing p;
        p.Setpadding_method(IPM_AUTO);
        p.Setdeinterleave_method(d);
        p.set_output_resolution(720, 480);
        p.ComputeWithInput(w, h, par, wide);
        // crop_bottom is left out: an odd height such as 333 drops one extra row there and makes
        // it odd. The height check below covers that.
        for (const int b :
             {p.crop_left(), p.crop_right(), p.crop_top(), p.pad_left(), p.pad_right(), p.pad_top(), p.pad_bottom()})
          EXPECT_EQ(b % step, 0) << w << "x" << h << " " << b;
        EXPECT_EQ(p.height_before_resize() % 2, 0);
      }
    }
  }
}

TEST(ImageGeometry, UserBordersRoundUp) {
  TImageProcessing p;
  p.Setpadding_method(IPM_USER);
  p.set_output_resolution(720, 576);
  p.Setcrop_left(3);
  p.Setcrop_top(-5);
  p.Setpad_right(7);
  p.Setpad_bottom(INT32_MAX);
  p.ComputeWithInput(640, 480, 1, false);
  // Steps of 2 round 3 up to 4 and 7 up to 8, a negative border counts as 0, and 640 - 4 leaves
  // 636 columns.
  EXPECT_EQ(p.crop_left(), 4);
  EXPECT_EQ(p.crop_top(), 0);
  EXPECT_EQ(p.pad_right(), 8);
  EXPECT_EQ(p.height_after_resize(), 576 - p.pad_bottom());
  EXPECT_EQ(p.width_before_resize(), 636);

  p.Setdeinterleave_method(IDM_FFMPEG);
  // Set to 3 again so that the step of 8 starts from the request and not from the earlier 4.
  p.Setcrop_left(3);
  p.ComputeWithInput(640, 480, 1, false);
  EXPECT_EQ(p.crop_left(), 8);
}

TEST(ImageGeometry, FrameForPreview) {
  // No output size is set, so the height follows from a width of 720: 720 * 9/16 = 405 goes up to
  // 408, while 720 * 3/4 = 540 already is a multiple of 4.
  for (const auto& [wide, height] : std::vector<std::pair<bool, int>>{{true, 408}, {false, 540}}) {
    TImageProcessing p;
    p.Setpadding_method(IPM_STRETCH);
    p.ComputeWithInput(640, 480, 1, wide);
    EXPECT_EQ(p.final_width(), 720);
    EXPECT_EQ(p.final_height(), height);
  }
  TImageProcessing p;
  EXPECT_EQ(p.set_output_resolution_for_preview(321, false), 244);  // 324 x 243 -> 244
  EXPECT_EQ(p.final_width(), 324);
}

}  // namespace
