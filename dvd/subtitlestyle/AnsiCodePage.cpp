/*
 * Holds the process-wide subtitle code page in an atomic, so threads can share it.
 */
#include "dvd/subtitlestyle/AnsiCodePage.h"

#include <atomic>

namespace {
std::atomic<uint32_t> g_code_page{1252};
}

uint32_t SubtitleAnsiCodePage() { return g_code_page; }

void SetSubtitleAnsiCodePage(uint32_t CodePage) { g_code_page = CodePage; }
