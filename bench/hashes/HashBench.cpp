// Throughput of each digest in MB/s (10^6 bytes per second) over one 1 MiB buffer,
// with libgcrypt's RIPEMD-160 on the same buffer as the yardstick.

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hashes/HashHaval.h"
#include "foundation/hashes/HashRMD.h"

namespace {

// Built once on first use from a fixed seed, so every benchmark and the digest check read the same
// bytes in each run.
const std::vector<uint8_t>& Buffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> b(1 << 20);
    uint32_t x = 0x12345678;
    for (auto& byte : b) {
      x = x * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
      // periods; the lowest one merely alternates.
      byte = static_cast<uint8_t>(x >> 24);
    }
    return b;
  }();
  return buffer;
}

void SetRate(benchmark::State& state) {
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(Buffer().size());
  state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

// The benchmark's argument is the digest size in bits; the 32-byte digest array holds the widest
// one registered, 256.
template <class Hash>
void BM_Digest(benchmark::State& state) {
  Hash hash;
  hash.SetHashSize(static_cast<int>(state.range(0)));
  const auto& buffer = Buffer();
  uint8_t digest[32];
  for (auto _ : state) {
    // The one hash object serves all iterations, so each must start from a fresh state.
    hash.Init();
    hash.Update(buffer.data(), buffer.size());
    hash.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  SetRate(state);
}

void BM_GcryptRipemd160(benchmark::State& state) {
  const auto& buffer = Buffer();
  uint8_t digest[20];
  for (auto _ : state) {
    gcry_md_hash_buffer(GCRY_MD_RMD160, digest, buffer.data(), buffer.size());
    benchmark::DoNotOptimize(digest);
  }
  SetRate(state);
}

BENCHMARK_TEMPLATE(BM_Digest, THash_RMD)->Name("RIPEMD")->Arg(128)->Arg(160);
BENCHMARK_TEMPLATE(BM_Digest, THash_haval)->Name("HAVAL-5pass")->Arg(128)->Arg(160)->Arg(192)->Arg(224)->Arg(256);
BENCHMARK(BM_GcryptRipemd160)->Name("libgcrypt-RIPEMD-160");

// A benchmark of a wrong digest means nothing: both RIPEMD-160s must agree first.
bool SameDigestAsGcrypt() {
  const auto& buffer = Buffer();
  uint8_t ours[20];
  uint8_t theirs[20];
  // Neither SetHashSize nor Init is called here, so the check depends on the constructor leaving a
  // 160-bit hash ready for Update.
  THash_RMD hash;
  hash.Update(buffer.data(), buffer.size());
  hash.Final(ours);
  gcry_md_hash_buffer(GCRY_MD_RMD160, theirs, buffer.data(), buffer.size());
  return std::equal(std::begin(ours), std::end(ours), std::begin(theirs));
}

}  // namespace

int main(int argc, char** argv) {
  // This call also initialises libgcrypt, so it must precede every other use of the library.
  if (!gcry_check_version(GCRYPT_VERSION)) {
    std::fprintf(stderr, "libgcrypt version mismatch\n");
    return 1;
  }
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  if (!SameDigestAsGcrypt()) {
    std::fprintf(stderr, "RIPEMD-160 differs from libgcrypt's\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
