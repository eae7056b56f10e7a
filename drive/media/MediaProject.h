#pragma once
// What the drive list needs of the project it lists writers for.

class IMediaProject {
 public:
  virtual ~IMediaProject() = default;
  // The project kind (0 data disc ... 7 multisession disc, 99 ask).
  virtual int ProjectMode() const = 0;
  // The drive letter of the project's writer; 0 when it names none.
  virtual char DefaultWriter() const = 0;
};
