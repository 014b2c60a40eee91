// Each pair runs interleaved in one benchmark, so its ratio comes from the same run and load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// User plus system time of this process. RUSAGE_SELF leaves children out, so what the launched
// program burns does not show up in the difference of two calls.
double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto tv = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return tv(usage.ru_utime) + tv(usage.ru_stime);
}

// CPU time the caller burns while tq_exec waits for a sleeping program.
void BM_TqExecWaitCpu(benchmark::State &state) {
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    // Starts as a failure, so a call that returns 0 without setting the status is not taken for
    // success.
    int status = -1;
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    if (tq_exec(&status, nullptr, nullptr, nullptr, nullptr, "sleep", "2", nullptr) != 0 || status != 0)
      state.SkipWithError("sleep 2 failed");
    wall += seconds_since(start);
    cpu += process_cpu_seconds() - cpu_start;
  }
  // With three runs of 2 s the wall time is about 6 s, so 0.006 s of processor time would show as
  // 0.1.
  state.counters["cpu_percent_of_wall"] = 100.0 * cpu / wall;
}
// Each run sleeps 2 s, hence the small fixed count. Real time is reported because a waiting
// process uses hardly any CPU time.
BENCHMARK(BM_TqExecWaitCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 MiB (64 * 1048576); the byte count in BM_CaptureDynamicVsPopenFread repeats this number and
// must change with it.
constexpr const char *kBigOutput = "head -c 67108864 /dev/zero";

// What a caller would write without the library: popen, fread into a doubling buffer.
char *popen_fread(const char *cmd, size_t &length) {
  FILE *pipe = popen(cmd, "r");
  if (pipe == nullptr) return nullptr;
  size_t capacity = 4096;
  length = 0;
  char *buf = static_cast<char *>(std::malloc(capacity));
  // One byte stays reserved for the terminator: the first read asks for at most 4095 of the 4096.
  // A null buffer, from malloc or a failed realloc, ends the loop.
  for (size_t got; buf != nullptr && (got = std::fread(buf + length, 1, capacity - length - 1, pipe)) > 0;) {
    length += got;
    // Grows once only the terminator's byte is left. Without this the next fread would ask for 0
    // bytes, return 0 and look like the end of the output.
    if (capacity - length < 2) {
      capacity *= 2;
      char *grown = static_cast<char *>(std::realloc(buf, capacity));
      // A failed realloc leaves the old block allocated, so it is freed here; the caller then gets
      // null, after pclose has still reaped the child.
      if (grown == nullptr) std::free(buf);
      buf = grown;
    }
  }
  pclose(pipe);
  if (buf != nullptr) buf[length] = '\0';
  return buf;
}

void BM_CaptureDynamicVsPopenFread(benchmark::State &state) {
  double lib = 0, base = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    char *text = getShellCommandReturnDynamic(kBigOutput);
    // The clock stops before the result is freed, on both sides alike.
    lib += seconds_since(start);
    benchmark::DoNotOptimize(text);
    std::free(text);

    size_t length = 0;
    start = Clock::now();
    char *plain = popen_fread(kBigOutput, length);
    base += seconds_since(start);
    benchmark::DoNotOptimize(plain);
    std::free(plain);
  }
  state.counters["library_ms"] = 1e3 * lib / static_cast<double>(state.iterations());
  state.counters["popen_fread_ms"] = 1e3 * base / static_cast<double>(state.iterations());
  // A quotient of times, so below 1 means the library is faster, the reverse of the speed ratios
  // in digests_bench.cpp.
  state.counters["ratio"] = lib / base;
  // Times 2 because each iteration captures the output twice, once per side.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * 67108864);
}
BENCHMARK(BM_CaptureDynamicVsPopenFread)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-line answer, as the getters read most tools: start-up dominates, not the copy.
void BM_CaptureLineVsPopenFgets(benchmark::State &state) {
  double lib = 0, base = 0;
  for (auto _ : state) {
    char line[64];
    auto start = Clock::now();
    if (getShellCommandReturnLine("echo tq", line, sizeof line) != 0) state.SkipWithError("capture failed");
    lib += seconds_since(start);

    start = Clock::now();
    FILE *pipe = popen("echo tq", "r");
    if (pipe == nullptr || std::fgets(line, sizeof line, pipe) == nullptr) state.SkipWithError("popen failed");
    // Inside the timed span, so that waiting for the shell to exit counts as part of the popen
    // side.
    if (pipe != nullptr) pclose(pipe);
    base += seconds_since(start);
  }
  state.counters["library_us"] = 1e6 * lib / static_cast<double>(state.iterations());
  state.counters["popen_fgets_us"] = 1e6 * base / static_cast<double>(state.iterations());
  state.counters["ratio"] = lib / base;
}
BENCHMARK(BM_CaptureLineVsPopenFgets)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a caller would write without the library: two pipes, posix_spawn, waitpid.
bool spawn_with_two_pipes(const char *path) {
  int out[2], err[2];
  // Close-on-exec keeps the original descriptors out of the child; the copies that dup2 puts on 1
  // and 2 do not inherit the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  char *const argv[] = {const_cast<char *>(path), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path, &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write ends have to be closed before the reads below, which otherwise would never
  // see end of file.
  close(out[1]);
  close(err[1]);
  int status = 0;
  // posix_spawn returns an error number instead of setting errno, and there is a child to reap
  // only when that is 0.
  if (rc == 0) waitpid(pid, &status, 0);
  char scratch[256];
  while (read(out[0], scratch, sizeof scratch) > 0) {
  }
  while (read(err[0], scratch, sizeof scratch) > 0) {
  }
  close(out[0]);
  close(err[0]);
  return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program prints nothing and exits at once, so the figures are the cost of starting and
// reaping a process with its pipes.
void BM_TqExecTrueVsPosixSpawn(benchmark::State &state) {
  double lib = 0, base = 0;
  for (auto _ : state) {
    int status = -1;
    auto start = Clock::now();
    if (tq_exec(&status, nullptr, nullptr, nullptr, nullptr, "/bin/true", nullptr) != 0 || status != 0)
      state.SkipWithError("tq_exec /bin/true failed");
    lib += seconds_since(start);

    start = Clock::now();
    if (!spawn_with_two_pipes("/bin/true")) state.SkipWithError("posix_spawn /bin/true failed");
    base += seconds_since(start);
  }
  state.counters["library_us"] = 1e6 * lib / static_cast<double>(state.iterations());
  state.counters["posix_spawn_us"] = 1e6 * base / static_cast<double>(state.iterations());
  state.counters["ratio"] = lib / base;
}
BENCHMARK(BM_TqExecTrueVsPosixSpawn)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
