#pragma once
// Enumerations, small sets and event types of the project model.

#include <QString>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>

class TManagerBaseEntry;

// A set of the values of a small enumeration, bit n for value n.
template <typename E, typename Bits>
class TSmallSet {
 public:
  constexpr TSmallSet() = default;
  constexpr TSmallSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }
  constexpr bool Has(E v) const { return (FBits >> static_cast<unsigned>(v)) & 1u; }
  constexpr void Include(E v) { FBits = static_cast<Bits>(FBits | (Bits{1} << static_cast<unsigned>(v))); }
  constexpr void Exclude(E v) { FBits = static_cast<Bits>(FBits & ~(Bits{1} << static_cast<unsigned>(v))); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr Bits Raw() const { return FBits; }
  constexpr bool operator==(const TSmallSet&) const = default;

 private:
  Bits FBits = 0;
};

enum TBaseEntryState { BS_ReadOnly, Bs_FromISOImage, Bs_FromPreviousSessions };
using TBaseEntryStates = TSmallSet<TBaseEntryState, std::uint8_t>;

enum TMP3ConversionStatus {
  Cs_Converting,
  Cs_Waiting,
  Cs_Converted,
  Cs_AlreadyConverted,
  Cs_FailedToOpen,
  Cs_Canceled,
  Cs_FailedToConvert
};

// Always the newcomer relative to the entry already in the project.
enum TFileCompareResult { FCR_Same, FCR_NameDiffer, FCR_Older, FCR_Newer, FCR_Smaller, FCR_Bigger };

enum TFileDuplicatePolicy {
  FDP_Always,
  FDP_Never,
  FDP_IfNewer,
  FDP_IfBigger,
  FDP_IfOlder,
  FDP_IfSmaller,
  FDP_IfSameFolderName,
  FDP_Files_KeepBoth,
  FDP_Folders_Merge,
  FDP_Folders_KeepBoth,
  FDP_Ask
};
using TFileDuplicatePolicySet = TSmallSet<TFileDuplicatePolicy, std::uint16_t>;

enum TGenericProgressOp {
  Sc_FileScanStart,
  Sc_FileScanProgress,
  Sc_FileScanDone,
  Sc_MP3EntryConversionStart,
  Sc_MP3EntryConversionProgress,
  Sc_MP3EntryConversionDone,
  Sc_MP3ConversionDone,
  Sc_ProjectLoadDone
};

enum TMultisessionDiscPolicy {
  MDP_EjectDisc,
  MDP_Ask,
  MDP_EraseThenWriteButDontClose,
  MDP_EraseThenWriteThenClose,
  MDP_WriteButDontClose,
  MDP_WriteThenClose
};

// Extension types: 0 any file, 2 video, 3 audio, 6 DVD-Video files, 7 Blu-ray Video files.
using TExtensionTypes = std::bitset<256>;
TExtensionTypes MakeExtensionTypes(std::initializer_list<int> members);

// aCancelled is the project's Abort_Query.
using TGenericProgressEvent =
    std::function<void(TManagerBaseEntry* aEntry, TGenericProgressOp aOperation, double aprogress, bool& aCancelled)>;
// aNewPolicy comes preset to the project's policy; the handler answers through it.
using TOnFoundFileDoublonEvent = std::function<void(const TManagerBaseEntry& aDstEntry, const QString& aSuggestedName,
                                                    TFileCompareResult aFileDiff, TFileDuplicatePolicySet& aNewPolicy)>;
using TProjectNotifyEvent = std::function<void()>;
