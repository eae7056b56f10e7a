// The virtual-recorder tool, run as a program, and the whole write of a DVD+R it made.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "platform/vrec/tests/RecorderTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::platform::vrec::test {
namespace {

// Drives the tool through its command line and checks the outcome from two sides: by SCSI commands
// sent to the same virtual drive from within the test, and by the text and image files the tool
// produces. Tool runs one command and returns its exit code with its output. The tests create a
// drive and insert a disc with it, open the folder as a device to write or query, then run show,
// export or fault and compare. The drive's folder is what the tool and the test's device have in
// common.
struct ToolRun {
  int code;
  std::string output;
};

// Goes through the shell, which joins error output to normal output, so messages and results end
// up in one string. The arguments aren't quoted, so a folder path with a space in it would be
// split in two.
ToolRun Tool(const std::string& arguments) {
  std::string command = std::string(VIRTUAL_RECORDER_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, {}};
  if (!pipe) return run;
  // Reads until the tool closes its end of the pipe and only then calls pclose, which waits for
  // the exit status. A run that didn't end normally gives -1.
  char chunk[512];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
  int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(VirtualRecorderTool, WritesADvdPlusRAndExportsWhatWasWritten) {
  std::string folder = (fenwix::test::ScratchDir() / "plus").string();
  ASSERT_EQ(Tool("create " + folder + " --model dvdrw").code, 0);
  ASSERT_EQ(Tool("insert " + folder + " dvd+r").code, 0);

  auto device = Open(folder);
  ASSERT_TRUE(device);
  ClearAttention(*device);
  std::vector<uint8_t> written;
  // Ten writes of 32 sectors make 320. Before each one the drive is asked for its next writable
  // address, which must be just where the last write ended: 0, 32, 64 and so on.
  for (int chunk = 0; chunk < 10; ++chunk) {
    std::vector<uint8_t> data = Pattern(32, uint8_t(chunk));
    Reply track = Send(*device, {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 48, 0}, {}, 48);
    ASSERT_EQ(Be(track.data, 12, 4), uint32_t(chunk * 32));
    ASSERT_TRUE(Send(*device, Write10(static_cast<int64_t>(chunk) * 32, 32), data).Good());
    written.insert(written.end(), data.begin(), data.end());
  }
  // The order matters: buffered data is flushed first, then track 1 is closed, then its session.
  ASSERT_TRUE(Send(*device, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
  ASSERT_TRUE(Send(*device, {0x5B, 0, 1, 0, 0, 1, 0, 0, 0, 0}).Good());
  ASSERT_TRUE(Send(*device, {0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}).Good());

  // A DVD+R with one closed session: appendable, an empty second session holding the
  // invisible track 2.
  Reply info = Send(*device, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, {}, 34);
  EXPECT_EQ(info.data[2], 0x01);  // not erasable, last session empty, appendable
  // The first track on the disc is 1 and there are two sessions. The last session both starts and
  // ends with track 2, as it holds nothing but the invisible track.
  EXPECT_EQ(info.data[3], 1);
  EXPECT_EQ(info.data[4], 2);
  EXPECT_EQ(info.data[5], 2);
  EXPECT_EQ(info.data[6], 2);
  Reply toc = Send(*device, {0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, {}, 12);
  EXPECT_EQ(toc.data[3], 1);  // last complete session
  Reply next = Send(*device, {0x52, 1, 0, 0, 0, 2, 0, 0, 48, 0}, {}, 48);
  // The low bit says that the next writable address is valid. It equals the track's start because
  // nothing has been written there, and it lies beyond 320 because closing the first session takes
  // up room after the data.
  EXPECT_EQ(next.data[7] & 1, 1);
  EXPECT_EQ(Be(next.data, 12, 4), Be(next.data, 8, 4));
  EXPECT_GT(Be(next.data, 12, 4), 320u);
  Reply capacity = Send(*device, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8);
  // Read capacity answers with the last address, not the count, so 320 sectors give 319.
  EXPECT_EQ(Be(capacity.data, 0, 4), 319u);
  device.reset();

  std::string image = (fenwix::test::ScratchDir() / "plus.iso").string();
  ToolRun exported = Tool("export " + folder + " " + image);
  ASSERT_EQ(exported.code, 0) << exported.output;
  std::string bytes = fenwix::test::ReadFile(image);
  // The image must hold the 320 written sectors and nothing more, so the space behind the closed
  // session isn't exported.
  EXPECT_EQ(bytes, std::string(written.begin(), written.end()));

  ToolRun shown = Tool("show " + folder);
  ASSERT_EQ(shown.code, 0);
  EXPECT_NE(shown.output.find("Medium: dvd+r"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("Disc status: appendable"), std::string::npos);
  EXPECT_NE(shown.output.find("Sessions: 2"), std::string::npos);
  EXPECT_NE(shown.output.find("Track 1: session 1, start 0, recorded 320, closed"), std::string::npos);
  // Compared with the address the drive itself gave earlier, so show and the drive can't drift
  // apart unnoticed.
  EXPECT_NE(shown.output.find("Next writable address: " + std::to_string(Be(next.data, 12, 4))), std::string::npos);

  // The disc keeps its sessions while the tray is open: show tells what the drive will
  // answer once it is closed again.
  ASSERT_EQ(Tool("eject " + folder).code, 0);
  ToolRun open = Tool("show " + folder);
  EXPECT_NE(open.output.find("Tray: open"), std::string::npos) << open.output;
  EXPECT_NE(open.output.find("Sessions: 2"), std::string::npos) << open.output;
  EXPECT_NE(open.output.find("Next writable address: " + std::to_string(Be(next.data, 12, 4))), std::string::npos);
}

TEST(VirtualRecorderTool, TrayCommandsAndErrors) {
  std::string folder = (fenwix::test::ScratchDir() / "cd").string();
  ASSERT_EQ(Tool("create " + folder + " --model cdrw").code, 0);
  // The folder is already a drive, so the library refuses it. The command line is in order, hence
  // 1 and not 2.
  EXPECT_EQ(Tool("create " + folder).code, 1);  // already a drive
  EXPECT_NE(Tool("show " + folder).output.find("Medium: none"), std::string::npos);
  EXPECT_EQ(Tool("insert " + folder + " cd-r").code, 0);
  EXPECT_EQ(Tool("eject " + folder).code, 0);
  EXPECT_NE(Tool("show " + folder).output.find("Tray: open"), std::string::npos);
  auto device = Open(folder);
  // Sense 02/3A/02 means no medium present, tray open. The test's device sees a change made by
  // another process.
  EXPECT_EQ(Send(*device, {0x00, 0, 0, 0, 0, 0}).Code(), 0x023A02u);
  EXPECT_EQ(Tool("load " + folder).code, 0);
  // The same device, open since before the load, gets the unit attention 06/28/00, by which a
  // drive reports that the medium may have changed.
  EXPECT_EQ(Send(*device, {0x00, 0, 0, 0, 0, 0}).Code(), 0x062800u);

  // An unknown medium, an unknown model and a folder without a drive are all found out by the
  // library and give 1. An unknown command is refused by the tool's own parsing and gives 2; it is
  // given a folder so that it gets past the check for missing arguments.
  EXPECT_EQ(Tool("insert " + folder + " floppy").code, 1);
  EXPECT_EQ(Tool("create " + folder + "2 --model toaster").code, 1);
  EXPECT_EQ(Tool("show " + (fenwix::test::ScratchDir() / "none").string()).code, 1);
  EXPECT_EQ(Tool("frobnicate " + folder).code, 2);
  const ToolRun help = Tool("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.output.rfind("usage: virtual-recorder", 0), 0u) << help.output;
  // The third part of the sense code is missing. As nothing is stored, the next rule is still
  // number 1 in the list.
  EXPECT_EQ(Tool("fault " + folder + " sense 5/24").code, 1);

  // Starting at the second occurrence and counting four ends at 2 + 4 - 1 = 5, which list shows as
  // 2..5.
  ASSERT_EQ(Tool("fault " + folder + " sense 05/24/00 --opcode 46 --nth 2 --count 4").code, 0);
  ASSERT_EQ(Tool("fault " + folder + " long-op format 60000 --end fail").code, 0);
  // Without an address this action is refused before it joins the list, so the next one becomes
  // rule 3. That one has a count of 0, which list shows as the open range "1..".
  EXPECT_EQ(Tool("fault " + folder + " other-data --opcode 28").code, 2);
  ASSERT_EQ(Tool("fault " + folder + " other-data --lba 17 --count 0").code, 0);
  ToolRun listed = Tool("fault " + folder + " list");
  EXPECT_NE(listed.output.find("3: other-data on any command at LBA 17 occurrences 1.."), std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("1: sense 05/24/00 on 46h occurrences 2..5"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("2: long-op format 60000 ms ending fail"), std::string::npos) << listed.output;
  ASSERT_EQ(Tool("fault " + folder + " quirk refuse-mode-sense-10 on").code, 0);
  auto quirky = Open(folder);
  // With the quirk on, the drive answers this command with 05/20/00, invalid operation code. None
  // of the three stored rules matches the command, so the answer comes from the quirk alone.
  EXPECT_EQ(Send(*quirky, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255).Code(), 0x052000u);
  ASSERT_EQ(Tool("fault " + folder + " clear").code, 0);
  EXPECT_EQ(Tool("fault " + folder + " list").output, "");
}

// A CD takes the ATIP code it is given, which the drive reads back and show names;
// show lists the speeds of the disc in the tray.
TEST(VirtualRecorderTool, ChosenAtipAndTheMediumsSpeeds) {
  std::string folder = (fenwix::test::ScratchDir() / "atip").string();
  ASSERT_EQ(Tool("create " + folder + " --model cdrw").code, 0);
  ASSERT_EQ(Tool("insert " + folder + " cd-r --atip 97:24:01").code, 0);
  auto device = Open(folder);
  ClearAttention(*device);
  // Format 4 of this command returns the ATIP. The lead-in start is in bytes 8 to 10 as plain
  // binary minutes, seconds and frames.
  Reply atip = Send(*device, {0x43, 0, 4, 0, 0, 0, 0, 0, 28, 0}, {}, 28);
  EXPECT_EQ(std::vector<uint8_t>(atip.data.begin() + 8, atip.data.begin() + 11), (std::vector<uint8_t>{97, 24, 1}));
  EXPECT_EQ(atip.data[5] & 0x40, 0);  // no unrestricted use unless asked
  ToolRun shown = Tool("show " + folder);
  EXPECT_NE(shown.output.find("ATIP lead-in: 97:24:01\n"), std::string::npos) << shown.output;
  // The name, the short name in brackets and the dye come from the table the tool looks up by the
  // lead-in time; the drive itself returns only the time.
  EXPECT_NE(shown.output.find("ATIP manufacturer: Taiyo Yuden Company Limited (Tayo Yunden-1), 1-Cyanine"),
            std::string::npos)
      << shown.output;
  // Single CD speed is 75 sectors of 2352 bytes a second, or 176.4 kB/s. 52 times that is 9172.8,
  // shown as 9173, and 48 times is 8467.2, shown as 8467.
  EXPECT_NE(shown.output.find("Write speeds: 52x (9173 kB/s) 48x (8467 kB/s)"), std::string::npos) << shown.output;

  ASSERT_EQ(Tool("insert " + folder + " cd-rw-us --uru").code, 0);
  shown = Tool("show " + folder);
  EXPECT_NE(shown.output.find("Write speeds: 24x (4234 kB/s) 16x (2822 kB/s)\n"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("4-Phase change"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("unrestricted use"), std::string::npos) << shown.output;
  // One time lacks its frames, one has 60 seconds where 59 is the most, and one has no digits. All
  // are refused when the disc is made and not by the option parser, hence 1.
  for (const char* bad : {"97:24", "97:60:00", "xx:yy:zz"})
    EXPECT_EQ(Tool("insert " + folder + " cd-r --atip " + bad).code, 1) << bad;
  EXPECT_EQ(Tool("insert " + folder + " dvd-r --atip 97:24:01").code, 1);  // no ATIP on a DVD
  // An option that insert doesn't know is a usage error, so this gives 2.
  EXPECT_EQ(Tool("insert " + folder + " cd-r --frob").code, 2);
}

// A CD's length from its ATIP lead-out, as insert sets it; show's disc status and next
// writable address are the drive's: DVD-RAM's "others", and the invisible track's NWA
// behind a reservation still open.
TEST(VirtualRecorderTool, LeadOutAndWhatShowReports) {
  std::string folder = (fenwix::test::ScratchDir() / "show").string();
  ASSERT_EQ(Tool("create " + folder + " --model dvdrw").code, 0);
  ASSERT_EQ(Tool("insert " + folder + " cd-r --leadout 74:12:00").code, 0);
  auto device = Open(folder);
  ClearAttention(*device);
  Reply atip = Send(*device, {0x43, 0, 4, 0, 0, 0, 0, 0, 28, 0}, {}, 28);
  // The lead-out start follows the lead-in start in the same answer, in bytes 12 to 14.
  EXPECT_EQ(std::vector<uint8_t>(atip.data.begin() + 12, atip.data.begin() + 15), (std::vector<uint8_t>{74, 12, 0}));
  // 74:12:00 is 74 * 4500 + 12 * 75 = 333900 frames. Address 0 lies at 00:02:00, 150 frames in,
  // which leaves 333750 sectors.
  EXPECT_NE(Tool("show " + folder).output.find("333750 sectors"), std::string::npos);
  // The middle value is well formed but too short: 00:01:00 is 75 frames, which is before the
  // first data sector at frame 150.
  for (const char* bad : {"74:12", "00:01:00", "74:61:00"})
    EXPECT_EQ(Tool("insert " + folder + " cd-r --leadout " + bad).code, 1) << bad;
  EXPECT_EQ(Tool("insert " + folder + " dvd+r --leadout 74:12:00").code, 1);  // no ATIP on a DVD

  ASSERT_EQ(Tool("insert " + folder + " dvd-ram").code, 0);
  EXPECT_NE(Tool("show " + folder).output.find("Disc status: other\n"), std::string::npos);

  ASSERT_EQ(Tool("insert " + folder + " dvd+r").code, 0);
  device = Open(folder);
  ClearAttention(*device);
  // Reserves a track of 64 sectors, of which the next command fills only 16. The reservation stays
  // open with a writable address of its own.
  ASSERT_TRUE(Send(*device, {0x53, 0, 0, 0, 0, 0, 0, 0, 64, 0}).Good());
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
  Reply invisible = Send(*device, {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 48, 0}, {}, 48);
  // The invisible track begins behind the reservation, so its address is at least 64. That is the
  // address show has to give, not 16, where the reserved track would go on.
  ASSERT_GE(Be(invisible.data, 12, 4), 64u);
  ToolRun shown = Tool("show " + folder);
  EXPECT_NE(shown.output.find("Next writable address: " + std::to_string(Be(invisible.data, 12, 4)) + "\n"),
            std::string::npos)
      << shown.output;
}

TEST(VirtualRecorderTool, ExportsRawCdSectors) {
  std::string folder = (fenwix::test::ScratchDir() / "raw").string();
  ASSERT_EQ(Tool("create " + folder + " --model cdrw").code, 0);
  ASSERT_EQ(Tool("insert " + folder + " cd-r").code, 0);
  auto device = Open(folder);
  ClearAttention(*device);
  std::vector<uint8_t> data = Pattern(4, 1);
  // Neither a flush nor a close follows, so the export has to cope with a track that is still
  // open.
  ASSERT_TRUE(Send(*device, Write10(0, 4), data).Good());
  std::string image = (fenwix::test::ScratchDir() / "raw.bin").string();
  ASSERT_EQ(Tool("export " + folder + " " + image + " --raw").code, 0);
  std::string raw = fenwix::test::ReadFile(image);
  ASSERT_EQ(raw.size(), 4u * 2352);
  // The length is given because the pattern begins with a zero byte, which would otherwise end the
  // string at once.
  EXPECT_EQ(raw.substr(0, 12), std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12));
  // The second sector has address 1, and 1 + 150 frames is 00:02:01. The header holds this time
  // and then the mode, right after the 12 sync bytes.
  EXPECT_EQ(raw.substr(2352 + 12, 4), std::string("\x00\x02\x01\x01", 4));  // 00:02:01, mode 1
  // The user data starts at byte 16, after sync and header, and must equal the second 2048 bytes
  // written.
  EXPECT_EQ(raw.substr(2352 + 16, 2048), std::string(data.begin() + 2048, data.begin() + 4096));
}

}  // namespace
}  // namespace fenwix::platform::vrec::test
