#include "foundation/log/ExceptionRecord.h"

#include <ucontext.h>

namespace {

struct CodeName {
  uint32_t code;
  const char* name;
};

constexpr CodeName kCodeNames[] = {
    {0x80000001, "GUARD PAGE VIOLATION"},
    {0x80000002, "DATATYPE MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE STEP"},
    {0xC0000005, "ACCESS VIOLATION"},
    {0xC0000006, "IN PAGE ERROR"},
    {0xC0000008, "INVALID HANDLE"},
    {0xC000001D, "ILLEGAL INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE EXCEPTION"},
    {0xC0000026, "INVALID DISPOSITION"},
    {0xC000008C, "ARRAY BOUNDS EXCEEDED"},
    {0xC000008D, "DENORMAL OPERAND"},
    {0xC000008E, "FLOATING POINT DIVIDE BY ZERO"},
    {0xC000008F, "FLOATING POINT INEXACT RESULT"},
    {0xC0000090, "FLOATING POINT INVALID OPERATION"},
    {0xC0000091, "FLOATING POINT OVERFLOW"},
    {0xC0000092, "FLOATING POINT STACK CHECK"},
    {0xC0000093, "FLOATING POINT UNDERFLOW"},
    {0xC0000094, "INTEGER DIVIDE BY ZERO"},
    {0xC0000095, "INTEGER OVERFLOW"},
    {0xC0000096, "PRIVILEGED INSTRUCTION"},
    {0xC00000FD, "STACK OVERFLOW"},
};

uint32_t CodeOfSignal(const siginfo_t& info) {
  switch (info.si_signo) {
    case SIGSEGV: return 0xC0000005;
    case SIGBUS: return info.si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL: return info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP: return info.si_code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
      }
    default: return 0;
  }
}

}  // namespace

const char* ExceptionCodeName(uint32_t code) {
  for (const CodeName& entry : kCodeNames) {
    if (entry.code == code) return entry.name;
  }
  return "?";
}

void ExceptionRecordFromSignal(const siginfo_t& info, const void* ucontext, TExceptionRecord& record) {
  record.ExceptionCode = CodeOfSignal(info);
  record.ExceptionFlags = 0;
  record.ExceptionAddress = reinterpret_cast<uintptr_t>(info.si_addr);
  record.NumberParameters = 0;
  uint64_t writeFlag = 0;
#if defined(__x86_64__)
  if (ucontext) {
    const auto* context = static_cast<const ucontext_t*>(ucontext);
    record.ExceptionAddress = static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
    // Bit 1 of the page-fault error code: the access was a write.
    writeFlag = (static_cast<uint64_t>(context->uc_mcontext.gregs[REG_ERR]) >> 1) & 1;
  }
#else
  (void)ucontext;
#endif
  if (info.si_signo == SIGSEGV || info.si_signo == SIGBUS) {
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = writeFlag;
    record.ExceptionInformation[1] = reinterpret_cast<uintptr_t>(info.si_addr);
  }
}
