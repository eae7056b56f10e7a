#pragma once
// Projects for the write tests.

#include <cstdint>
#include <memory>

class TFenwixProject;
class TFenwixSettings;

// Puts a project of kind in slot; keepOpen leaves the disc writable after the session.
void InstallTestProject(std::unique_ptr<TFenwixProject>& slot, const TFenwixSettings& settings, uint8_t kind,
                        bool keepOpen);
