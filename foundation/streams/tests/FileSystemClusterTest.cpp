#include <gtest/gtest.h>

#include <map>

#include "foundation/streams/FileClusterStream.h"
#include "foundation/streams/tests/MemoryStream.h"

namespace {

// Files that live in an image: a folder of entries served from memory.
struct MemoryEntry : IFileEntry {
  QString name;
  std::string bytes;
  MemoryEntry(QString n, std::string b) : name(std::move(n)), bytes(std::move(b)) {}
  QString GetName() override { return name; }
  int64_t GetSize() override { return static_cast<int64_t>(bytes.size()); }
  std::unique_ptr<TStream> OpenStream() override { return std::make_unique<TTestMemoryStream>(bytes); }
};

struct MemoryFolder : IFileFolder {
  std::map<QString, std::shared_ptr<MemoryEntry>> entries;
  std::shared_ptr<IFileEntry> FindEntry(const QString& name) override {
    auto it = entries.find(name.toUpper());
    return it == entries.end() ? nullptr : it->second;
  }
};

struct MemoryFileSystem : IFileSystem {
  std::shared_ptr<MemoryFolder> videoTs = std::make_shared<MemoryFolder>();
  QString GetRootPath() override { return QStringLiteral("/"); }
  std::shared_ptr<IFileFolder> FindFolder(const QString& path) override {
    return path == QStringLiteral("/VIDEO_TS") ? videoTs : nullptr;
  }
};

TEST(FileSystemCluster, VobPartsOfAnImageReadAsOneStream) {
  MemoryFileSystem image;
  for (int part = 1; part <= 3; ++part) {
    const QString name = QString::asprintf("VTS_02_%d.VOB", part);
    image.videoTs->entries[name] = std::make_shared<MemoryEntry>(name, Pattern(std::size_t{1000} * part, part));
  }
  auto cluster = TFileCluster::CreateVobCluster(image, 2, false);
  ASSERT_EQ(cluster->Count(), 3);
  EXPECT_EQ(cluster->Path(), QStringLiteral("/VIDEO_TS/"));
  EXPECT_EQ(cluster->Size(), 6000);
  EXPECT_TRUE(cluster->Exists());

  auto stream = TFileCluster::GetReadStream(std::move(cluster));
  ASSERT_TRUE(stream);
  std::string all(6000, '\0');
  stream->ReadBuffer(all.data(), 6000);
  EXPECT_EQ(all, Pattern(1000, 1) + Pattern(2000, 2) + Pattern(3000, 3));

  EXPECT_EQ(TFileCluster::CreateVobCluster(image, 5, false)->Count(), 0);
  EXPECT_EQ(TFileCluster::CreateVobCluster(image, QStringLiteral("/VIDEO_TS/VTS_02_2.VOB"))->Count(), 2);
}

}  // namespace
