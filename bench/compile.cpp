// Traffic compiler throughput: compiles a generated traffic XML of 100,000
// frame elements (one control word each, a loop and a reset among them) and
// prints frames per second. With QVO_BENCH_KEEP set to a new folder's path,
// the run works there and keeps its files, so that two builds' outputs can be
// compared byte for byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "platform/base.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 100000;
  const char* keep = std::getenv("QVO_BENCH_KEEP");
  std::string pattern = (std::filesystem::temp_directory_path() / "qvo_bench_XXXXXX").string();
  if (keep != nullptr && *keep != '\0') {
    pattern = keep;
    if (!std::filesystem::create_directory(pattern)) return 1;
  } else if (::mkdtemp(pattern.data()) == nullptr) {
    return 1;
  }
  const std::filesystem::path base(pattern);
  ::setenv("QVO_BASE", base.c_str(), 1);
  platform::EnsureFolderTree();

  // The XML is written a piece at a time, so that the peak resident size below
  // is the compiler's own.
  const auto path = base / "tmp" / "bench.xml";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 1;
  size_t xmlBytes = 0;
  std::string xml;
  auto put = [&]() {
    std::fwrite(xml.data(), 1, xml.size(), file);
    xmlBytes += xml.size();
    xml.clear();
  };
  xml += "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n    <Logging enable=\"0\" />\r\n";
  xml += "    <Clock Freq=\"12288000\" CG=\"1\" AutoRestart=\"0\" />\r\n</Init>\r\n \r\n";
  xml += "<Reset Nbc=\"2048\" />\r\n<Loop Repeat=\"4\" >\r\n";
  for (int i = 0; i < frames; ++i) {
    if (i == frames / 2) xml += "</Loop>\r\n \r\n";
    xml += "<!-- Event #" + std::to_string(i) + " : Frame Start -->\r\n";
    xml += "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" preq=\"0\" StaticSync=\"177\" Phy=\"0\" "
           "DynamicSync=\"Valid\" Parity=\"Valid\" nak=\"0\" ack=\"0\" >\r\n";
    xml += "   <controlword opcode=\"3\" DeviceAddress=\"" + std::to_string(i % 12) + "\" RegisterAddress=\"0x" +
           std::to_string(1000 + i % 9000) + "\" Data=\"0x" + std::to_string(10 + i % 89) + "\" />\r\n";
    xml += "</Swframe>\r\n \r\n";
    put();
  }
  xml += "<Command>\r\n</Command>\r\n \r\n</Generate>\r\n";
  put();
  if (std::fclose(file) != 0) return 1;

  nelvo::ImportXml compiler;
  compiler.SetXmlPath(path.string());
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = bench::CpuSeconds();
  const long faults0 = bench::MinorFaults();
  rusage u0{};
  getrusage(RUSAGE_SELF, &u0);
  int out = 0;
  compiler.Compile(out);
  rusage u1{};
  getrusage(RUSAGE_SELF, &u1);
  const double cpu = bench::CpuSeconds() - cpu0;
  const long faults = bench::MinorFaults() - faults0;
  const auto t1 = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(t1 - t0).count();
  auto timeOf = [](const timeval& a, const timeval& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_usec - a.tv_usec) / 1e6;
  };
  std::string errorFile;
  const int errors = compiler.GetErrors(errorFile);
  std::printf("compiled %u frames (%.1f MB of XML, %u image bytes, %d errors) in %.3f s: %.0f frames/s, %.1f MB/s"
              " (processor %.3f s: %.0f frames/s; %ld page faults)\n",
              compiler.framesEmitted(), xmlBytes / 1e6, compiler.imageAddress(), errors, seconds,
              compiler.framesEmitted() / seconds, xmlBytes / 1e6 / seconds, cpu, compiler.framesEmitted() / cpu, faults);
  std::printf("compile processor time: %.3f s user, %.3f s system (reading the XML, writing the image and scripts)\n",
              timeOf(u0.ru_utime, u1.ru_utime), timeOf(u0.ru_stime, u1.ru_stime));
  bench::PrintPeak("compile:", compiler.framesEmitted());
  if (keep == nullptr || *keep == '\0') {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
  return errors == 0 ? 0 : 1;
}
