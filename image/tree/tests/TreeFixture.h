#pragma once
// Source folders generated on disk, scanned into an image tree, built and streamed
// into an ISO file; and the outside readers the images are checked with.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>

#include "image/tree/ImageTree.h"
#include "tests/support/RunTool.h"

namespace treetest {

namespace fs = std::filesystem;

using fenwix::test::RunTool;
using fenwix::test::ToolOptions;
using fenwix::test::ToolResult;

// Adds the files and folders below folder to dir, as a scan would.
void ScanInto(TDirEntry& dir, const fs::path& folder);
// Builds the tree (cache file beside the image) and writes the session into image,
// all-zero megabytes as holes. Answers the bytes delivered by the stream.
std::int64_t BuildImage(TImageTree& tree, const fs::path& image);
// Streams a built session whose cache is cache into image.
std::int64_t StreamImage(TImageTree& tree, const fs::path& cache, const fs::path& image);
// Every regular file below a equals the one at the same place below b, and b holds
// no other files.
void ExpectSameFiles(const fs::path& a, const fs::path& b);
void WriteBytes(const fs::path& p, std::size_t n, unsigned seed);

}  // namespace treetest
