#pragma once
// Project kinds: one byte in the project and its file. The Manager's command line and
// Starter name kinds 0 to 7 by words.

#include <QString>
#include <cstdint>
#include <optional>

constexpr uint8_t PROJECT_KIND_DATA = 0;
constexpr uint8_t PROJECT_KIND_AUDIOCD = 1;
constexpr uint8_t PROJECT_KIND_VIDEODVD = 2;
constexpr uint8_t PROJECT_KIND_VIDEOBLURAY = 3;
constexpr uint8_t PROJECT_KIND_AUDIOMP3 = 4;
constexpr uint8_t PROJECT_KIND_CREATEISO = 5;
constexpr uint8_t PROJECT_KIND_BURNISO = 6;
constexpr uint8_t PROJECT_KIND_MULTISESSION = 7;
// Where the Manager switches kinds: ask the user.
constexpr uint8_t PROJECT_KIND_ASK = 99;

// "DATA" … "MULTISESSION" (compared in upper case) give 0 to 7; nothing for another word.
std::optional<uint8_t> ProjectKindFromWord(const QString& word);
