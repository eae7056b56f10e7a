#include "FakeMmcDrive.h"

#include <algorithm>
#include <cstring>

#include "platform/clock/Clock.h"

namespace fenwix::test {

FakeMmcDrive::FakeMmcDrive() {
  FOnline = true;
  FDosDevice = 'E';
}

bool FakeMmcDrive::FastSendCommand(uint8_t* cdb, int, bool dirOut, void* data, uint32_t dataLen, uint8_t* senseBuf) {
  const int length = std::max(CdbLengthForOpcode(cdb[0]), 6);
  MmcCommand cmd{{cdb, cdb + length}, {}, dataLen, fenwix::platform::Clock().NowMs()};
  if (dirOut && data != nullptr) cmd.dataOut.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + dataLen);
  sent.push_back(cmd);
  FLastTransferLength = 0;
  ClearSenseCodes();
  auto it = std::find_if(answers.begin(), answers.end(), [&](const MmcAnswer& a) {
    return a.opcode == cdb[0] && (a.cdbByte < 0 || cdb[a.cdbByte] == a.cdbValue);
  });
  if (it == answers.end()) return true;
  const MmcAnswer answer = *it;
  if (it->times > 0 && --it->times == 0) answers.erase(it);
  if (answer.sense != 0) {
    uint8_t sense[kSenseBufferSize] = {0x70};
    sense[2] = uint8_t(answer.sense >> 16);
    sense[7] = 10;
    sense[12] = uint8_t(answer.sense >> 8);
    sense[13] = uint8_t(answer.sense);
    TakeSense(sense);
    if (senseBuf != nullptr) std::memcpy(senseBuf, sense, sizeof sense);
    return false;
  }
  if (!dirOut && data != nullptr) {
    FLastTransferLength = std::min<uint32_t>(dataLen, uint32_t(answer.data.size()));
    std::memcpy(data, answer.data.data(), FLastTransferLength);
  }
  return true;
}

void FakeMmcDrive::Answer(uint8_t opcode, std::vector<uint8_t> data, int times) {
  MmcAnswer a;
  a.opcode = opcode;
  a.data = std::move(data);
  a.times = times;
  answers.push_back(std::move(a));
}

void FakeMmcDrive::Fail(uint8_t opcode, uint32_t sense, int times) {
  MmcAnswer a;
  a.opcode = opcode;
  a.sense = sense;
  a.times = times;
  answers.push_back(std::move(a));
}

void FakeMmcDrive::ModePage(std::vector<uint8_t> page, int times) {
  std::vector<uint8_t> reply = {uint8_t(page.size() + 3), 0, 0, 0};
  reply.insert(reply.end(), page.begin(), page.end());
  Answer(0x1A, std::move(reply), times);
}

std::vector<MmcCommand> FakeMmcDrive::With(uint8_t opcode) const {
  std::vector<MmcCommand> out;
  for (const MmcCommand& c : sent)
    if (c.cdb[0] == opcode) out.push_back(c);
  return out;
}

std::vector<uint8_t> ConfigurationReply(uint16_t profile, const std::vector<FeatureEntry>& features) {
  std::vector<uint8_t> out(8, 0);
  out[6] = uint8_t(profile >> 8);
  out[7] = uint8_t(profile);
  for (const FeatureEntry& f : features) {
    out.push_back(uint8_t(f.code >> 8));
    out.push_back(uint8_t(f.code));
    out.push_back(f.flags);
    out.push_back(uint8_t(f.data.size()));
    out.insert(out.end(), f.data.begin(), f.data.end());
  }
  const uint32_t length = uint32_t(out.size() - 4);
  WriteBigEndianLongWord(out.data(), length);
  return out;
}

std::vector<uint8_t> Page2A(uint16_t maxWrite, const std::vector<uint16_t>& speeds, uint16_t count) {
  std::vector<uint8_t> p(32 + 4 * speeds.size(), 0);
  p[0] = 0x2A;
  p[1] = uint8_t(p.size() - 2);
  WriteBigEndianWord(&p[18], maxWrite);
  WriteBigEndianWord(&p[30], count == 0xFFFF ? uint16_t(speeds.size()) : count);
  for (size_t i = 0; i < speeds.size(); ++i) WriteBigEndianWord(&p[34 + 4 * i], speeds[i]);
  return p;
}

}  // namespace fenwix::test
