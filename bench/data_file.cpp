// The data file writer: 24-bit tone lines with dither into a file, in MB/s,
// beside a numpy script that writes the same lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "plomar/generation/data_file.h"

// Times plomar::WriteDataFile on one large dithered run and prints its MB/s beside the rate of a
// numpy script. The writer goes first, because its file supplies the megabytes and the path that
// are pasted into the script's text. Both output files are removed at the end.
int main() {
  plomar::TimingInputs in;
  plomar::DataFileRun run;
  run.timing = plomar::ComputeTiming(in);
  run.frameBlocks = 3000;  // 2,160,000 lines
  run.dither = true;
  const auto file = std::filesystem::temp_directory_path() / "bench_DataFile.txt";
  const auto start = std::chrono::steady_clock::now();
  const auto result = plomar::WriteDataFile(run, file);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::printf("data file writer: %s, %.1f MB in %.2f s, %.1f MB/s (target 50)\n",
              result == plomar::DataFileResult::kWritten ? "written" : "FAILED", mb, t, mb / t);
  // Masking x*2**31 with 0xFFFFFF00 keeps the top 24 bits of a 32-bit sample, and the shift by 32
  // puts them at the head of a 64-bit word: 0.5 gives 4000000000000000. The last mask turns a
  // negative word into its 16-digit two's complement form.
  const std::string script =
      "/usr/bin/python3 -c \"import time,numpy as np; t=time.perf_counter(); n=np.arange(2160000); "
      "x=10**(-3/20)*np.sin(n*6.283185307179586*1000/48000)+np.random.standard_normal(len(n))*2**-24; "
      "v=(np.trunc(x*2**31).astype(np.int64)&0xFFFFFF00)<<32; "
      "open('" + (file.string() + ".np") + "','w').write(''.join('%016X\\r\\n'%(int(w)&0xFFFFFFFFFFFFFFFF) for w in v)); "
      "print('%.1f'%(" + std::to_string(mb) + "/(time.perf_counter()-t)))\" 2>/dev/null";
  if (FILE* p = popen(script.c_str(), "r")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, p) != nullptr) std::printf("numpy script, same lines: %.1f MB/s\n", std::atof(line));
    pclose(p);
  }
  std::filesystem::remove(file);
  std::filesystem::remove(file.string() + ".np");
  return 0;
}
