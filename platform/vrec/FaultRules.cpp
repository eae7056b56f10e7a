#include "platform/vrec/FaultRules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

#include "platform/base/QelError.h"
#include "platform/vrec/StateFiles.h"

namespace fenwix::platform::vrec {

namespace {

const char* const kActionNames[] = {"sense",       "transport", "timeout", "remove-medium",
                                    "slow-buffer", "long-op",   "reply",   "other-data"};

std::string SenseText(const Sense& s) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X/%02X/%02X", s.key, s.asc, s.ascq);
  return text;
}

QJsonArray Patches(const std::vector<std::pair<int, int>>& patches) {
  QJsonArray out;
  for (const auto& [at, value] : patches) out.append(QJsonArray{at, value});
  return out;
}

}  // namespace

Sense ParseSense(const std::string& text) {
  unsigned key = 0, asc = 0, ascq = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%x/%x/%x%c", &key, &asc, &ascq, &tail) != 3 || key > 0xF || asc > 0xFF || ascq > 0xFF)
    throw EQelBadInput("sense must be KK/AA/QQ in hex, not \"" + text + "\"");
  return Sense{uint8_t(key), uint8_t(asc), uint8_t(ascq)};
}

FaultAction ParseFaultAction(const std::string& text) {
  for (size_t i = 0; i < std::size(kActionNames); ++i)
    if (text == kActionNames[i]) return FaultAction(i);
  throw EQelBadInput("unknown fault action \"" + text + "\"");
}

std::string FaultRule::Describe() const {
  std::string out = kActionNames[int(action)];
  char part[96];
  if (action == FaultAction::Sense) out += " " + SenseText(sense);
  if (action == FaultAction::Transport) out += " errno " + std::to_string(error);
  if (action == FaultAction::SlowBuffer) out += " " + std::to_string(rateKBs) + " kB/s";
  if (action == FaultAction::Reply) {
    if (replyBytes >= 0) out += " of " + std::to_string(replyBytes) + " bytes";
    for (const auto& [at, value] : patches) out += " [" + std::to_string(at) + "]=" + std::to_string(value);
  }
  if (action == FaultAction::LongOperation)
    return out + " " + operation + " " + std::to_string(durationMs) + " ms" + (sense.sksv ? "" : " without progress") +
           " ending " + ending;
  if (opcode >= 0) {
    std::snprintf(part, sizeof part, " on %02Xh", opcode);
    out += part;
  } else {
    out += " on any command";
  }
  if (cdbByte >= 0) {
    std::snprintf(part, sizeof part, " with byte %d = %02Xh", cdbByte, cdbValue);
    out += part;
  }
  if (lba >= 0) out += " at LBA " + std::to_string(lba);
  if (forMs >= 0)
    out += " for " + std::to_string(forMs) + " ms";
  else
    out += " occurrences " + std::to_string(from) + ".." + (to == 0 ? std::string("") : std::to_string(to));
  return out;
}

std::optional<std::pair<int64_t, int64_t>> BlockRangeOf(std::span<const uint8_t> cdb) {
  if (cdb.empty()) return std::nullopt;
  int64_t lba = int32_t(GetBe(cdb, 2, 4));
  switch (cdb[0]) {
    case 0x28:
    case 0x2A:
    case 0x2E: {
      int64_t n = GetBe(cdb, 7, 2);
      return std::pair{lba, lba + std::max<int64_t>(n, 1) - 1};
    }
    case 0xA8:
    case 0xAA:
    case 0xBE: {
      int64_t n = cdb[0] == 0xBE ? GetBe(cdb, 6, 3) : GetBe(cdb, 6, 4);
      return std::pair{lba, lba + std::max<int64_t>(n, 1) - 1};
    }
    case 0x08: {
      int64_t start = GetBe(cdb, 1, 3) & 0x1FFFFF;
      int64_t n = cdb.size() > 4 && cdb[4] ? cdb[4] : 256;
      return std::pair{start, start + n - 1};
    }
    default: return std::nullopt;
  }
}

void ShapeReply(const FaultRule& rule, std::span<const uint8_t> cdb, std::vector<uint8_t>& reply) {
  if (rule.action == FaultAction::Reply) {
    if (rule.replyBytes >= 0) reply.resize(size_t(rule.replyBytes), 0);
    for (const auto& [at, value] : rule.patches)
      if (at >= 0) PutBe(reply, size_t(at), 1, uint8_t(value));
    return;
  }
  if (rule.action != FaultAction::OtherData) return;
  size_t from = 0, to = reply.size();
  if (auto range = BlockRangeOf(cdb); range && rule.lba >= 0) {
    const size_t blocks = size_t(range->second - range->first + 1);
    const size_t block = reply.size() / blocks;
    from = size_t(rule.lba - range->first) * block;
    to = std::min(reply.size(), from + block);
  }
  for (size_t i = from; i < to; ++i) reply[i] = uint8_t(~reply[i]);
}

void SaveFaultRules(const std::vector<FaultRule>& rules, const std::string& file) {
  QJsonArray list;
  for (const FaultRule& r : rules)
    list.append(QJsonObject{{"opcode", r.opcode},
                            {"cdbByte", r.cdbByte},
                            {"cdbValue", r.cdbValue},
                            {"lba", qint64(r.lba)},
                            {"from", r.from},
                            {"to", r.to},
                            {"forMs", qint64(r.forMs)},
                            {"action", kActionNames[int(r.action)]},
                            {"sense", QString::fromStdString(SenseText(r.sense))},
                            {"sksv", r.sense.sksv},
                            {"progress", r.sense.progress},
                            {"error", r.error},
                            {"rateKBs", r.rateKBs},
                            {"operation", QString::fromStdString(r.operation)},
                            {"durationMs", qint64(r.durationMs)},
                            {"ending", QString::fromStdString(r.ending)},
                            {"replyBytes", r.replyBytes},
                            {"patches", Patches(r.patches)}});
  WriteFileAtomically(file, QJsonDocument(list).toJson().toStdString());
}

std::vector<FaultRule> LoadFaultRules(const std::string& file) {
  std::vector<FaultRule> rules;
  QFile in(QString::fromStdString(file));
  if (!in.exists()) return rules;
  if (!in.open(QIODevice::ReadOnly)) throw EQelIoError("cannot read " + file);
  QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
  if (!doc.isArray()) throw EQelBadInput(file + ": not a fault list");
  for (const QJsonValue v : doc.array()) {
    QJsonObject o = v.toObject();
    FaultRule r;
    r.opcode = o["opcode"].toInt(-1);
    r.cdbByte = o["cdbByte"].toInt(-1);
    r.cdbValue = o["cdbValue"].toInt();
    r.lba = o["lba"].toInteger(-1);
    r.from = o["from"].toInt(1);
    r.to = o["to"].toInt(1);
    r.forMs = o["forMs"].toInteger(-1);
    r.action = ParseFaultAction(o["action"].toString("sense").toStdString());
    r.sense = ParseSense(o["sense"].toString("00/00/00").toStdString());
    r.sense.sksv = o["sksv"].toBool();
    r.sense.progress = uint16_t(o["progress"].toInt());
    r.error = o["error"].toInt(5);
    r.rateKBs = o["rateKBs"].toInt();
    r.operation = o["operation"].toString().toStdString();
    r.durationMs = o["durationMs"].toInteger();
    r.ending = o["ending"].toString("ok").toStdString();
    r.replyBytes = o["replyBytes"].toInt(-1);
    for (const QJsonValue p : o["patches"].toArray())
      r.patches.emplace_back(p.toArray().at(0).toInt(), p.toArray().at(1).toInt());
    rules.push_back(r);
  }
  return rules;
}

}  // namespace fenwix::platform::vrec
