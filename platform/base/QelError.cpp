#include "platform/base/QelError.h"

// Out of line so that each class has one vtable and one type record for every module
// that throws or catches it.
EQelError::~EQelError() = default;
EQelBadInput::~EQelBadInput() = default;
EQelIoError::~EQelIoError() = default;
