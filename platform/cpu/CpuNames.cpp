// Names of processors without a brand string, by vendor, family and model.
#include "platform/cpu/CpuInformation.h"

namespace {

QString IntelFamily6(const TCpuInformation& i) {
  const uint32_t l2 = i.l2.size_kib;
  const bool xeon_l2 = l2 == 1024 || l2 == 2048;
  switch (i.model) {
    case 1: return QStringLiteral("Pentium Pro");
    case 3: return QStringLiteral("Pentium II");
    case 5:
      if (l2 == 0) return QStringLiteral("Celeron");
      return xeon_l2 ? QStringLiteral("Pentium II Xeon") : QStringLiteral("Pentium II");
    case 6: return l2 == 0 || l2 == 128 ? QStringLiteral("Celeron") : QStringLiteral("Pentium II");
    case 7: return xeon_l2 ? QStringLiteral("Pentium III Xeon") : QStringLiteral("Pentium III");
    case 8:
      switch (i.brand_index) {
        case 1: return QStringLiteral("Celeron");
        case 2:
        case 4: return QStringLiteral("Pentium III");
        case 3: return QStringLiteral("Pentium III Xeon");
        default: break;
      }
      break;
    case 10: return QStringLiteral("Pentium III Xeon");
    case 11: return QStringLiteral("Pentium III");
    default: break;
  }
  return QStringLiteral("P6 (Model %1)").arg(i.model);
}

QString Intel(const TCpuInformation& i) {
  switch (i.family) {
    case 4:
      switch (i.model) {
        case 1: return QStringLiteral("Intel 486DX Processor");
        case 2: return QStringLiteral("Intel 486SX Processor");
        case 3: return QStringLiteral("Intel DX2 Processor");
        case 5: return QStringLiteral("Intel SX2 Processor");
        case 7: return QStringLiteral("Write-Back Enhanced Intel DX2 Processor");
        case 8: return QStringLiteral("Intel DX4 Processor");
        default: return QStringLiteral("Intel 486 Processor");
      }
    case 5: return QStringLiteral("Pentium");
    case 6: return IntelFamily6(i);
    case 15:
      switch (i.brand_index) {
        case 1: return QStringLiteral("Celeron");
        case 14: return QStringLiteral("Xeon");
        default: return QStringLiteral("Pentium 4");
      }
    default: return QStringLiteral("P%1").arg(i.family);
  }
}

QString Amd(const TCpuInformation& i) {
  switch (i.family) {
    case 4: return QStringLiteral("Am486(R) or Am5x86");
    case 5:
      switch (i.model) {
        case 0:
        case 1:
        case 2:
        case 3: return QStringLiteral("AMD-K5 (Model %1)").arg(i.model);
        case 6: return QStringLiteral("AMD-K6\u00AE (Model 6)");
        case 7: return QStringLiteral("AMD-K6\u00AE (Model 7)");
        case 8: return QStringLiteral("AMD-K6\u00AE-2 (Model 8)");
        case 9: return QStringLiteral("AMD-K6\u00AE-III (Model 9)");
        default: return QStringLiteral("AMD (Model %1)").arg(i.model);
      }
    case 6:
      switch (i.model) {
        case 1:
        case 2:
        case 4:
        case 6:
        case 8:
        case 10: return QStringLiteral("AMD Athlon (Model %1)").arg(i.model);
        case 3:
        case 7: return QStringLiteral("AMD Duron (Model %1)").arg(i.model);
        default: return QStringLiteral("AMD (Model %1)").arg(i.model);
      }
    default: return QStringLiteral("Unknown AMD Chip");
  }
}

QString Cyrix(const TCpuInformation& i) {
  if (i.family == 4) return QStringLiteral("Cyrix MediaGX");
  if (i.family == 5 && i.model == 2) return QStringLiteral("Cyrix 6x86");
  if (i.family == 5 && i.model == 4) return QStringLiteral("Cyrix GXm");
  if (i.family == 6) return QStringLiteral("6x86MX");
  return QStringLiteral("%1x86").arg(i.family);
}

}  // namespace

QString CpuNameFromModel(const TCpuInformation& info) {
  switch (info.vendor) {
    case CPU_VENDOR_INTEL: return Intel(info);
    case CPU_VENDOR_AMD: return Amd(info);
    case CPU_VENDOR_CYRIX: return Cyrix(info);
    case CPU_VENDOR_TRANSMETA: return QStringLiteral("Crusoe");
    case CPU_VENDOR_VIA: return QStringLiteral("Via (Model %1)").arg(info.model);
    default: return QStringLiteral("Unknown");
  }
}
