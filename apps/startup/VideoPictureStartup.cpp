#include "apps/startup/VideoPictureStartup.h"

#include <QGuiApplication>

#include "subtitles/subtitle/PrivateFontCollection.h"
#include "subtitles/subtitle/SrtTagFactory.h"
#include "subtitles/subtitle/TextFrameDrawing.h"
#include "subtitles/subtitlefile/SubtitleFileClasses.h"
#include "picture/convert/ColorConverters.h"
#include "picture/core/LevelTables.h"
#include "picture/loaders/ImageLoaders.h"
#include "picture/scale/ResampleLoops.h"
#include "picture/scale/ScalerProviders.h"
#include "picture/simd/LinePrimitives.h"
#include "picture/simd/ProcessorLevel.h"

TVideoPictureStartup::TVideoPictureStartup() {
  // The tables below are made on first use; using them here makes them before any
  // other thread could race to do so.
  (void)LinePrimitives();
  (void)ProcessorLevel();
  (void)ResampleLoops();
  (void)GetAvailableScalerProviders();
  TColorConverters::RegisterBuiltInConverters();
  (void)FullToLimitedLuma();
  (void)FullToLimitedChroma();
  (void)SrtTagFactory();
  // Fonts are registered with Qt's font database, which a headless run does not have.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) LoadPrivateFonts();
  RegisterSubtitleFileClasses();
  InstallSubtitleTextDrawing();
  InitImageLoaders();
}

TVideoPictureStartup::~TVideoPictureStartup() {
  DoneImageLoaders();
  (void)FreeScalerProviders();
}
