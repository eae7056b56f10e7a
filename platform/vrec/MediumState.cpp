#include "platform/vrec/MediumState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/vrec/StateFiles.h"
#include <algorithm>
#include <cmath>

#include "platform/base/QelError.h"

namespace fenwix::platform::vrec {

namespace {

// Sectors a closed session costs before the next one can start: CD lead-out, lead-in
// and pregap (first session 6750 + 4500 + 150, later ones 2250 + 4500 + 150); the
// DVD-R border zone (border-out and the next border-in, the first one larger, 28 672:
// real drives start a second session some 2 000 blocks before 30 720 would put it);
// the DVD+R session closure; BD-R sessions follow each other directly.
int64_t SessionGap(int profile, int closedSessions) {
  if (IsCdProfile(profile)) return closedSessions == 1 ? 11400 : 6900;
  if (IsBdProfile(profile)) return 0;
  if (profile == 0x11 || profile == 0x14 || profile == 0x15) return closedSessions == 1 ? 28672 : 16384;
  return 2048;
}

int64_t Align(int64_t value, int64_t unit) { return (value + unit - 1) / unit * unit; }

QString Hex(const std::vector<uint8_t>& bytes) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex());
}

std::vector<uint8_t> FromHex(const QJsonValue& value) {
  QByteArray raw = QByteArray::fromHex(value.toString().toLatin1());
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

}  // namespace

bool MediumState::Sequential() const {
  auto kind = Kind();
  // A DVD-RW formatted for restricted overwrite (profile 13h) is written in place.
  return kind && kind->recording == Recording::Sequential && profile != 0x13;
}

int MediumState::SessionCount() const {
  // An open tray hides the disc from commands, not its sessions.
  if (medium.empty()) return 0;
  if (!Sequential()) return 1;
  return discStatus == 2 ? sessionsClosed : sessionsClosed + 1;
}

int MediumState::LastSessionState() const {
  if (!Sequential()) return UnformattedPlusRw() ? 0 : 3;
  if (discStatus == 2) return 3;
  const TrackState* open = OpenTrack();
  bool touched = std::any_of(tracks.begin(), tracks.end(), [&](const TrackState& t) {
    return t.session == sessionsClosed + 1 && (t.written > 0 || t.reserved || t.closed);
  });
  return (touched || (open && open->written > 0)) ? 1 : 0;
}

int MediumState::FirstTrackInLastSession() const {
  int last = SessionCount();
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].session == last) return int(i) + 1;
  return int(tracks.size());
}

const TrackState* MediumState::OpenTrack() const {
  if (!Sequential() || discStatus == 2) return nullptr;
  for (const TrackState& t : tracks)
    if (!t.closed && t.session == sessionsClosed + 1 && (t.reservedSize == 0 || t.written < t.reservedSize)) return &t;
  return nullptr;
}

const TrackState* MediumState::InvisibleTrack() const {
  if (!Sequential() || discStatus == 2) return nullptr;
  for (const TrackState& t : tracks)
    if (!t.closed && t.session == sessionsClosed + 1 && t.reservedSize == 0) return &t;
  return nullptr;
}

TrackState* MediumState::OpenTrack() { return const_cast<TrackState*>(std::as_const(*this).OpenTrack()); }

int64_t MediumState::NextWritable(const TrackState& track) const { return track.start + track.written; }

int64_t MediumState::FreeBlocks() const {
  if (!Sequential()) return formatted || UnformattedPlusRw() ? capacity : 0;
  const TrackState* open = InvisibleTrack();
  return open ? std::max<int64_t>(0, capacity - NextWritable(*open)) : 0;
}

bool MediumState::IsRecorded(int64_t lba, int64_t blocks) const {
  for (int64_t b = lba; b < lba + blocks; ++b)
    if (std::none_of(tracks.begin(), tracks.end(),
                     [&](const TrackState& t) { return b >= t.start && b < t.start + t.written; }))
      return false;
  return true;
}

int64_t MediumState::RecordedEnd() const {
  if (!Sequential()) return highestWritten + 1;
  int64_t end = 0;
  for (const TrackState& t : tracks)
    if (t.written > 0) end = std::max(end, t.start + t.written);
  return end;
}

int64_t MediumState::DataZone() const {
  if (profile == 0x12) return kDvdRamDataZone;
  return profile == 0x11 || profile == 0x14 ? capacity + 608 : capacity;
}

std::vector<int> MediumState::WriteSpeeds(const std::vector<int>& driveSpeeds) const {
  auto kind = Kind();
  if (!kind || driveSpeeds.empty()) return {};
  const int fastest = *std::max_element(driveSpeeds.begin(), driveSpeeds.end());
  const double oneX = OneXSpeed(MediumClassOf(profile));
  std::vector<int> out;
  for (double factor : kind->speeds) {
    const int kbs = static_cast<int>(std::lround(factor * oneX));
    if (kbs <= fastest + fastest / 100) out.push_back(kbs);  // the drive's own 1x may be rounded
  }
  // A drive slower than the slowest speed of the disc writes it at its own best.
  if (out.empty()) out.push_back(fastest);
  return out;
}

void MediumState::InsertBlank(const std::string& name, const std::string& atipStart, bool uru,
                              const std::string& leadOut) {
  auto kind = FindMediumKind(name);
  if (!kind) throw EQelBadInput("unknown medium \"" + name + "\"");
  if ((!atipStart.empty() || !leadOut.empty()) && !IsCdProfile(kind->profile))
    throw EQelBadInput("only a CD has an ATIP, not " + name);
  if (!atipStart.empty() && ParseMsf(atipStart) < 0)
    throw EQelBadInput("an ATIP lead-in start is MM:SS:FF, not \"" + atipStart + "\"");
  // A lead-out before the lead-in's 4 500 frames end leaves no program area.
  const int64_t leadOutFrames = leadOut.empty() ? -1 : ParseMsf(leadOut);
  if (!leadOut.empty() && leadOutFrames <= 150)
    throw EQelBadInput("an ATIP lead-out start is MM:SS:FF after 00:02:00, not \"" + leadOut + "\"");
  MediumState fresh;
  fresh.page05 = page05;
  fresh.readSpeedKBs = readSpeedKBs;
  fresh.writeSpeedKBs = writeSpeedKBs;
  *this = fresh;
  medium = kind->name;
  profile = kind->profile;
  capacity = leadOutFrames > 0 ? leadOutFrames - 150 : kind->capacity;
  atip = IsCdProfile(profile) ? (atipStart.empty() ? kind->manufacturer : atipStart) : std::string();
  unrestrictedUse = uru;
  MakeBlank();
  unitAttention = true;
}

void MediumState::MakeBlank() {
  auto kind = Kind();
  tracks.clear();
  sessionsClosed = 0;
  highestWritten = -1;
  layerBreak = -1;
  timeStamp.clear();
  cueSheetSent = false;
  cueSheet.clear();
  bgFormat = 0;
  spareClusters = 0;
  powReplaced = 0;
  powUpdates = 0;
  powMapped.clear();
  // A CD keeps the length its ATIP gives; other media go back to their kind's capacity.
  if (!IsCdProfile(profile) || capacity <= 0) capacity = kind->capacity;
  if (kind->recording == Recording::Sequential) {
    discStatus = 0;
    formatted = false;
    if (medium == "dvd-rw") profile = 0x14;
    tracks.push_back(TrackState{});
  } else {
    formatted = !kind->needsFormat;
    discStatus = formatted ? 2 : 0;
  }
}

void MediumState::OpenNextSession() {
  ++sessionsClosed;
  int64_t end = 0;
  for (const TrackState& t : tracks) end = std::max(end, t.start + std::max(t.written, t.reservedSize));
  int64_t start = end + SessionGap(profile, sessionsClosed);
  if (!IsCdProfile(profile)) start = Align(start, IsBdProfile(profile) ? 32 : 16);
  if (start >= capacity) {
    discStatus = 2;
    return;
  }
  discStatus = 1;
  TrackState next;
  next.session = sessionsClosed + 1;
  next.start = start;
  tracks.push_back(next);
}

namespace {

QJsonObject ToJson(const MediumState& s) {
  QJsonObject o;
  o["trayOpen"] = s.trayOpen;
  o["medium"] = QString::fromStdString(s.medium);
  o["profile"] = s.profile;
  o["capacity"] = qint64(s.capacity);
  o["formatted"] = s.formatted;
  o["bgFormat"] = s.bgFormat;
  o["discStatus"] = s.discStatus;
  o["sessionsClosed"] = s.sessionsClosed;
  QJsonArray tracks;
  for (const TrackState& t : s.tracks)
    tracks.append(QJsonObject{{"session", t.session},
                              {"start", qint64(t.start)},
                              {"reservedSize", qint64(t.reservedSize)},
                              {"written", qint64(t.written)},
                              {"closed", t.closed},
                              {"reserved", t.reserved},
                              {"audio", t.audio},
                              {"scrambled", t.scrambled}});
  o["tracks"] = tracks;
  o["highestWritten"] = qint64(s.highestWritten);
  o["locked"] = s.locked;
  o["unitAttention"] = s.unitAttention;
  o["page05"] = Hex(s.page05);
  o["readSpeedKBs"] = s.readSpeedKBs;
  o["writeSpeedKBs"] = s.writeSpeedKBs;
  o["rotation"] = s.rotation;
  o["layerBreak"] = qint64(s.layerBreak);
  o["timeStamp"] = QString::fromStdString(s.timeStamp);
  o["cueSheetSent"] = s.cueSheetSent;
  o["cueSheet"] = Hex(s.cueSheet);
  o["daoNext"] = qint64(s.daoNext);
  o["bgFormatEndMs"] = qint64(s.bgFormatEndMs);
  o["atip"] = QString::fromStdString(s.atip);
  o["unrestrictedUse"] = s.unrestrictedUse;
  o["spareClusters"] = qint64(s.spareClusters);
  o["powReplaced"] = qint64(s.powReplaced);
  o["powUpdates"] = qint64(s.powUpdates);
  QJsonArray mapped;
  for (int64_t cluster : s.powMapped) mapped.append(qint64(cluster));
  o["powMapped"] = mapped;
  if (s.longOp) {
    const LongOperation& op = *s.longOp;
    o["longOp"] = QJsonObject{{"kind", QString::fromStdString(op.kind)},
                              {"startMs", qint64(op.startMs)},
                              {"durationMs", qint64(op.durationMs)},
                              {"asc", op.asc},
                              {"ascq", op.ascq},
                              {"sksv", op.sksv},
                              {"ending", QString::fromStdString(op.ending)}};
    if (op.before) {
      QJsonObject longOp = o["longOp"].toObject();
      longOp["before"] = ToJson(*op.before);
      o["longOp"] = longOp;
    }
  }
  o["failedOperation"] = QString::fromStdString(s.failedOperation);
  o["saveToken"] = QString::number(s.saveToken, 16);
  return o;
}

MediumState FromJson(const QJsonObject& o, const std::string& file) {
  MediumState s;
  s.trayOpen = o["trayOpen"].toBool();
  s.medium = o["medium"].toString().toStdString();
  if (!s.medium.empty() && !FindMediumKind(s.medium)) throw EQelBadInput(file + ": unknown medium " + s.medium);
  s.profile = o["profile"].toInt();
  s.capacity = o["capacity"].toInteger();
  s.formatted = o["formatted"].toBool();
  s.bgFormat = o["bgFormat"].toInt();
  s.discStatus = o["discStatus"].toInt();
  s.sessionsClosed = o["sessionsClosed"].toInt();
  for (const QJsonValue v : o["tracks"].toArray()) {
    QJsonObject t = v.toObject();
    TrackState track;
    track.session = t["session"].toInt(1);
    track.start = t["start"].toInteger();
    track.reservedSize = t["reservedSize"].toInteger();
    track.written = t["written"].toInteger();
    track.closed = t["closed"].toBool();
    track.reserved = t["reserved"].toBool();
    track.audio = t["audio"].toBool();
    track.scrambled = t["scrambled"].toBool();
    s.tracks.push_back(track);
  }
  s.highestWritten = o["highestWritten"].toInteger(-1);
  s.locked = o["locked"].toBool();
  s.unitAttention = o["unitAttention"].toBool();
  s.page05 = FromHex(o["page05"]);
  s.readSpeedKBs = o["readSpeedKBs"].toInt(0xFFFF);
  s.writeSpeedKBs = o["writeSpeedKBs"].toInt(0xFFFF);
  s.rotation = uint8_t(o["rotation"].toInt());
  s.layerBreak = o["layerBreak"].toInteger(-1);
  s.timeStamp = o["timeStamp"].toString().toStdString();
  s.cueSheetSent = o["cueSheetSent"].toBool();
  s.cueSheet = FromHex(o["cueSheet"]);
  s.daoNext = o["daoNext"].toInteger();
  s.bgFormatEndMs = o["bgFormatEndMs"].toInteger();
  s.atip = o["atip"].toString().toStdString();
  if (!s.atip.empty() && ParseMsf(s.atip) < 0) throw EQelBadInput(file + ": bad ATIP lead-in start " + s.atip);
  s.unrestrictedUse = o["unrestrictedUse"].toBool();
  s.spareClusters = o["spareClusters"].toInteger();
  s.powReplaced = o["powReplaced"].toInteger();
  s.powUpdates = o["powUpdates"].toInteger();
  for (const QJsonValue cluster : o["powMapped"].toArray()) s.powMapped.push_back(cluster.toInteger());
  std::sort(s.powMapped.begin(), s.powMapped.end());
  s.powMapped.erase(std::unique(s.powMapped.begin(), s.powMapped.end()), s.powMapped.end());
  if (o.contains("longOp")) {
    QJsonObject op = o["longOp"].toObject();
    LongOperation l;
    l.kind = op["kind"].toString().toStdString();
    l.startMs = op["startMs"].toInteger();
    l.durationMs = op["durationMs"].toInteger();
    l.asc = uint8_t(op["asc"].toInt());
    l.ascq = uint8_t(op["ascq"].toInt());
    l.sksv = op["sksv"].toBool();
    l.ending = op["ending"].toString().toStdString();
    if (op.contains("before")) l.before = std::make_shared<MediumState>(FromJson(op["before"].toObject(), file));
    s.longOp = l;
  }
  s.failedOperation = o["failedOperation"].toString().toStdString();
  s.saveToken = o["saveToken"].toString().toULongLong(nullptr, 16);
  return s;
}

}  // namespace

void SaveMediumState(const MediumState& s, const std::string& file) {
  WriteFileAtomically(file, QJsonDocument(ToJson(s)).toJson().toStdString());
}

MediumState LoadMediumState(const std::string& file) {
  QFile in(QString::fromStdString(file));
  if (!in.exists()) return MediumState{};
  if (!in.open(QIODevice::ReadOnly)) throw EQelIoError("cannot read " + file);
  QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
  if (!doc.isObject()) throw EQelBadInput(file + ": not a medium state file");
  return FromJson(doc.object(), file);
}

}  // namespace fenwix::platform::vrec
