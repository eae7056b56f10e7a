// virtual-recorder: makes, loads and shows virtual drives, exports their discs and sets
// their faults.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <mutex>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "drive/mmc/CdVendorTable.h"
#include "platform/base/QelError.h"
#include "platform/vrec/DriveLock.h"
#include "platform/vrec/DriveModel.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/Media.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualRecorder.h"
#include "platform/vrec/VirtualDrive.h"

using namespace fenwix::platform::vrec;

namespace {

// Turns the command line into calls on the virtual-recorder library, where a drive is a folder of
// state files. main passes the arguments to Run, which picks the command by its first word and
// calls the library; fault commands go on to Fault, which has ParseRule read the options and then
// rewrites the drive's list of rules. Nothing is kept between runs except in the drive's folder.
// Errors travel as exceptions up to main, which turns them into exit codes: 2 with the usage text
// for a badly formed command, 1 for a request refused further down.
constexpr const char* kUsage =
    "usage: virtual-recorder create DIR [--model cdrw|dvdrw|bd|hddvd|dvdrom]\n"
    "       virtual-recorder insert DIR MEDIUM [--atip MM:SS:FF] [--leadout MM:SS:FF] [--uru]\n"
    "         MEDIUM: cd-r cd-r-74 cd-rw cd-rw-74 cd-rw-us cd-rw-us-74 cd-rw-us+ dvd-r dvd-r-8cm\n"
    "                 dvd-rw dvd+r dvd+r-8cm dvd+r-dl dvd-r-dl dvd+rw dvd-ram bd-r bd-r-xl bd-r-ql bd-re\n"
    "         --atip: the CD's ATIP lead-in start (its manufacturer code); --leadout: its ATIP\n"
    "         lead-out start (its length); --uru: unrestricted use\n"
    "       virtual-recorder eject DIR | load DIR | show DIR\n"
    "       virtual-recorder export DIR FILE [--raw]\n"
    "       virtual-recorder fault DIR list | clear\n"
    "       virtual-recorder fault DIR sense KK/AA/QQ [--progress N] [MATCH]\n"
    "       virtual-recorder fault DIR transport [--errno N] [MATCH]   (N 0: success, no data moved)\n"
    "       virtual-recorder fault DIR timeout [MATCH] | remove-medium [MATCH]\n"
    "       virtual-recorder fault DIR slow-buffer KB/S\n"
    "       virtual-recorder fault DIR reply [--bytes N] [--set OFFSET=HH]... [MATCH]\n"
    "       virtual-recorder fault DIR other-data --lba N [MATCH]\n"
    "       virtual-recorder fault DIR long-op format|blank|close|sync|bgformat MS|never\n"
    "                                  [--ascq N] [--no-progress] [--end ok|nomedium|fail]\n"
    "       virtual-recorder fault DIR quirk refuse-mode-sense-10|empty-block-descriptor|\n"
    "                                  vendor-pages|hd-burn|keep-write-speed on|off\n"
    "  MATCH: --opcode HH --byte N=HH --lba N --nth N --count N (0: all from nth on) --for MS\n";

// Marks a mistake in the command line itself. main tells it apart by type: this one prints the
// usage text and exits with 2, while other errors print their message alone and exit with 1.
struct UsageError : EQelBadInput {
  using EQelBadInput::EQelBadInput;
};

// Takes the whole text or nothing: a leftover character such as the "x" in "12x" is refused. Empty
// text needs its own test, because strtoll then stops at the terminating zero and looks finished.
// errno is cleared first, since strtoll sets it on overflow but doesn't reset it on success.
long long Number(const std::string& text, int base = 10) {
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, base);
  if (text.empty() || *end || errno == ERANGE) throw UsageError("not a number: \"" + text + "\"");
  return value;
}

// A number of what, from min to max; out of range is a usage error, never cut down.
long long Bounded(const std::string& what, const std::string& text, long long min, long long max, int base = 10) {
  // The comparison is made in long long, before a caller narrows the result to int or a smaller
  // type, so a value too large can't wrap into the range.
  const long long value = Number(text, base);
  if (value < min || value > max) {
    // Limits are shown in the base the user typed in: "1FF" for an opcode is 511, above 255, and
    // the message reads "takes 0 to FF (hex)".
    const auto shown = [base](long long v) {
      std::ostringstream out;
      if (base == 16) out << std::uppercase << std::hex;
      out << v;
      return out.str();
    };
    throw UsageError(what + " takes " + shown(min) + " to " + shown(max) + (base == 16 ? " (hex)" : "") + ", not \"" +
                     text + "\"");
  }
  return value;
}

// Held as long long so that sums with it, as at the end of ParseRule, can go past the int range
// and still be compared.
constexpr long long kIntMax = std::numeric_limits<int>::max();
constexpr long long kLbaMax = 0xFFFFFFFFLL;  // a CDB's 32-bit address

// The MATCH options and the action's own options, from args[from] on.
FaultRule ParseRule(FaultRule rule, const std::vector<std::string>& args, size_t from) {
  // Without --count a rule covers a single occurrence. The count is turned into the rule's last
  // occurrence only after the loop, so --nth and --count may come in either order.
  long long count = 1;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the option's value, so the loop's own step then lands on the next option. The
    // reference a still names the option itself, which keeps the error texts right.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    // N=HH of --byte and --set.
    auto pair = [&](const char* form, long long maxN) {
      const std::string& v = value();
      const size_t eq = v.find('=');
      if (eq == std::string::npos) throw UsageError(a + " takes " + form);
      // N is read as decimal and HH as hex. Braces evaluate from left to right, so when both are
      // bad the message is about N. For "0=100", N is 0 and HH is 256, which is refused as above
      // FF.
      return std::pair{int(Bounded(a + " N", v.substr(0, eq), 0, maxN)),
                       int(Bounded(a + " HH", v.substr(eq + 1), 0, 0xFF, 16))};
    };
    if (a == "--opcode") {
      rule.opcode = int(Bounded(a, value(), 0, 0xFF, 16));
    } else if (a == "--byte") {
      std::tie(rule.cdbByte, rule.cdbValue) = pair("N=HH", 15);
    } else if (a == "--lba") {
      rule.lba = Bounded(a, value(), 0, kLbaMax);
    } else if (a == "--nth") {
      rule.from = int(Bounded(a, value(), 1, kIntMax));
    } else if (a == "--count") {
      count = Bounded(a, value(), 0, kIntMax);
    } else if (a == "--for") {
      rule.forMs = Bounded(a, value(), 0, kIntMax);
    } else if (a == "--errno") {
      // 0: the call reports success without moving any data.
      rule.error = int(Bounded(a, value(), 0, 4095));
    } else if (a == "--progress") {
      // The flag goes with the value: giving a progress figure also marks it as present.
      // --no-progress clears the same flag, so of the two the later one on the line wins.
      rule.sense.sksv = true;
      rule.sense.progress = uint16_t(Bounded(a, value(), 0, 0xFFFF));
    } else if (a == "--ascq") {
      // The option gives only the second half of the code pair; the first half is fixed at 04h
      // here.
      rule.sense.asc = 0x04;
      rule.sense.ascq = uint8_t(Bounded(a, value(), 0, 0xFF, 16));
    } else if (a == "--bytes") {
      rule.replyBytes = int(Bounded(a, value(), 0, 0xFFFF));
    } else if (a == "--set") {
      rule.patches.push_back(pair("OFFSET=HH", 0xFFFF));
    } else if (a == "--no-progress") {
      rule.sense.sksv = false;
    } else if (a == "--end") {
      rule.ending = value();
      if (rule.ending != "ok" && rule.ending != "nomedium" && rule.ending != "fail")
        throw UsageError("--end takes ok, nomedium or fail");
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  // The last occurrence is from + count - 1: --nth 2 --count 4 ends at 5, while --nth 2147483647
  // --count 2 would end at 2147483648, which no int holds. The sum is done in long long because
  // count is one.
  if (rule.from + count - 1 > kIntMax) throw UsageError("--nth and --count reach past the last command counted");
  // Zero means no last occurrence, so the rule stays in force from the first one on.
  rule.to = count == 0 ? 0 : int(rule.from + count - 1);
  return rule;
}

// The manufacturer a drive reads from the ATIP lead-in start of the CD in the tray.
std::string AtipManufacturer(const std::string& folder) {
  MediumState s = ReadDriveState(folder);
  // A negative value stands for nothing to look up: no disc, a disc that isn't a CD, or a time
  // that can't be read. The empty string returned then adds no line to the output of show.
  int64_t frames = s.HasDisc() && s.IsCd() ? ParseMsf(s.atip) : -1;
  if (frames < 0) return {};
  // Splits the frame count back into minutes, seconds and frames, at 75 frames a second and 4500 a
  // minute. 97:24:01 is 438301 frames: 438301 / 4500 gives 97, 438301 / 75 % 60 gives 24 and
  // 438301 % 75 gives 1. The last argument tells a CD-RW, profile 0Ah, from other CDs.
  const TCdVendorMatch match =
      FindCdVendor(uint8_t(frames / 4500), uint8_t(frames / 75 % 60), uint8_t(frames % 75), s.profile == 0x0A);
  if (!match.found) return "ATIP manufacturer: unknown\n";
  return "ATIP manufacturer: " + match.LongMediaID + " (" + match.MediaID + "), " + match.Dye + "\n";
}

// Changes one flag in the drive's stored model and writes the whole model back. Both the value and
// the name are checked before the save, so a refused command leaves the model file as it was.
void SetQuirk(const std::string& folder, const std::string& name, const std::string& value) {
  if (value != "on" && value != "off") throw UsageError("a quirk is on or off");
  bool on = value == "on";
  DriveFiles files{folder};
  DriveModel model = LoadDriveModel(files.Model());
  if (name == "refuse-mode-sense-10")
    model.refuseModeSense10 = on;
  else if (name == "empty-block-descriptor")
    model.emptyBlockDescriptor = on;
  else if (name == "vendor-pages")
    model.acceptsVendorPages = on;
  else if (name == "hd-burn")
    model.hdBurn = on;
  else if (name == "keep-write-speed")
    model.keepsWriteSpeed = on;
  else
    throw UsageError("unknown quirk " + name);
  SaveDriveModel(model, files.Model());
}

// Arguments keep their places from the command line: "fault", the folder, the action, then what
// belongs to the action. A new rule is read and checked in full before it joins the list, so an
// exception on the way leaves the stored rules unchanged.
int Fault(const std::string& folder, const std::vector<std::string>& args) {
  RequireVirtualDrive(folder);
  DriveFiles files{folder};
  if (args.size() < 3) throw UsageError("fault needs an action");
  const std::string& action = args[2];
  // Quirks are part of the drive's model and not of its fault rules, so they branch off before the
  // rule file is read.
  if (action == "quirk") {
    if (args.size() != 5) throw UsageError("quirk NAME on|off");
    SetQuirk(folder, args[3], args[4]);
    return 0;
  }
  DriveLock driveLock(files.Lock());
  // Held from loading the rules to saving them. Adding a rule rewrites the whole list, so a second
  // run that got in between would lose one of the two additions.
  std::lock_guard lock(driveLock);
  std::vector<FaultRule> rules = LoadFaultRules(files.Faults());
  if (action == "list") {
    for (size_t i = 0; i < rules.size(); ++i) std::cout << i + 1 << ": " << rules[i].Describe() << "\n";
    return 0;
  }
  if (action == "clear") {
    rules.clear();
  } else {
    FaultRule rule;
    // Index of the first argument left for ParseRule. Actions with arguments of their own by
    // position move it past them.
    size_t from = 3;
    rule.action = ParseFaultAction(action);
    if (rule.action == FaultAction::Sense) {
      if (args.size() < 4) throw UsageError("sense needs KK/AA/QQ");
      rule.sense = ParseSense(args[3]);
      from = 4;
    } else if (rule.action == FaultAction::SlowBuffer) {
      // The exact count means this action takes no MATCH options; ParseRule then starts at the end
      // of the list and finds nothing to read.
      if (args.size() != 4) throw UsageError("slow-buffer needs a rate in kB/s");
      rule.rateKBs = int(Bounded("slow-buffer", args[3], 1, 1000000));
      from = 4;
    } else if (rule.action == FaultAction::LongOperation) {
      if (args.size() < 5) throw UsageError("long-op needs a kind and a duration");
      rule.operation = args[3];
      if (rule.operation != "format" && rule.operation != "blank" && rule.operation != "close" &&
          rule.operation != "sync" && rule.operation != "bgformat")
        throw UsageError("unknown operation " + rule.operation);
      // The word "never" is stored as -1. A typed -1 can't be mistaken for it, because Bounded
      // starts at 0.
      rule.durationMs = args[4] == "never" ? -1 : Bounded("long-op", args[4], 0, kIntMax);
      // Progress is reported unless the user says otherwise, so this has to be set before
      // ParseRule, where --no-progress clears it.
      rule.sense.sksv = true;
      from = 5;
    }
    rule = ParseRule(rule, args, from);
    // Tested after the options are read, since --lba may stand anywhere among them; a negative
    // address means none was given.
    if (rule.action == FaultAction::OtherData && rule.lba < 0) throw UsageError("other-data needs --lba N");
    rules.push_back(rule);
  }
  driveLock.CountChange();  // a write under way sees the new rules at its next command
  SaveFaultRules(rules, files.Faults());
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() < 2) throw UsageError("missing command");
  const std::string& command = args[0];
  const std::string& folder = args[1];
  if (command == "create") {
    std::string model = "dvdrw";
    // Either the folder alone or exactly the one option with its value; any other number of
    // arguments is a usage error.
    if (args.size() == 4 && args[2] == "--model")
      model = args[3];
    else if (args.size() != 2)
      throw UsageError("create DIR [--model NAME]");
    CreateVirtualDrive(folder, model);
  } else if (command == "insert") {
    const char* usage = "insert DIR MEDIUM [--atip MM:SS:FF] [--leadout MM:SS:FF] [--uru]";
    if (args.size() < 3) throw UsageError(usage);
    std::string atip, leadOut;
    bool uru = false;
    for (size_t i = 3; i < args.size(); ++i) {
      // An option that needs a value but stands last fails the size test and ends in the usage
      // error. The times themselves are not checked here but passed on as text to InsertMedium, so
      // a bad one exits with 1, not 2.
      if (args[i] == "--atip" && i + 1 < args.size())
        atip = args[++i];
      else if (args[i] == "--leadout" && i + 1 < args.size())
        leadOut = args[++i];
      else if (args[i] == "--uru")
        uru = true;
      else
        throw UsageError(usage);
    }
    InsertMedium(folder, args[2], atip, uru, leadOut);
  } else if (command == "eject" && args.size() == 2) {
    EjectTray(folder);
  } else if (command == "load" && args.size() == 2) {
    LoadTray(folder);
  } else if (command == "show" && args.size() == 2) {
    std::string text = DescribeVirtualDrive(folder);
    size_t after = text.find("ATIP lead-in:");
    // The manufacturer goes on a line of its own right below the lead-in time it is derived from.
    // A drive whose description has no such line is shown unchanged.
    if (after != std::string::npos) text.insert(text.find('\n', after) + 1, AtipManufacturer(folder));
    std::cout << text;
  } else if (command == "export") {
    // Raw holds only when --raw is the fourth and last argument, so any other fourth argument
    // fails the next test instead of being ignored.
    bool raw = args.size() == 4 && args[3] == "--raw";
    if (args.size() != 3 && !raw) throw UsageError("export DIR FILE [--raw]");
    int64_t sectors = ExportMedium(folder, args[2], raw);
    std::cout << sectors << " sectors written to " << args[2] << "\n";
  } else if (command == "fault") {
    return Fault(folder, args);
  } else {
    throw UsageError("unknown command " + command);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return Run(args);
  } catch (const UsageError& e) {
    std::cerr << "virtual-recorder: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const EQelError& e) {
    std::cerr << "virtual-recorder: " << e.what() << "\n";
    return 1;
  }
}
