#include "apps/engine/core/EngineWriter.h"

#include "drive/write/WriteEngine.h"
#include "foundation/log/Log.h"

TEngineWriter::TEngineWriter(TAbstractDevice& device)
    : FDevice(device), FEngine(std::make_unique<TWriteEngine>(&device)) {
  FEngine->OnLog = ForwardToLog();
}

TEngineWriter::~TEngineWriter() = default;

TDiscDetails TEngineWriter::ReadDisc(int sectorSize) const { return ReadDiscDetails(*FEngine, sectorSize); }

bool TEngineWriter::Erase(bool quick) { return FEngine->Format(quick); }

bool TEngineWriter::Prepare() { return FEngine->Format(); }

void TEngineWriter::SetHdBurn(bool v) { FEngine->HdBurn = v; }
