// Task files: saving drops the run count and keeps a file's encoding, the run writes
// only its count, and the id has its fixed form.
#include <gtest/gtest.h>

#include <QStringDecoder>

#include "apps/scheduler/core/TaskFile.h"
#include "apps/scheduler/core/TaskId.h"
#include "apps/scheduler/core/tests/SchedulerTestSupport.h"

using namespace scheduler_test;

namespace {

// The umlaut makes a wrong encoding visible, and the spaces in path and label show that values are
// kept whole.
TTaskFile Sample() {
  TTaskFile t;
  t.TaskId = QStringLiteral("0B7B4E7D0E1A2F3");
  t.Items = {QStringLiteral("/home/ann/Fotos Ürlaub"), QStringLiteral("/home/ann/a.txt")};
  t.Writer = QStringLiteral("E");
  t.Speed = QStringLiteral("16x");
  t.DiscLabel = QStringLiteral("BACKUP 1");
  t.Multisession = true;
  return t;
}

}  // namespace

// The file starts with another id and a run count of 7. Comparing the full text shows that both
// are gone and that lines end in CRLF.
TEST(TaskFile, SaveWritesTheKeysInOrderAndDropsStats) {
  const auto file = WriteTask(fenwix::test::MakeTempDir("t") / "a.bst", "[Data]\nTaskId=old\n[Stats]\nNb=7\n");
  QString error;
  ASSERT_TRUE(TTaskFileWriter::Save(Q(file), Sample(), error)) << error.toStdString();
  EXPECT_EQ(fenwix::test::ReadFile(file),
            "[Data]\r\nTaskId=0B7B4E7D0E1A2F3\r\nN=2\r\nItem0=/home/ann/Fotos Ürlaub\r\nItem1=/home/ann/a.txt\r\n\r\n"
            "[Destination]\r\nWriter=E\r\nSpeed=16x\r\nDiscLabel=BACKUP 1\r\nMultisession=1\r\n\r\n");
  // The file has no [Stats] section at this point, so the count has to be added without disturbing
  // the other keys.
  ASSERT_TRUE(TTaskFileWriter::WriteRunCount(Q(file), 1, error));
  const auto back = TTaskFileReader::Read(Q(file), error);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Items, Sample().Items);
  EXPECT_EQ(back->Nb, 1);
  EXPECT_EQ(back->DiscLabel, "BACKUP 1");
  ASSERT_TRUE(TTaskFileWriter::Save(Q(file), Sample(), error));
  // With the section gone, the reader takes the count as 0.
  EXPECT_EQ(TTaskFileReader::Read(Q(file), error)->Nb, 0) << "a save starts the count again";
}

TEST(TaskFile, AFileWithAByteOrderMarkKeepsItsEncoding) {
  const QString text = QStringLiteral("[Data]\r\nTaskId=0B7B4E7D0E1A2F3\r\nN=1\r\nItem0=/home/ann/Ürlaub\r\n");
  // FF FE is the UTF-16 little-endian byte order mark. It is added by hand, as the encoder writes
  // none unless told to.
  const std::string utf16 = "\xFF\xFE" + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text)).toStdString();
  const auto file = WriteTask(fenwix::test::MakeTempDir("t") / "a.bst", utf16);
  QString error;
  ASSERT_TRUE(TTaskFileWriter::WriteRunCount(Q(file), 3, error));
  std::string bytes = fenwix::test::ReadFile(file);
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The two bytes of the mark are cut off first, so that just the text is decoded.
  const QString back = QStringDecoder(QStringDecoder::Utf16LE).decode(QByteArray::fromStdString(bytes.substr(2)));
  EXPECT_TRUE(back.contains("Item0=/home/ann/Ürlaub")) << back.toStdString();
  EXPECT_TRUE(back.contains("[Stats]\r\nNb=3")) << back.toStdString();
  // A full save over the existing file must keep the mark too, not just the run count's small
  // change.
  ASSERT_TRUE(TTaskFileWriter::Save(Q(file), Sample(), error));
  EXPECT_EQ(fenwix::test::ReadFile(file).substr(0, 2), "\xFF\xFE");
}

TEST(TaskId, FormAndCollisions) {
  const QDateTime at(QDate(2011, 7, 5), QTime(12, 34, 56));
  // 201107051234567 and 20110705123456254 in hexadecimal.
  EXPECT_EQ(NewTaskId(at, 7), "000B6E7E259C507");
  // The number is appended to the date and time as it is, without padding, and the whole is
  // written in hexadecimal. With 7 that gives 12 digits, with 254 it gives 14, and zeros in front
  // fill both up to 15.
  EXPECT_EQ(NewTaskId(at, 254), "04772946B10F4FE");
  EXPECT_EQ(NewTaskId(at, 0).size(), 15);
  QStringList taken;
  // One second has room for 255 ids. Each is marked as taken before the next is asked for, and
  // after the last an empty string is the answer.
  for (int i = 0; i < 255; ++i) {
    const QString id = NewUnusedTaskId(at, [&](const QString& id) { return taken.contains(id); });
    ASSERT_FALSE(id.isEmpty()) << i;
    ASSERT_FALSE(taken.contains(id));
    taken << id;
  }
  EXPECT_TRUE(NewUnusedTaskId(at, [&](const QString& id) { return taken.contains(id); }).isEmpty())
      << "every id of the second is taken";
}
