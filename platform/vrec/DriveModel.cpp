/*
 * Builds, stores and queries the description of a virtual optical drive: its profiles, features,
 * read and write abilities, speeds and quirks. A named preset starts as a model in memory, can be
 * written out as JSON and is read back into an equivalent model. The writer presets form a chain
 * in which each copies a simpler one and overrides parts of it, so a change to the CD writer
 * reaches the DVD, BD and HD DVD writers unless they replace that field. The queries work only on
 * the profile, feature and speed lists, whichever way the model was made.
 */
#include "platform/vrec/DriveModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/vrec/StateFiles.h"
#include <algorithm>
#include <cmath>

#include "platform/base/QelError.h"
#include "platform/vrec/Media.h"

namespace fenwix::platform::vrec {

namespace {

// Speeds in kB/s: 1x CD 176.4, DVD 1385, BD 4495, HD DVD 4500.
std::vector<int> Multiples(int base, std::initializer_list<double> factors) {
  std::vector<int> out;
  // Rounding matters because factors may be fractional: 1385 times 2.4 is 3324, and truncation
  // could lose one if the product fell just below it. The order of the factors is kept, so the
  // presets' lists run from fastest to slowest.
  for (double f : factors) out.push_back(static_cast<int>(std::lround(base * f)));
  return out;
}

// Writers list profile 0002h (removable disk) last, as real ones do.
const std::vector<int> kCdWriterProfiles = {0x0A, 0x09, 0x08, 0x02};
// Codes are in ascending order with 0x0100 and 0x0107 last, a layout the DVD list shares and the
// BD and HD DVD presets rely on when they insert before the final two.
const std::vector<int> kCdFeatures = {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x001D, 0x001E,
                                      0x0021, 0x0027, 0x002D, 0x002E, 0x0037, 0x0100, 0x0107};

DriveModel CdRwWriter() {
  DriveModel m;
  m.preset = "cdrw";
  m.vendor = "QELVIRT";
  m.product = "CD-RW VR-5200";
  m.revision = "1.00";
  m.firmwareDate = "2026/01/15 10:00";
  m.profiles = kCdWriterProfiles;
  m.features = kCdFeatures;
  m.writesCdR = m.writesCdRw = m.testWrite = true;
  m.maxReadKBs = static_cast<int>(std::lround(OneXSpeed("cd") * 52));  // reads as fast as it writes a 52x disc
  m.writeSpeeds["cd"] = Multiples(176, {52, 48, 40, 32, 24, 16, 8, 4});
  return m;
}

DriveModel DvdRwWriter() {
  DriveModel m = CdRwWriter();
  m.preset = "dvdrw";
  m.product = "DVD+-RW VR-2240";
  // Replaces the inherited list, so the CD profiles are repeated at its end. The CD write speeds,
  // by contrast, stay from the base model and the DVD speeds are added beside them under their own
  // key.
  m.profiles = {0x12, 0x11, 0x15, 0x16, 0x13, 0x14, 0x1A, 0x1B, 0x2B, 0x10, 0x0A, 0x09, 0x08, 0x02};
  m.features = {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x001D, 0x001E, 0x001F, 0x0020, 0x0021, 0x0023, 0x0024, 0x0026,
                0x0027, 0x002A, 0x002B, 0x002D, 0x002E, 0x002F, 0x0033, 0x0035, 0x0037, 0x003B, 0x0100, 0x0107};
  m.readsDvd = m.readsDvdR = m.readsDvdRam = true;
  m.writesDvdR = m.writesDvdRam = true;
  m.maxReadKBs = 1385 * 16;
  m.writeSpeeds["dvd"] = Multiples(1385, {24, 16, 12, 8, 6, 4, 2.4});
  return m;
}

DriveModel BdWriter() {
  DriveModel m = DvdRwWriter();
  m.preset = "bd";
  m.product = "BD-RE VR-1200";
  // New profiles go in front, which leaves 0x02 last.
  m.profiles.insert(m.profiles.begin(), {0x43, 0x42, 0x41, 0x40});
  m.features.insert(m.features.end() - 2, {0x0038, 0x0040, 0x0041});
  // The insertion alone leaves 0x0038 after the inherited 0x003B, so the sort is what restores
  // ascending order.
  std::sort(m.features.begin(), m.features.end());
  m.bufferKB = 4096;
  m.maxReadKBs = static_cast<int>(std::lround(OneXSpeed("bd") * 12));
  m.writeSpeeds["bd"] = Multiples(4495, {12, 8, 6, 4, 2});
  return m;
}

DriveModel HdDvdWriter() {
  DriveModel m = DvdRwWriter();
  m.preset = "hddvd";
  m.product = "HD DVD VR-S20";
  m.profiles.insert(m.profiles.begin(), {0x53, 0x52, 0x51, 0x50});
  // These codes already fall between 0x003B and 0x0100; the sort keeps the list ascending should
  // the inherited one change.
  m.features.insert(m.features.end() - 2, {0x0050, 0x0051});
  std::sort(m.features.begin(), m.features.end());
  m.writeSpeeds["hddvd"] = Multiples(4500, {1});
  return m;
}

// A reader whose page 2Ah nevertheless claims CD-R writing, as some do.
DriveModel DvdRomReader() {
  // Starts from a blank model instead of a writer preset, so no write speeds are added. Fields not
  // set here keep the defaults of DriveModel.
  DriveModel m;
  m.preset = "dvdrom";
  m.vendor = "QELVIRT";
  m.product = "DVD-ROM VR-16";
  m.revision = "1.00";
  m.firmwareDate = "2026/01/15 10:00";
  m.profiles = {0x10, 0x08};
  m.features = {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x001D, 0x001E, 0x001F, 0x0100, 0x0107};
  m.readsDvd = m.readsDvdR = true;
  m.writesCdR = true;
  m.bufferUnderrunFree = false;
  m.bufferKB = 512;
  m.maxReadKBs = 1385 * 16;
  m.pageWriteSpeedDescriptors = false;
  return m;
}

QJsonArray IntArray(const std::vector<int>& values) {
  QJsonArray out;
  for (int v : values) out.append(v);
  return out;
}

std::vector<int> Ints(const QJsonValue& value) {
  std::vector<int> out;
  // An element that is not an integer becomes 0 and keeps its place; a value that is not an array
  // gives an empty list.
  for (const QJsonValue v : value.toArray()) out.push_back(v.toInt());
  return out;
}

}  // namespace

std::vector<int> DriveModel::SpeedsFor(int profile) const {
  // Uses find because operator[] would insert an entry and cannot be called in a const method. A
  // class without speeds yields an empty list, not an error.
  auto it = writeSpeeds.find(MediumClassOf(profile));
  return it == writeSpeeds.end() ? std::vector<int>{} : it->second;
}

bool DriveModel::Supports(int profile) const {
  return std::find(profiles.begin(), profiles.end(), profile) != profiles.end();
}

// Decided by the profile list alone; the separate read flags are not consulted.
bool DriveModel::CanRead(int profile) const { return CurrentProfileFor(profile) != 0; }

// Gives the profile the drive reports for a medium: the medium's own if listed, else the read-only
// profile of its class, else 0 for none. With the dvdrom preset, 0x10 is returned as it is, while
// an unlisted profile of class cd becomes 0x08. With the cdrw preset, a profile of class dvd gives
// 0, since 0x10 is not listed.
int DriveModel::CurrentProfileFor(int profile) const {
  if (Supports(profile)) return profile;
  std::string cls = MediumClassOf(profile);
  // Any class other than cd, bd and dvd falls through to 0x50.
  int rom = cls == "cd" ? 0x08 : cls == "bd" ? 0x40 : cls == "dvd" ? 0x10 : 0x50;
  return Supports(rom) ? rom : 0;
}

bool DriveModel::HasFeature(int code) const {
  return std::find(features.begin(), features.end(), code) != features.end();
}

std::vector<std::string> PresetNames() { return {"cdrw", "dvdrw", "bd", "hddvd", "dvdrom"}; }

// Names match exactly, including case, and must stay in step with PresetNames and with the preset
// field each builder sets.
DriveModel PresetModel(const std::string& name) {
  if (name == "cdrw") return CdRwWriter();
  if (name == "dvdrw") return DvdRwWriter();
  if (name == "bd") return BdWriter();
  if (name == "hddvd") return HdDvdWriter();
  if (name == "dvdrom") return DvdRomReader();
  throw EQelBadInput("unknown drive model \"" + name + "\"");
}

// Keys and nesting must match LoadDriveModel, which replaces a missing key with a default without
// complaint, so a misspelt one would lose its setting silently.
void SaveDriveModel(const DriveModel& m, const std::string& file) {
  QJsonObject o;
  o["preset"] = QString::fromStdString(m.preset);
  o["vendor"] = QString::fromStdString(m.vendor);
  o["product"] = QString::fromStdString(m.product);
  o["revision"] = QString::fromStdString(m.revision);
  o["firmwareDate"] = QString::fromStdString(m.firmwareDate);
  o["profiles"] = IntArray(m.profiles);
  o["features"] = IntArray(m.features);
  QJsonObject reads{{"cdR", m.readsCdR},
                    {"cdRw", m.readsCdRw},
                    {"dvd", m.readsDvd},
                    {"dvdR", m.readsDvdR},
                    {"dvdRam", m.readsDvdRam}};
  QJsonObject writes{{"cdR", m.writesCdR},
                     {"cdRw", m.writesCdRw},
                     {"dvdR", m.writesDvdR},
                     {"dvdRam", m.writesDvdRam},
                     {"testWrite", m.testWrite}};
  o["reads"] = reads;
  o["writes"] = writes;
  o["bufferUnderrunFree"] = m.bufferUnderrunFree;
  o["bufferKB"] = m.bufferKB;
  o["maxReadKBs"] = m.maxReadKBs;
  QJsonObject speeds;
  for (const auto& [cls, list] : m.writeSpeeds) speeds[QString::fromStdString(cls)] = IntArray(list);
  o["writeSpeeds"] = speeds;
  o["pageWriteSpeedDescriptors"] = m.pageWriteSpeedDescriptors;
  QJsonObject quirks{{"refuseModeSense10", m.refuseModeSense10},
                     {"emptyBlockDescriptor", m.emptyBlockDescriptor},
                     {"acceptsVendorPages", m.acceptsVendorPages},
                     {"hdBurn", m.hdBurn},
                     {"keepsWriteSpeed", m.keepsWriteSpeed}};
  o["quirks"] = quirks;
  // Widened to a signed 64-bit value so that a mask with its top bit set, such as 0xFFFFFFFF, is
  // stored as 4294967295 and not as a negative number.
  o["alignmentMask"] = qint64(m.alignmentMask);
  o["busType"] = QString::fromStdString(m.busType);
  WriteFileAtomically(file, QJsonDocument(o).toJson().toStdString());
}

DriveModel LoadDriveModel(const std::string& file) {
  QFile in(QString::fromStdString(file));
  if (!in.open(QIODevice::ReadOnly)) throw EQelIoError("cannot read " + file);
  QJsonParseError error;
  QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
  // A syntax error leaves a null document, so this one test covers both broken JSON and valid JSON
  // whose top level is an array.
  if (!doc.isObject()) throw EQelBadInput(file + ": not a drive model (" + error.errorString().toStdString() + ")");
  QJsonObject o = doc.object();
  DriveModel m;
  m.preset = o["preset"].toString().toStdString();
  m.vendor = o["vendor"].toString().toStdString();
  m.product = o["product"].toString().toStdString();
  m.revision = o["revision"].toString().toStdString();
  m.firmwareDate = o["firmwareDate"].toString().toStdString();
  m.profiles = Ints(o["profiles"]);
  m.features = Ints(o["features"]);
  QJsonObject reads = o["reads"].toObject(), writes = o["writes"].toObject();
  // A missing group reads as an empty object, so these defaults then apply: CD reading on, all
  // other abilities off.
  m.readsCdR = reads["cdR"].toBool(true);
  m.readsCdRw = reads["cdRw"].toBool(true);
  m.readsDvd = reads["dvd"].toBool();
  m.readsDvdR = reads["dvdR"].toBool();
  m.readsDvdRam = reads["dvdRam"].toBool();
  m.writesCdR = writes["cdR"].toBool();
  m.writesCdRw = writes["cdRw"].toBool();
  m.writesDvdR = writes["dvdR"].toBool();
  m.writesDvdRam = writes["dvdRam"].toBool();
  m.testWrite = writes["testWrite"].toBool();
  m.bufferUnderrunFree = o["bufferUnderrunFree"].toBool(true);
  // Clamped to what 16 bits can hold: 70000 becomes 65535 and -1 becomes 0. The default covers
  // only a missing or non-integer value.
  m.bufferKB = std::clamp(o["bufferKB"].toInt(2048), 0, 65535);
  m.maxReadKBs = std::clamp(o["maxReadKBs"].toInt(7056), 0, 65535);
  QJsonObject speeds = o["writeSpeeds"].toObject();
  for (auto it = speeds.begin(); it != speeds.end(); ++it) {
    std::vector<int> list = Ints(it.value());
    // Same 16-bit limit for each speed; the order in the file is kept, and class names are taken
    // unchecked.
    for (int& s : list) s = std::clamp(s, 0, 65535);
    m.writeSpeeds[it.key().toStdString()] = list;
  }
  m.pageWriteSpeedDescriptors = o["pageWriteSpeedDescriptors"].toBool(true);
  QJsonObject quirks = o["quirks"].toObject();
  m.refuseModeSense10 = quirks["refuseModeSense10"].toBool();
  m.emptyBlockDescriptor = quirks["emptyBlockDescriptor"].toBool();
  m.acceptsVendorPages = quirks["acceptsVendorPages"].toBool();
  m.hdBurn = quirks["hdBurn"].toBool();
  m.keepsWriteSpeed = quirks["keepsWriteSpeed"].toBool();
  // Read as 64 bits because toInt would fall back to its default for masks above the int range.
  m.alignmentMask = uint32_t(o["alignmentMask"].toInteger(0));
  m.busType = o["busType"].toString("virtual").toStdString();
  return m;
}

}  // namespace fenwix::platform::vrec
