#pragma once
// Operating-system exception records as the log reports them. On Linux a fault
// arrives as a signal; its siginfo is turned into the record shape the log's lines
// were designed for, with the Windows exception codes, so one name table serves both.

#include <csignal>
#include <cstdint>
#include <memory>

// The record flag of an exception that cannot be continued.
constexpr uint32_t EXCEPTION_NONCONTINUABLE = 1;
constexpr int EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct TExceptionRecord {
  uint32_t ExceptionCode = 0;
  uint32_t ExceptionFlags = 0;
  // The record this one was raised from; null when none.
  std::shared_ptr<const TExceptionRecord> ExceptionRecord;
  uint64_t ExceptionAddress = 0;
  uint32_t NumberParameters = 0;
  uint64_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS] = {};
};

// "ACCESS VIOLATION", "INTEGER DIVIDE BY ZERO", ...; "?" for a code the table lacks.
const char* ExceptionCodeName(uint32_t code);

// The record of a fault signal: the code that Windows gives the same fault
// (SIGSEGV: access violation, SIGFPE: by its si_code, SIGILL: illegal instruction,
// ...), the faulting instruction's address when the context holds it (else the
// fault address) and, for memory faults, the write flag and the address touched.
// Safe to call in a signal handler.
void ExceptionRecordFromSignal(const siginfo_t& info, const void* ucontext, TExceptionRecord& record);
