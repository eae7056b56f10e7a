#include "media/ff/AvLibraries.h"

#include <atomic>
#include <cstdarg>
#include <functional>
#include <mutex>

#include "foundation/log/Log.h"
#include "platform/libraries/SharedLibrary.h"

EMediaUnavailable::~EMediaUnavailable() = default;

namespace {

class TDlLoader : public IAvLibraryLoader {
 public:
  void* Open(const char* soname, std::string& error) override {
    return fenwix::platform::OpenSharedLibrary(soname, error);
  }
  void* Symbol(void* handle, const char* name) override {
    std::string unused;
    return fenwix::platform::SharedLibraryEntry(handle, name, unused);
  }
};

struct TLibrary {
  const char* label;  // as the log names it
  const char* soname;
  unsigned major;
};
constexpr TLibrary kAvutil{"libavutil", "libavutil.so.57", 57};
constexpr TLibrary kAvcodec{"libavcodec", "libavcodec.so.59", 59};
constexpr TLibrary kAvformat{"libavformat", "libavformat.so.59", 59};
constexpr TLibrary kSwscale{"libswscale", "libswscale.so.6", 6};

struct TAvState {
  std::mutex lock;
  std::unique_ptr<IAvLibraryLoader> loader = std::make_unique<TDlLoader>();
  std::atomic<bool> loaded = false, scaler = false;
  QString error;
  TAvutilEntries avutil;
  TAvcodecEntries avcodec;
  TAvformatEntries avformat;
  TSwscaleEntries swscale;
};

TAvState& State() {
  static TAvState state;
  return state;
}

QString VersionText(unsigned v) { return QStringLiteral("%1.%2.%3").arg(v >> 16).arg((v >> 8) & 0xFF).arg(v & 0xFF); }

// Opens one library and binds every entry of its table; false with the reason.
template <class Entries, class Bind>
bool Load(IAvLibraryLoader& loader, const TLibrary& lib, Entries& entries, Bind bind, QString& error) {
  std::string why;
  void* handle = loader.Open(lib.soname, why);
  if (!handle) {
    error = QString::fromStdString(why);
    return false;
  }
  Entries bound;
  QStringList missing;
  bind(bound, [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(loader.Symbol(handle, name));
    if (!entry) missing << QString::fromLatin1(name);
  });
  if (!missing.isEmpty()) {
    error = QStringLiteral("%1 lacks %2").arg(QString::fromLatin1(lib.soname), missing.join(QStringLiteral(", ")));
    return false;
  }
  entries = bound;
  return true;
}

#define FENWIX_AV_BIND(name) set(e.name, #name);
const auto kBindAvutil = [](TAvutilEntries& e, auto set) {
  FENWIX_AVUTIL_ENTRIES(FENWIX_AV_BIND) FENWIX_AVUTIL_ENCODE_ENTRIES(FENWIX_AV_BIND)
};
const auto kBindAvcodec = [](TAvcodecEntries& e, auto set) {
  FENWIX_AVCODEC_ENTRIES(FENWIX_AV_BIND) FENWIX_AVCODEC_ENCODE_ENTRIES(FENWIX_AV_BIND)
};
const auto kBindAvformat = [](TAvformatEntries& e, auto set) {
  FENWIX_AVFORMAT_ENTRIES(FENWIX_AV_BIND) FENWIX_AVFORMAT_ENCODE_ENTRIES(FENWIX_AV_BIND)
};
const auto kBindSwscale = [](TSwscaleEntries& e, auto set) { FENWIX_SWSCALE_ENTRIES(FENWIX_AV_BIND) };
#undef FENWIX_AV_BIND

bool CheckMajor(const TLibrary& lib, unsigned version, QString& error) {
  if ((version >> 16) == lib.major) return true;
  error = QStringLiteral("version %1 found, %2 needed").arg(VersionText(version)).arg(lib.major);
  return false;
}

TLog_Kind KindOf(int level) {
  if (level <= AV_LOG_FATAL) return LK_CRITICAL;
  if (level <= AV_LOG_ERROR) return LK_ERROR;
  if (level <= AV_LOG_WARNING) return LK_WARNING;
  if (level <= AV_LOG_INFO) return LK_VERBOSE;
  return LK_DBG_1;
}

// FFmpeg writes a line in pieces; a thread's pieces are joined until its newline.
void AvLogToSuite(void* avcl, int level, const char* fmt, va_list vl) {
  const TAvutilEntries& av = State().avutil;
  if (level > av.av_log_get_level()) return;
  thread_local int print_prefix = 1;
  thread_local QByteArray pending;
  char piece[1024];
  av.av_log_format_line2(avcl, level, fmt, vl, piece, sizeof piece, &print_prefix);
  pending += piece;
  if (!pending.endsWith('\n')) return;
  const QString line = QString::fromUtf8(pending).trimmed();
  pending.clear();
  if (!line.isEmpty()) AddToLog(KindOf(level), line);
}

bool LoadLocked(TAvState& s, bool with_scaler) {
  if (!s.loaded) {
    const struct {
      const TLibrary& lib;
      std::function<bool(QString&)> load;
    } steps[] = {
        {kAvutil,
         [&](QString& e) {
           return Load(*s.loader, kAvutil, s.avutil, kBindAvutil, e) &&
                  CheckMajor(kAvutil, s.avutil.avutil_version(), e);
         }},
        {kAvcodec,
         [&](QString& e) {
           return Load(*s.loader, kAvcodec, s.avcodec, kBindAvcodec, e) &&
                  CheckMajor(kAvcodec, s.avcodec.avcodec_version(), e);
         }},
        {kAvformat,
         [&](QString& e) {
           return Load(*s.loader, kAvformat, s.avformat, kBindAvformat, e) &&
                  CheckMajor(kAvformat, s.avformat.avformat_version(), e);
         }},
    };
    for (const auto& step : steps) {
      QString why;
      if (!step.load(why)) {
        s.error = QStringLiteral("%1 failed to load - %2").arg(QString::fromLatin1(step.lib.label), why);
        AddToLog(LK_ERROR, s.error);
        return false;
      }
    }
    s.avutil.av_log_set_callback(AvLogToSuite);
    s.loaded = true;
    s.error.clear();
  }
  if (with_scaler && !s.scaler) {
    QString why;
    s.scaler = Load(*s.loader, kSwscale, s.swscale, kBindSwscale, why) &&
               CheckMajor(kSwscale, s.swscale.swscale_version(), why);
    if (!s.scaler) AddToLog(LK_WARNING, QStringLiteral("libswscale failed to load - %1").arg(why));
  }
  return true;
}

template <class Entries>
const Entries& Entry(const Entries& entries, bool present, const char* what) {
  if (!present) {
    const QString why = State().error.isEmpty() ? QStringLiteral("not loaded") : State().error;
    throw EMediaUnavailable(
        QStringLiteral("FFmpeg's %1 is not available (%2)").arg(QLatin1String(what), why).toStdString());
  }
  return entries;
}

}  // namespace

void SetAvLibraryLoader(std::unique_ptr<IAvLibraryLoader> loader) {
  TAvState& s = State();
  const std::lock_guard guard(s.lock);
  if (s.loaded) s.avutil.av_log_set_callback(s.avutil.av_log_default_callback);
  s.loader = loader ? std::move(loader) : std::make_unique<TDlLoader>();
  s.loaded = s.scaler = false;
  s.error.clear();
  s.avutil = {};
  s.avcodec = {};
  s.avformat = {};
  s.swscale = {};
}

bool LoadAvLibraries(bool with_scaler) {
  TAvState& s = State();
  const std::lock_guard guard(s.lock);
  return LoadLocked(s, with_scaler);
}

bool AvLibrariesLoaded() { return State().loaded; }
bool ScalerLoaded() { return State().scaler; }
QString AvLoadError() { return State().error; }

QString AvVersionsText() {
  if (!AvLibrariesLoaded()) return QString();
  const TAvState& s = State();
  return QStringLiteral("libavutil %1, libavcodec %2, libavformat %3")
      .arg(VersionText(s.avutil.avutil_version()), VersionText(s.avcodec.avcodec_version()),
           VersionText(s.avformat.avformat_version()));
}

const TAvutilEntries& Avutil() { return Entry(State().avutil, State().loaded, "libavutil"); }
const TAvcodecEntries& Avcodec() { return Entry(State().avcodec, State().loaded, "libavcodec"); }
const TAvformatEntries& Avformat() { return Entry(State().avformat, State().loaded, "libavformat"); }
const TSwscaleEntries& Swscale() { return Entry(State().swscale, State().scaler, "libswscale"); }
