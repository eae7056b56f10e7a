#pragma once
// The file stream with which the suite opens files. A failed open raises nothing and
// shows in Opened; callers test it.

#include <QString>
#include <memory>

#include "foundation/streams/HandleStream.h"
#include "foundation/streams/StreamInterfaces.h"

enum class TFileAccess { Read, ReadWrite };
enum class TFileDisposition {
  OpenExisting,  // fails when the file is missing
  OpenAlways,    // opens or creates; an existing file keeps its bytes
};

class TQelFileStream : public THandleStream, public IFileName {
 public:
  TQelFileStream(const QString& filename, bool DoForceDirectories, TFileAccess access, TFileDisposition disposition);

  // Existing file only, read access.
  static std::unique_ptr<TQelFileStream> Create_to_read(const QString& filename);
  // Creates missing folders; read and write; opens or creates, never truncates.
  static std::unique_ptr<TQelFileStream> Create_to_write(const QString& filename);

  bool Opened() const { return Handle() >= 0; }
  const QString& Path() const { return FPath; }
  const QString& FileName() const { return FFileName; }

  QString GetPath() override;
  QString GetFileName() override { return FFileName; }

 private:
  QString FPath;
  QString FFileName;
};
