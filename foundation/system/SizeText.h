#pragma once
// Sizes shown to the user: one function with the size words "b.", "Kb.", "Mb.",
// "Gb." and "Tb.", so every window prints a size the same way.

#include <QString>
#include <cstdint>

// "5    b.", "1.00 Kb.", "1023 Kb.", ... ; negative sizes print as a signed number of bytes.
QString FormatByteSize(int64_t bytes);

// The size in megabytes: "0.5 Mb." below one megabyte, whole megabytes above.
QString FormatMegabytes(int64_t bytes);
