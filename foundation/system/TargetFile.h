#pragma once
// Whether a file the suite is asked to write (an ISO image) may be written at a path:
// it names nothing yet or a regular file. A device, FIFO, socket or folder is never
// replaced by a file, and a link is followed only where the kernel's
// protected_symlinks rule would follow it, whatever that setting is: not when it lies
// in a sticky folder others can write and belongs neither to us nor to the folder's
// owner, so another user cannot aim our write (as root) at a file of theirs.

#include <QString>

// Empty when path may be written; else why not, as a phrase that follows the path:
// "is a FIFO, not a regular file", "is a link of another user in a shared folder".
QString TargetFileRefusal(const QString& path);
