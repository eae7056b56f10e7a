#pragma once
// Wire records of the ASPI layer and of the Korvane driver, byte for byte as those
// 32-bit interfaces lay them out (pointers and handles are 32-bit fields there).
// Neither exists on this system; the records keep the transports' code honest and
// are what their sense intake reads.

#include <cstdint>

#pragma pack(push, 1)

// SC_EXEC_SCSI_CMD
struct TSRB_ExecSCSICmd {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;  // 0 pending, 1 done, others errors
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t SRB_Target;
  uint8_t SRB_Lun;
  uint16_t SRB_Rsvd1;
  uint32_t SRB_BufLen;
  uint32_t SRB_BufPointer;
  uint8_t SRB_SenseLen;
  uint8_t SRB_CDBLen;
  uint8_t SRB_HaStat;
  uint8_t SRB_TargStat;
  uint32_t SRB_PostProc;
  uint32_t SRB_Rsvd2;
  uint8_t SRB_Rsvd3[16];
  uint8_t CDBByte[16];
  uint8_t SenseArea[34];
};
static_assert(sizeof(TSRB_ExecSCSICmd) == 98);

// SC_HA_INQUIRY
struct TSRB_HAInquiry {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t HA_Count;
  uint8_t HA_SCSI_ID;
  uint8_t HA_ManagerId[16];
  uint8_t HA_Identifier[16];
  uint16_t HA_AlignMask;
  uint8_t HA_ResidualByteCount;
  uint8_t HA_MaxTargets;
  uint32_t HA_MaxTxSize;
  uint8_t HA_Unique[8];
  uint16_t HA_Rsvd1;
};
static_assert(sizeof(TSRB_HAInquiry) == 60);

// SC_RESET_DEV
struct TSRB_BusDeviceReset {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t SRB_Target;
  uint8_t SRB_Lun;
  uint8_t SRB_Rsvd[54];
};
static_assert(sizeof(TSRB_BusDeviceReset) == 64);

constexpr uint32_t kDriverBufferSize = 65536;

// Driver function 0x802, synchronous mode: the data travels inside the record.
struct TDIOC_CMD_WITH_BUFFER {
  uint8_t Dev_Index;
  uint8_t Status;  // 1 = success
  uint8_t Flags;
  uint8_t CDBLen;
  uint32_t BufLen;
  uint8_t CDB[16];
  uint8_t SenseArea[32];
  uint32_t TimeOutMs;
  uint8_t TimedOut;
  uint8_t Rsrvd[3];
  uint8_t Buffer[kDriverBufferSize];
};
static_assert(sizeof(TDIOC_CMD_WITH_BUFFER) == 65600);

// Driver function 0x80E, direct mode.
struct TQel_DIRECT_CMD {
  uint8_t Index;
  uint8_t ScsiStatus;
  uint8_t SrbStatus;  // 1 = success
  uint8_t CDBLen;
  uint8_t bTimedOut;
  uint8_t bProfile;
  uint8_t bSenseValid;
  uint8_t bBypassQueue;
  uint32_t SrbFlags;
  uint32_t TimeOutMs;
  uint32_t DatabufferLength;
  uint32_t DataBuffer;
  uint8_t CDB[16];
  uint8_t SenseBuffer[24];
  int64_t InTick;
  int64_t OutTick;
  uint32_t NT_Status;
  uint32_t LockTag;
};
static_assert(sizeof(TQel_DIRECT_CMD) == 88);

// Driver function 0x80B.
struct TDIOC_EVENT_NOTIF {
  uint32_t hEvent;
  uint8_t bInstall;
  uint8_t InDriver;
  uint8_t Reserved[2];
};
static_assert(sizeof(TDIOC_EVENT_NOTIF) == 8);

#pragma pack(pop)

// Driver device-control codes: device type 0x22, buffered, any access.
constexpr uint32_t KorvaneControlCode(uint32_t function) { return 0x220000 + function * 4; }

// ASPI request codes and status.
constexpr uint8_t SC_HA_INQUIRY = 0;
constexpr uint8_t SC_EXEC_SCSI_CMD = 2;
constexpr uint8_t SC_RESET_DEV = 4;
constexpr uint8_t SS_PENDING = 0;
constexpr uint8_t SS_COMP = 1;
constexpr uint8_t SS_ERR = 4;
