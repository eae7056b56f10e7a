#include "platform/drives/DriveLetterTable.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/registry/RegistryStore.h"

namespace fenwix::platform {

namespace {

namespace fs = std::filesystem;

const QString kDevicesKey = QStringLiteral("\\Software\\Qel\\Fenwix\\Devices");
const QString kVirtualDrivesKey = QStringLiteral("\\Software\\Qel\\Fenwix\\VirtualDrives");
// When each absent drive was first seen missing (seconds since the epoch), by letter.
const QString kAbsentSinceKey = QStringLiteral("\\Software\\Qel\\Fenwix\\Devices\\AbsentSince");
constexpr char kFirstLetter = 'D';
constexpr char kLastLetter = 'Z';

// A drive seen by this scan.
struct Seen {
  std::string path;
  bool isVirtual = false;
  int32_t busType = DRIVE_BUS_UNKNOWN;
  uint32_t alignmentMask = 0;
};

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool StartsWithNumbered(const std::string& name, std::string_view prefix) {
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         AllDigits(std::string_view(name).substr(prefix.size()));
}

// "fw1" (a FireWire node) or "fw1.0" (a unit on it).
bool IsFirewireNode(const std::string& name) {
  const std::string_view rest =
      name.size() > 2 && name.compare(0, 2, "fw") == 0 ? std::string_view(name).substr(2) : std::string_view();
  const size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return AllDigits(rest);
  return AllDigits(rest.substr(0, dot)) && AllDigits(rest.substr(dot + 1));
}

// Absolute, without "." or ".." parts and without a trailing "/".
std::string NormalPath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path full = fs::absolute(path, ec).lexically_normal();
  std::string text = full.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The device path below /sys/devices tells the bus: a USB or FireWire bridge sits
// above the SCSI host, an ATA port beside it.
int32_t BusFromDevicePath(const fs::path& devicePath) {
  bool usb = false, firewire = false, ata = false, scsi = false;
  for (const fs::path& part : devicePath) {
    const std::string name = part.string();
    if (name.rfind("usb", 0) == 0) usb = true;
    if (name == "ieee1394" || name == "firewire" || IsFirewireNode(name)) firewire = true;
    if (StartsWithNumbered(name, "ata")) ata = true;
    if (StartsWithNumbered(name, "host")) scsi = true;
  }
  if (usb) return DRIVE_BUS_USB;
  if (firewire) return DRIVE_BUS_1394;
  if (ata) return DRIVE_BUS_IDE;
  if (scsi) return DRIVE_BUS_SCSI;
  return DRIVE_BUS_UNKNOWN;
}

std::optional<uint32_t> ReadNumberFile(const fs::path& file) {
  std::ifstream in(file);
  unsigned long value = 0;
  if (!(in >> value)) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::vector<Seen> ScanRealDrives(const fs::path& sysfsRoot) {
  std::vector<std::pair<unsigned long, Seen>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sysfsRoot / "class" / "block", ec)) {
    const std::string name = entry.path().filename().string();
    if (!StartsWithNumbered(name, "sr")) continue;
    Seen drive;
    drive.path = "/dev/" + name;
    std::error_code linkError;
    drive.busType = BusFromDevicePath(fs::canonical(entry.path(), linkError));
    auto mask = ReadNumberFile(sysfsRoot / "block" / name / "queue" / "dma_alignment");
    if (!mask) mask = ReadNumberFile(entry.path() / "queue" / "dma_alignment");
    drive.alignmentMask = mask.value_or(0);
    found.emplace_back(std::strtoul(name.c_str() + 2, nullptr, 10), std::move(drive));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Seen> drives;
  drives.reserve(found.size());
  for (auto& [number, drive] : found) drives.push_back(std::move(drive));
  return drives;
}

bool IsVirtualDriveFolder(const std::string& folder) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(folder) / "model.json", ec);
}

std::vector<std::string> VirtualDriveFolders(RegistryStore& store) {
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    std::string path = NormalPath(folder);
    if (!path.empty() && std::find(folders.begin(), folders.end(), path) == folders.end()) folders.push_back(path);
  };
  if (const char* list = std::getenv("FENWIX_VIRTUAL_DRIVES")) {
    std::string text = list;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(':', start);
      if (end == std::string::npos) end = text.size();
      add(text.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const QString& name : store.ValueNames(kVirtualDrivesKey)) {
    auto value = store.GetValue(kVirtualDrivesKey, name);
    if (value && value->Type() == REG_SZ) add(value->Text().toStdString());
  }
  return folders;
}

// The letters in the registry: values "D" to "Z" holding a device path.
std::map<char, std::string> StoredLetters(RegistryStore& store) {
  std::map<char, std::string> letters;
  for (const QString& name : store.ValueNames(kDevicesKey)) {
    if (name.size() != 1) continue;
    const char letter = static_cast<char>(std::toupper(name.front().toLatin1()));
    if (letter < kFirstLetter || letter > kLastLetter) continue;
    auto value = store.GetValue(kDevicesKey, name);
    if (value && value->Type() == REG_SZ) letters[letter] = value->Text().toStdString();
  }
  return letters;
}

QString LetterName(char letter) { return QString(QChar::fromLatin1(letter)); }

bool IsDeviceNode(const std::string& path) {
  return fs::path(path).parent_path() == "/dev" && StartsWithNumbered(fs::path(path).filename().string(), "sr");
}

// Gives the drive the first free letter. Letters are taken with an insert that only
// one process can win, so two processes never hand one letter to two devices; a
// letter that another process just gave the same device is adopted. True when the
// drive has a letter afterwards.
bool AssignFreeLetter(RegistryStore& store, std::map<char, std::string>& letters, const std::string& path) {
  for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
    const QString name = LetterName(letter);
    if (!letters.count(letter)) {
      if (store.SetValueIfAbsent(kDevicesKey, name, RegValue::String(QString::fromStdString(path)))) {
        letters[letter] = path;
        return true;
      }
      auto taken = store.GetValue(kDevicesKey, name);
      letters[letter] = taken && taken->Type() == REG_SZ ? taken->Text().toStdString() : std::string();
    }
    if (letters[letter] == path) return true;
  }
  return false;
}

uint64_t AbsentSince(RegistryStore& store, char letter) {
  auto value = store.GetValue(kAbsentSinceKey, LetterName(letter));
  return value && value->Type() == REG_QWORD ? value->AsQword() : UINT64_MAX;
}

// With every letter taken, the drive gets the letter of the drive absent longest.
// Only the process whose delete removed the old owner may take it.
void ReuseAbsentLetter(RegistryStore& store, std::map<char, std::string>& letters, const std::vector<Seen>& seen,
                       const std::string& path) {
  std::vector<std::pair<uint64_t, char>> absent;
  for (const auto& [letter, owner] : letters) {
    const bool present =
        std::any_of(seen.begin(), seen.end(), [&wanted = owner](const Seen& s) { return s.path == wanted; });
    if (!present) absent.emplace_back(AbsentSince(store, letter), letter);
  }
  std::sort(absent.begin(), absent.end());
  for (const auto& [since, letter] : absent) {
    const QString name = LetterName(letter);
    auto owner = store.GetValue(kDevicesKey, name);
    if (!owner || owner->Text().toStdString() != letters[letter]) continue;
    if (!store.DeleteValue(kDevicesKey, name)) continue;
    store.DeleteValue(kAbsentSinceKey, name);
    if (store.SetValueIfAbsent(kDevicesKey, name, RegValue::String(QString::fromStdString(path)))) {
      letters[letter] = path;
      return;
    }
    letters.erase(letter);
  }
}

// A virtual drive whose folder was deleted gives its letter back.
void FreeDeletedVirtualDrives(RegistryStore& store, std::map<char, std::string>& letters) {
  for (auto it = letters.begin(); it != letters.end();) {
    std::error_code ec;
    const bool deleted =
        !it->second.empty() && !IsDeviceNode(it->second) && !fs::exists(fs::path(it->second), ec) && !ec;
    if (deleted) {
      store.DeleteValue(kDevicesKey, LetterName(it->first));
      store.DeleteValue(kAbsentSinceKey, LetterName(it->first));
      it = letters.erase(it);
    } else {
      ++it;
    }
  }
}

// Notes when a lettered drive went missing, and forgets it when it is back.
void RecordAbsence(RegistryStore& store, const std::map<char, std::string>& letters, const std::vector<Seen>& seen) {
  const uint64_t now = uint64_t(std::time(nullptr));
  for (const auto& [letter, owner] : letters) {
    const bool present =
        std::any_of(seen.begin(), seen.end(), [&wanted = owner](const Seen& s) { return s.path == wanted; });
    const bool noted = store.GetValue(kAbsentSinceKey, LetterName(letter)).has_value();
    if (present && noted) store.DeleteValue(kAbsentSinceKey, LetterName(letter));
    if (!present && !noted) store.SetValueIfAbsent(kAbsentSinceKey, LetterName(letter), RegValue::Qword(now));
  }
}

}  // namespace

DriveLetterTable::DriveLetterTable(fs::path sysfsRoot) : sysfsRoot_(std::move(sysfsRoot)) {
  if (sysfsRoot_.empty()) {
    const char* root = std::getenv("FENWIX_SYSFS_ROOT");
    sysfsRoot_ = root && *root ? fs::path(root) : fs::path("/sys");
  }
  Rescan();
}

bool DriveLetterTable::Rescan() {
  std::vector<DriveLetterEntry> entries;
  try {
    auto store = Hive(HKEY_CURRENT_USER);
    std::vector<Seen> seen = ScanRealDrives(sysfsRoot_);
    for (const std::string& folder : VirtualDriveFolders(*store))
      if (IsVirtualDriveFolder(folder)) seen.push_back(Seen{folder, true});

    std::map<char, std::string> letters = StoredLetters(*store);
    FreeDeletedVirtualDrives(*store, letters);
    RecordAbsence(*store, letters, seen);
    for (const Seen& drive : seen) {
      const bool known =
          std::any_of(letters.begin(), letters.end(), [&](const auto& l) { return l.second == drive.path; });
      if (!known && !AssignFreeLetter(*store, letters, drive.path))
        ReuseAbsentLetter(*store, letters, seen, drive.path);
    }

    for (const auto& [letter, path] : letters) {
      if (path.empty()) continue;
      DriveLetterEntry entry;
      entry.letter = letter;
      entry.devicePath = path;
      // A named capture: clang before 16 cannot capture a structured binding.
      auto it = std::find_if(seen.begin(), seen.end(), [&wanted = path](const Seen& s) { return s.path == wanted; });
      if (it != seen.end()) {
        entry.present = true;
        entry.isVirtual = it->isVirtual;
        entry.busType = it->busType;
        entry.alignmentMask = it->alignmentMask;
      } else {
        // An absent drive: a device node is a real drive, anything else a folder.
        entry.isVirtual = !IsDeviceNode(path);
      }
      entries.push_back(std::move(entry));
    }
  } catch (const std::exception&) {
    return false;  // the registry or sysfs cannot be read now: keep what we had
  }
  std::lock_guard lock(mutex_);
  if (entries == entries_) return false;
  entries_ = std::move(entries);
  return true;
}

std::vector<DriveLetterEntry> DriveLetterTable::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::optional<DriveLetterEntry> DriveLetterTable::FindByLetter(char letter) const {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_)
    if (entry.letter == upper) return entry;
  return std::nullopt;
}

std::optional<DriveLetterEntry> DriveLetterTable::FindByPath(const std::string& path) const {
  const std::string normal = NormalPath(path);
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_)
    if (entry.devicePath == normal) return entry;
  return std::nullopt;
}

std::string DriveLetterTable::PresentLetters() const {
  std::string letters;
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_)
    if (entry.present) letters += entry.letter;
  return letters;
}

}  // namespace fenwix::platform
