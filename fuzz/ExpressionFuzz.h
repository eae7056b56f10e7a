#pragma once
// The fuzz input of the expression evaluator: the bytes are an option text (UTF-8).

#include <cstddef>
#include <cstdint>

// Parses the text and evaluates it; also reads it as a prefixed number. Never fails,
// never raises.
int FuzzExpressionEvaluator(const std::uint8_t* data, std::size_t size);
