#pragma once
// The process's filter factory: filters made by class name, compared without regard to
// ASCII case. Safe to use from several threads. Filters register while the program
// initialises, with FENWIX_REGISTER_AUDIO_FILTER in their own source file.

#include <QString>
#include <memory>
#include <optional>

#include "audio/core/AudioFilterBase.h"
#include "audio/core/FilterParameters.h"

struct TAudioFilterClass {
  QString class_name;
  std::unique_ptr<TAudioFilterBase> (*create)() = nullptr;
};

class TAudioFilterFactory {
 public:
  bool have_filter(const QString& name) const;
  // A new filter with its defaults, owned by the caller; null for an unknown name.
  std::unique_ptr<TAudioFilterBase> GetFilter(const QString& name) const;
  // The registration, or nothing.
  std::optional<TAudioFilterClass> GetFilterclass(const QString& name) const;
  // Adds the class unless one of the same name is registered; true either way.
  bool RegisterAudioFilter(const TAudioFilterClass& filterClass);
};

// The one factory of the process; it exists before any registration can run.
TAudioFilterFactory& AudioFilterFactory();

template <class T>
TAudioFilterClass AudioFilterClassOf() {
  return {AudioClassName(T::staticMetaObject),
          []() -> std::unique_ptr<TAudioFilterBase> { return std::make_unique<T>(); }};
}

template <class T>
bool RegisterAudioFilter() {
  return AudioFilterFactory().RegisterAudioFilter(AudioFilterClassOf<T>());
}

// Registers a filter at program start. The symbol it defines is also named in the
// filters' CMakeLists (-Wl,-u), so the linker keeps the object file of a filter that
// nothing else names.
#define FENWIX_REGISTER_AUDIO_FILTER(T) extern "C" const bool fenwix_audio_filter_##T = RegisterAudioFilter<T>()
