// Throughput and peak memory of the archive engine. Packing and unpacking run
// through TBackupFile with its default properties (level 1) on generated
// export-like text; beside them a bare zlib loop does only the per-chunk
// deflate and inflate calls on the same 16 KiB chunks, which is the ceiling
// the engine can reach. Peak memory is measured in a fresh process per job so
// that the peaks of the large and the small file cannot mix. Prints figures;
// asserts nothing about them.
//
//   archive_bench                              the whole run
//   archive_bench --peak pack <file> <archive>    one job, prints VmHWM in kB
//   archive_bench --peak unpack <archive> <folder>   (used by the whole run)

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/backup/archive_format.h"
#include "components/backup/backup_file.h"
#include "platform/error.h"
#include "platform/stream.h"
#include "platform/temp_folder.h"
#include "platform/terminal_interaction.h"

namespace {

using qs::Error;
using qs::backup::kBlockSize;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kMegabyte = 1000 * 1000;
constexpr std::int64_t kThroughputBytes = 200 * kMegabyte;
constexpr std::int64_t kPeakSizes[] = {50 * kMegabyte, 500 * kMegabyte};
constexpr int kRepetitions = 3;
constexpr int kZlibLevel = 1;  // what clFastest, the default, selects

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

double MegabytesPerSecond(std::int64_t bytes, double seconds) {
  return static_cast<double>(bytes) / static_cast<double>(kMegabyte) / seconds;
}

// Lines of a table export: ids, dates, names, amounts and a short free text
// from a small vocabulary. It compresses about as well as real exports do;
// the seed makes every run see the same bytes.
class ExportTextGenerator {
 public:
  void AppendLine(std::string& out) {
    static const char* const kNames[] = {"Zhang Wei", "Li Na",     "Wang Fang",   "Liu Yang",
                                         "Chen Jie",  "Yang Min",  "Huang Lei",   "Zhao Li",
                                         "Wu Gang",   "Zhou Xin",  "Xu Ming",     "Sun Hui"};
    static const char* const kCities[] = {"Beijing", "Shanghai", "Guangzhou", "Shenzhen",
                                          "Chengdu", "Hangzhou", "Wuhan",     "Nanjing"};
    static const char* const kWords[] = {
        "order",   "shipped", "pending", "invoice", "paid",     "returned", "customer", "delivery",
        "express", "standard", "urgent", "discount", "refund",  "warehouse", "north",   "south",
        "east",    "west",    "batch",   "sample",  "contract", "renewal",  "monthly",  "annual",
        "credit",  "cash",    "transfer", "partial", "complete", "cancelled", "review", "approved"};
    ++row_;
    char line[96];
    std::snprintf(line, sizeof line, "%lld;20%02u-%02u-%02u;%s;%s;%u.%02u;",
                  static_cast<long long>(row_), static_cast<unsigned>(Next() % 25),
                  static_cast<unsigned>(1 + Next() % 12), static_cast<unsigned>(1 + Next() % 28),
                  kNames[Next() % std::size(kNames)], kCities[Next() % std::size(kCities)],
                  static_cast<unsigned>(Next() % 2000), static_cast<unsigned>(Next() % 4 * 25));
    out += line;
    for (auto words = 3 + Next() % 7; words > 0; --words) {
      out += kWords[Next() % std::size(kWords)];
      out += words > 1 ? ' ' : '\r';
    }
    out += '\n';
  }

 private:
  std::uint64_t Next() {  // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ULL;
  }

  std::uint64_t state_ = 0x51C0FFEEULL;
  std::int64_t row_ = 0;
};

// Writes about `size` bytes of export text (whole lines), a megabyte at a time.
void WriteExportFile(const std::string& path, std::int64_t size) {
  qs::platform::FileStream file(path, qs::platform::FileStream::Mode::kCreate);
  ExportTextGenerator generator;
  std::string buffer;
  for (std::int64_t written = 0; written < size;) {
    buffer.clear();
    while (buffer.size() < static_cast<std::size_t>(kMegabyte)) generator.AppendLine(buffer);
    file.Write(buffer.data(), buffer.size());
    written += static_cast<std::int64_t>(buffer.size());
  }
  file.Close();
}

// Fills `chunk` from `file`; fewer bytes only at its end.
std::size_t ReadChunk(qs::platform::FileStream& file, unsigned char* chunk) {
  std::size_t filled = 0;
  while (filled < kBlockSize) {
    std::size_t got = file.Read(chunk + filled, kBlockSize - filled);
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

// Points a zlib stream at one chunk or block and a 16 KiB output area.
void Aim(z_stream& stream, unsigned char* input, std::size_t size, unsigned char* output) {
  stream.next_in = input;
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = output;
  stream.avail_out = static_cast<uInt>(kBlockSize);
}

struct BareResult {
  double seconds = 0;
  std::int64_t bytes = 0;
  std::int64_t compressed_bytes = 0;
};

// Only the zlib calls are timed. Each chunk gets a fresh deflate stream and
// one Z_FINISH call into a 16 KiB area; the blocks go to `blocks_path` (the
// write is not timed) for the inflate pass, which runs on its own so that the
// two codecs do not evict each other's state from the caches.
BareResult BareDeflatePass(const std::string& source, const std::string& blocks_path) {
  qs::platform::FileStream file(source, qs::platform::FileStream::Mode::kRead);
  qs::platform::FileStream blocks(blocks_path, qs::platform::FileStream::Mode::kCreate);
  std::vector<unsigned char> chunk(kBlockSize), block(kBlockSize);
  BareResult result;
  for (std::size_t size; (size = ReadChunk(file, chunk.data())) > 0;) {
    auto start = Clock::now();
    z_stream stream{};
    if (deflateInit2(&stream, kZlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw Error("deflateInit2 failed");
    }
    Aim(stream, chunk.data(), size, block.data());
    int deflated = deflate(&stream, Z_FINISH);
    std::size_t block_size = kBlockSize - stream.avail_out;
    deflateEnd(&stream);
    result.seconds += Seconds(Clock::now() - start);
    if (deflated != Z_STREAM_END) throw Error("A text chunk did not compress into one block");
    qs::platform::WriteInt32(blocks, static_cast<std::int32_t>(block_size));
    blocks.Write(block.data(), block_size);
    result.bytes += static_cast<std::int64_t>(size);
    result.compressed_bytes += static_cast<std::int64_t>(block_size);
  }
  blocks.Close();
  return result;
}

BareResult BareInflatePass(const std::string& blocks_path) {
  qs::platform::FileStream blocks(blocks_path, qs::platform::FileStream::Mode::kRead);
  std::vector<unsigned char> block(kBlockSize), expanded(kBlockSize);
  BareResult result;
  while (blocks.Position() < blocks.Size()) {
    auto block_size = static_cast<std::size_t>(qs::platform::ReadInt32(blocks));
    qs::platform::ReadExact(blocks, block.data(), block_size);
    auto start = Clock::now();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw Error("inflateInit failed");
    Aim(stream, block.data(), block_size, expanded.data());
    int inflated = inflate(&stream, Z_NO_FLUSH);
    std::size_t expanded_size = kBlockSize - stream.avail_out;
    inflateEnd(&stream);
    result.seconds += Seconds(Clock::now() - start);
    if (inflated != Z_STREAM_END) throw Error("The bare loop could not expand its own block");
    result.bytes += static_cast<std::int64_t>(expanded_size);
    result.compressed_bytes += static_cast<std::int64_t>(block_size);
  }
  return result;
}

double TimePack(const std::string& source, const std::string& archive) {
  qs::platform::TerminalInteraction ui(false);
  qs::backup::TBackupFile engine(ui);
  auto start = Clock::now();
  bool packed = engine.BackupFiles({source}, archive);
  auto elapsed = Clock::now() - start;
  if (!packed) throw Error("Packing " + source + " failed with code " + std::to_string(engine.ErrorCode()));
  return Seconds(elapsed);
}

double TimeUnpack(const std::string& archive, const std::string& folder) {
  qs::platform::TerminalInteraction ui(false);
  qs::backup::TBackupFile engine(ui);
  auto start = Clock::now();
  bool unpacked = engine.RestoreFiles(archive, folder);
  auto elapsed = Clock::now() - start;
  if (!unpacked) throw Error("Unpacking " + archive + " failed with code " + std::to_string(engine.ErrorCode()));
  return Seconds(elapsed);
}

bool SameContent(const std::string& a, const std::string& b) {
  qs::platform::FileStream first(a, qs::platform::FileStream::Mode::kRead);
  qs::platform::FileStream second(b, qs::platform::FileStream::Mode::kRead);
  std::vector<unsigned char> x(kBlockSize), y(kBlockSize);
  for (;;) {
    std::size_t got = ReadChunk(first, x.data());
    if (ReadChunk(second, y.data()) != got || std::memcmp(x.data(), y.data(), got) != 0) return false;
    if (got == 0) return true;
  }
}

std::int64_t FileSize(const std::string& path) {
  return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

long VmHwmKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Runs this program again as `--peak <job> <from> <to>` and returns the peak
// it reports: a fresh process starts with no peak of an earlier job.
long PeakOfJobInChild(const std::string& job, const std::string& from, const std::string& to) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) qs::ThrowSystemError("Cannot create a pipe", errno);
  pid_t child = ::fork();
  if (child < 0) qs::ThrowSystemError("Cannot start a measuring process", errno);
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    const char* args[] = {"archive_bench", "--peak", job.c_str(), from.c_str(), to.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(args));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  char buffer[64];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) {
    throw Error("The measuring process for " + job + " " + from + " failed");
  }
  return std::strtol(answer.c_str(), nullptr, 10);
}

int RunPeakJob(const std::string& job, const std::string& from, const std::string& to) {
  if (job == "pack") {
    TimePack(from, to);
  } else if (job == "unpack") {
    TimeUnpack(from, to);
  } else {
    throw Error("Unknown job " + job + "; use pack or unpack");
  }
  std::printf("%ld\n", VmHwmKilobytes());
  return 0;
}

void MeasureThroughput(const std::string& folder) {
  std::string source = folder + "export.txt";
  std::string archive = folder + "export.bak";
  std::string restored_folder = folder + "restored/";
  WriteExportFile(source, kThroughputBytes);
  std::int64_t size = FileSize(source);

  std::string bare_blocks = folder + "bare.blocks";
  BareResult bare_deflate, bare_inflate;
  double pack = 0, unpack = 0;
  for (int i = 0; i < kRepetitions; ++i) {
    BareResult deflated = BareDeflatePass(source, bare_blocks);
    BareResult inflated = BareInflatePass(bare_blocks);
    if (inflated.bytes != size) throw Error("The bare loop did not get its data back");
    if (i == 0 || deflated.seconds < bare_deflate.seconds) bare_deflate = deflated;
    if (i == 0 || inflated.seconds < bare_inflate.seconds) bare_inflate = inflated;
    double packed = TimePack(source, archive);
    pack = i == 0 ? packed : std::min(pack, packed);
    // A fresh target each time: replacing the last one would time freeing its pages.
    std::filesystem::remove_all(restored_folder);
    double unpacked = TimeUnpack(archive, restored_folder);
    unpack = i == 0 ? unpacked : std::min(unpack, unpacked);
  }
  std::filesystem::remove(bare_blocks);
  if (!SameContent(source, restored_folder + "export.txt")) throw Error("The unpacked file differs from its source");

  double bare_pack = MegabytesPerSecond(size, bare_deflate.seconds);
  double bare_unpack = MegabytesPerSecond(size, bare_inflate.seconds);
  double engine_pack = MegabytesPerSecond(size, pack);
  double engine_unpack = MegabytesPerSecond(size, unpack);
  std::printf("data: %.1f MB of export text; zlib level %d gives %.2fx (archive %.1f MB)\n",
              static_cast<double>(size) / kMegabyte, kZlibLevel,
              static_cast<double>(bare_deflate.bytes) / static_cast<double>(bare_deflate.compressed_bytes),
              static_cast<double>(FileSize(archive)) / kMegabyte);
  std::printf("throughput, MB/s of source data, best of %d:\n", kRepetitions);
  std::printf("  %-10s %10s %10s %13s\n", "", "bare zlib", "engine", "engine/bare");
  std::printf("  %-10s %10.1f %10.1f %13.2f\n", "packing", bare_pack, engine_pack, engine_pack / bare_pack);
  std::printf("  %-10s %10.1f %10.1f %13.2f\n", "unpacking", bare_unpack, engine_unpack,
              engine_unpack / bare_unpack);
  std::filesystem::remove_all(restored_folder);
  std::filesystem::remove(archive);
  std::filesystem::remove(source);
}

void MeasurePeakMemory(const std::string& folder) {
  std::printf("peak memory (VmHWM of a fresh process per job), MB:\n");
  std::printf("  %-10s %10s %10s\n", "file size", "packing", "unpacking");
  for (std::int64_t size : kPeakSizes) {
    std::string source = folder + "peak.txt";
    std::string archive = folder + "peak.bak";
    std::string restored_folder = folder + "peak-restored/";
    WriteExportFile(source, size);
    long pack_kb = PeakOfJobInChild("pack", source, archive);
    long unpack_kb = PeakOfJobInChild("unpack", archive, restored_folder);
    std::printf("  %7lld MB %10.1f %10.1f\n", static_cast<long long>(size / kMegabyte), static_cast<double>(pack_kb) / 1000.0,
                static_cast<double>(unpack_kb) / 1000.0);
    std::filesystem::remove_all(restored_folder);
    std::filesystem::remove(archive);
    std::filesystem::remove(source);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::string(argv[1]) == "--peak") return RunPeakJob(argv[2], argv[3], argv[4]);
    if (argc != 1) {
      std::fprintf(stderr, "usage: archive_bench\n");
      return 2;
    }
    std::printf("archive engine benchmark: zlib %s, %zu-byte blocks, 1 MB = 10^6 bytes\n", zlibVersion(),
                kBlockSize);
    qs::platform::ScratchFolder folder("archive-bench-");
    MeasureThroughput(folder.path());
    MeasurePeakMemory(folder.path());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "archive_bench: %s\n", error.what());
    return 1;
  }
}
