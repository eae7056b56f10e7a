#include "apps/startup/VideoPictureStartup.h"

#include <QGuiApplication>

#include "dvd/subtitle/PrivateFontCollection.h"
#include "dvd/subtitle/SrtTagFactory.h"
#include "dvd/subtitle/TextFrameDrawing.h"
#include "dvd/subtitlefile/SubtitleFileClasses.h"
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
