/*
 * Pins down the settings of a single stream and the collection that holds them. The first group
 * covers defaults, the filter strings built from the switches, scaler flags, pad colour, copying
 * and the property list. The second covers TImageProcessings: frame sizes reaching the items, and
 * items created, found and removed by stream uid. Several expectations are exact strings or
 * property names, so a changed wording or order fails here.
 */
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/tasks/Processors.h"
#include "mediaio/imgproc/ImageProcessings.h"
#include "platform/base/QelError.h"

namespace {

TEST(ImageProcessing, NewItem) {
  TImageProcessing p;
  EXPECT_EQ(p.scaler(), SCALER_QEL_FASTLINEAR);
  EXPECT_EQ(p.padding_method(), IPM_LETTERBOX);
  EXPECT_EQ(p.deinterleave_method(), IDM_NONE);
  EXPECT_FALSE(p.need_PP());
  EXPECT_EQ(p.max_threads(), 1);
  EXPECT_EQ(p.pad_color(), 0xFF000000u);
  // Black in studio range is Y 16 with both chroma values at 128; the fourth element stays 0.
  for (const auto& e : *p.pad_color_ptr()) EXPECT_EQ(e, (std::array<int32_t, 4>{16, 128, 128, 0}));
  EXPECT_EQ(p.Friendly_resampler_string(), "Fast linear (Qel)");
  // A request above the number of usable processors is cut down to it.
  p.Setmax_threads(1000);
  EXPECT_EQ(p.max_threads(), GetUsableProcessorCount());
  // 9 is no member of the enum, and such a value falls back to IPM_AUTO.
  p.Setpadding_method(static_cast<EImgPaddingMethod>(9));
  EXPECT_EQ(p.padding_method(), IPM_AUTO);
}

TEST(ImageProcessing, FilterChains) {
  struct Row {
    bool deblock, dering, levels, denoise;
    EImgDeinterleaveMethod deinterlace;
    const char* pp;
    const char* friendly;
    bool need;
  };
  // The filters come out in a fixed order whatever is switched on: deblock, dering, levels,
  // denoise, and the deinterlacer last. IDM_FFMPEG appears only in the friendly text, because
  // FFmpeg does that work outside the post-processing chain, so need is false. IDM_AUTOMATIC adds
  // nothing to either string.
  for (const Row& r : std::vector<Row>{
           {false, false, false, false, IDM_NONE, "", "", false},
           {true, false, false, false, IDM_MEDIAN, "x1hdeblock:a,x1vdeblock:a,mediandeint",
            "deblock, deinterleave (median value)", true},
           {true, true, true, true, IDM_LINEAR_BLEND,
            "x1hdeblock:a,x1vdeblock:a,dering:a,autolevels,tmpnoise:64:128:256,linblenddeint",
            "deblock, dering, adjust contrast/brightness, video noise removal, deinterleave (linear blend)", true},
           {false, false, false, false, IDM_LINEAR_INTERPOLATE, "linipoldeint", "deinterleave (linear interpolate)",
            true},
           {false, false, false, false, IDM_CUBIC_INTERPOLATE, "cubicipoldeint", "deinterleave (cubic interpolate)",
            true},
           {false, false, false, true, IDM_FIR_LOWPASS, "tmpnoise:64:128:256,lowpass5",
            "video noise removal, deinterleave (FIR lowpass 5)", true},
           {false, false, false, false, IDM_FFMPEG, "", "deinterleave (FFMPEG)", false},
           {false, true, false, false, IDM_AUTOMATIC, "dering:a", "dering", true},
       }) {
    TImageProcessing p;
    p.Setdeblock(r.deblock);
    p.Setdering(r.dering);
    p.Setauto_brightness(r.levels);
    p.Setdenoise(r.denoise);
    p.Setdeinterleave_method(r.deinterlace);
    EXPECT_EQ(p.PP_string(), r.pp);
    EXPECT_EQ(p.Friendly_PP_String(), r.friendly);
    EXPECT_EQ(p.need_PP(), r.need) << r.pp;
    EXPECT_EQ(p.FFMpeg_deinterlace(), r.deinterlace == IDM_FFMPEG);
  }
}

TEST(ImageProcessing, ScalerFlags) {
  TImageProcessing p;
  p.Setscaler(SCALER_SWS_BICUBIC);
  EXPECT_EQ(p.soft_scaler_flags(true), 4);
  EXPECT_EQ(p.Friendly_resampler_string(), "Bicubic (SWS)");
  // The super-sampling downscaler only when the picture shrinks both ways.
  p.Setscaler(SCALER_IPP_SUPER);
  p.set_output_resolution(352, 288);
  p.Setpadding_method(IPM_STRETCH);
  // 720 x 576 into 352 x 288 shrinks both ways.
  p.ComputeWithInput(720, 576, 1, false);
  EXPECT_EQ(p.soft_scaler_flags(true), 8);
  // The width stays at 352 and only the height shrinks, so the flags change to 16. With false as
  // the argument they are 8 for the same geometry.
  p.ComputeWithInput(352, 576, 1, false);
  EXPECT_EQ(p.soft_scaler_flags(true), 16);
  EXPECT_EQ(p.soft_scaler_flags(false), 8);
  EXPECT_TRUE(p.resize_needed());
  // Input and frame are equal under IPM_STRETCH, so no resize, pad or crop is left to do.
  p.ComputeWithInput(352, 288, 1, false);
  EXPECT_FALSE(p.resize_needed());
  EXPECT_FALSE(p.pad());
  EXPECT_FALSE(p.crop());
}

// The pad colour is kept as studio-range Y, Cr, Cb; reading it gives back the colour
// written, so saving and loading the settings again and again keeps the colour.
TEST(ImageProcessing, PadColorRoundTrips) {
  TImageProcessing p;
  // The alpha byte is 0 here and has no effect: white still gives the top luma, 235.
  p.Setpad_color(0x00FFFFFF);
  EXPECT_EQ((*p.pad_color_ptr())[0], (std::array<int32_t, 4>{235, 128, 128, 0}));
  for (const TColor32 c : {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF123456u,
                           0xFFC0A080u, 0x00336699u, 0xFFFFFF00u}) {
    p.Setpad_color(c);
    // A copy, because the next Setpad_color changes the table behind the pointer.
    const TImageProcessing::TPadColorTable stored = *p.pad_color_ptr();
    // The table repeats one colour, so comparing with the first entry covers it all.
    for (const auto& e : stored) EXPECT_EQ(e, stored[0]);
    const TColor32 back = p.pad_color();
    EXPECT_EQ(back >> 24, 0xFFu);
    // Shifts 16, 8 and 0 pick red, green and blue; alpha is left out because it reads back as 0xFF
    // even for 0x00336699.
    for (const int shift : {16, 8, 0})
      EXPECT_LE(std::abs(int((back >> shift) & 0xFF) - int((c >> shift) & 0xFF)), 2) << std::hex << c << " " << back;
    // Written back, the stored values move by at most one step (saturated reds and
    // blues lose their top chroma step to the 239 limit).
    p.Setpad_color(back);
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs((*p.pad_color_ptr())[0][k] - stored[0][k]), 1) << std::hex << c;
    // One trip may move a value, but the second must not: from here on reading and writing back
    // has to reproduce the table exactly, or repeated saves would let the colour drift.
    const TImageProcessing::TPadColorTable again = *p.pad_color_ptr();
    p.Setpad_color(p.pad_color());
    EXPECT_EQ(*p.pad_color_ptr(), again) << std::hex << c;
  }
  p.Setpad_color(0xFF000000u);
  EXPECT_EQ(p.pad_color(), 0xFF000000u);
}

TEST(ImageProcessing, CopyAndAssign) {
  TImageProcessing a;
  a.Setscaler(SCALER_SWS_LANCZOS);
  a.Setdenoise(true);
  a.Setcrop_right(6);
  a.Setpad_color(0xFF336699);
  a.Setstream_uid(77);
  a.SetQueue_Pos(3);
  a.Setwide(true);
  a.ComputeWithInput(640, 480, 1.5, true);

  // CopySettingsTo carries the picture settings, borders and computed sizes, but not what ties
  // them to one stream: the copy keeps its own uid of 0, its wide flag and its pixel aspect of
  // 1.0, although the source has 77, true and 1.5.
  TImageProcessing copy;
  a.CopySettingsTo(copy);
  EXPECT_TRUE(copy.Equal(a));
  EXPECT_EQ(copy.pad_color(), a.pad_color());
  EXPECT_EQ(copy.crop_right(), a.crop_right());
  EXPECT_EQ(copy.final_height(), a.final_height());
  EXPECT_EQ(copy.input_width(), 640);
  EXPECT_EQ(copy.input_par(), 1.0);
  EXPECT_FALSE(copy.wide());
  EXPECT_EQ(copy.stream_uid(), 0u);

  // Assign, unlike CopySettingsTo, takes the stream uid and queue position along.
  TImageProcessing assigned;
  assigned.Assign(a);
  EXPECT_EQ(assigned.stream_uid(), 77u);
  EXPECT_EQ(assigned.Queue_Pos(), 3);
  assigned.Setpad_left(99);
  EXPECT_TRUE(assigned.Equal(a));  // borders are not compared
  assigned.Setdering(true);
  EXPECT_FALSE(assigned.Equal(a));
}

TEST(ImageProcessing, PublishedProperties) {
  QStringList names;
  const QMetaObject& mo = TImageProcessing::staticMetaObject;
  // Starting at propertyOffset skips inherited properties, so only those declared by the class
  // itself are listed, in the order of declaration.
  for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) names << mo.property(i).name();
  EXPECT_EQ(names.join(','),
            "scaler,deblock,dering,auto_brightness,denoise,deinterleave_method,max_threads,"
            "padding_method,pad_left,pad_right,pad_top,pad_bottom,pad_color,crop_left,crop_top,"
            "crop_right,crop_bottom,wide,stream_uid,Queue_Pos");
  // The queue position counts as stored only while the item has no stream uid; setting one turns
  // it off.
  TImageProcessing p;
  EXPECT_TRUE(p.Queue_Pos_stored());
  p.Setstream_uid(5);
  EXPECT_FALSE(p.Queue_Pos_stored());
}

TEST(ImageProcessings, FrameSizes) {
  TImageProcessings c(nullptr);
  // The pointer is kept through the loop to show that a change of mode or PAL reaches an item that
  // already exists.
  TImageProcessing* item = c.add_processor(1, nullptr, false);
  struct Row {
    EOutputResolutionMode mode;
    bool pal;
    int w, h;
  };
  // ORM_AUTOMATIC gives the same frames as ORM_FULL_D1.
  for (const Row& r : std::vector<Row>{{ORM_FULL_D1, true, 720, 576},
                                       {ORM_FULL_D1, false, 720, 480},
                                       {ORM_BROADCAST_D1, true, 704, 576},
                                       {ORM_BROADCAST_D1, false, 704, 480},
                                       {ORM_HALF_D1, true, 352, 576},
                                       {ORM_HALF_D1, false, 352, 480},
                                       {ORM_SIF, true, 352, 288},
                                       {ORM_SIF, false, 352, 240},
                                       {ORM_AUTOMATIC, true, 720, 576},
                                       {ORM_AUTOMATIC, false, 720, 480}}) {
    // Before the mode is set, this call recomputes the size for the previous row's mode; the
    // checks come after both calls.
    c.SetPal(r.pal);
    c.SetOutput_resolution(r.mode);
    EXPECT_EQ(c.width(), r.w);
    EXPECT_EQ(c.height(), r.h);
    EXPECT_EQ(item->final_width(), r.w);
    EXPECT_EQ(item->final_height(), r.h);
  }
  // Pal applies the mode again; Wide belongs to the collection.
  c.SetOutput_resolution(ORM_SIF);
  c.SetPal(false);
  EXPECT_EQ(item->final_height(), 240);
  // An item inside a collection has no wide flag of its own: writing it changes the collection's,
  // and reading it returns that one.
  item->Setwide(true);
  EXPECT_TRUE(c.Wide());
  c.SetWide(false);
  EXPECT_FALSE(item->wide());

  TImageProcessings other(nullptr);
  // The mode and frame size travel with the items, so the copy has 240 rows without a setter being
  // called on it.
  other.Assign(c);
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(other.height(), 240);
  EXPECT_EQ(other.Output_resolution(), ORM_SIF);
  EXPECT_EQ(other.Items(0).stream_uid(), 1u);
}

TEST(ImageProcessings, ProcessorsByStream) {
  TImageProcessings c(nullptr);
  TImageProcessing defaults;
  defaults.Setdeinterleave_method(IDM_AUTOMATIC);
  defaults.Setscaler(SCALER_SWS_AREA);
  defaults.SetQueue_Pos(4);
  // Automatic deinterlacing is settled when the item is made: the true flag gives IDM_FFMPEG, and
  // false for stream 11 gives IDM_NONE. The other defaults are copied, except the uid.
  TImageProcessing* interlaced = c.add_processor(10, &defaults, true);
  EXPECT_EQ(interlaced->deinterleave_method(), IDM_FFMPEG);
  EXPECT_EQ(interlaced->scaler(), SCALER_SWS_AREA);
  EXPECT_EQ(interlaced->stream_uid(), 10u);
  EXPECT_EQ(interlaced->Queue_Pos(), 4);
  EXPECT_EQ(c.add_processor(11, &defaults, false)->deinterleave_method(), IDM_NONE);
  // An existing stream keeps its settings.
  defaults.Setscaler(SCALER_QEL_BOX);
  // Stream 10 exists, so both the new default scaler and the false flag are ignored and the same
  // pointer comes back.
  EXPECT_EQ(c.add_processor(10, &defaults, false), interlaced);
  EXPECT_EQ(interlaced->scaler(), SCALER_SWS_AREA);

  TImageProcessing* found = nullptr;
  EXPECT_TRUE(c.Find(11, found));
  EXPECT_EQ(found->stream_uid(), 11u);
  EXPECT_FALSE(c.Find(12, found));

  int destroyed = 0;
  // The callback sits on the first item only. The duplicate made below has none, which is why two
  // items are removed but one destruction is counted.
  c.Items(0).SetOnDestroy([&](TImageProcessing*) { ++destroyed; });
  // Add does not look for the uid, so this makes a second item for stream 10.
  c.Add()->Setstream_uid(10);
  EXPECT_EQ(c.remove_processor(10), 2);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(c.Count(), 1);

  // One item is left, so only index 0 is valid. The message counts from one: -1 reads as "0 / 1".
  for (const int index : {1, 5, -1}) {
    try {
      c.Items(index);
      ADD_FAILURE() << index;
    } catch (const EQelError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Error trying to access an unexisting video processor (" + std::to_string(index + 1) + " / 1)");
    }
  }
}

}  // namespace
