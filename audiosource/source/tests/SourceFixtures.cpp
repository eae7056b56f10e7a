/*
 * Makes test media by running ffmpeg and keeps the results in one temporary folder for the life of
 * the program, so that each file and each decode of it is produced on first request and found on
 * disk afterwards.
 */
#include "audiosource/source/tests/SourceFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"

namespace fenwix::test {

QString SourceFixtureFolder() {
  static const bool ready = ApplyAvRegistrations(true, false);
  EXPECT_TRUE(ready);
  static QTemporaryDir dir;
  return dir.path();
}

QString SourceFixture(const QString& name, const QStringList& ffmpegArgs) {
  QString path = SourceFixtureFolder() + "/" + name;
  if (!QFile::exists(path)) {
    QStringList args{"-v", "error", "-y"};
    args << ffmpegArgs << path;
    const auto r = RunTool("ffmpeg", args);
    EXPECT_EQ(r.code, 0) << name.toStdString() << r.err;
  }
  return path;
}

std::vector<uint8_t> FfmpegDecode(const QString& file, const QStringList& outputArgs) {
  // The hash of the options is part of the name, so decodes of one file with different options get
  // separate raw files.
  const QString out = file + "." + QString::number(qHash(outputArgs.join(' '))) + ".raw";
  if (!QFile::exists(out)) {
    QStringList args{"-v", "error", "-y", "-i", file};
    args << outputArgs << out;
    EXPECT_EQ(RunTool("ffmpeg", args).code, 0);
  }
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return {b.begin(), b.end()};
}

}  // namespace fenwix::test
