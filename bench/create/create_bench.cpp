// Wall time of one "Create" with the default icon, or with the picture
// given, end to end through the builder the maker calls, against the
// pipeline a user would script by hand on the same picture: ImageMagick
// resizing ten times, then png2icns.
//
//   create_bench [--icon PNG] [--create-only] <build-dir> [runs] [keep-folder]
//
// --create-only leaves out the pass that shows where the time goes.
// Each run builds into a fresh temporary home folder, so the bundle path
// never exists beforehand, with a fresh runtime folder in it. Ours and the pipeline alternate within every run
// (which one goes first alternates too), so load from other work on the
// machine falls on both alike; processor time is recorded beside wall time.
// A separate pass times our two tools one call at a time, the builder's
// other four stages together, and one resize of a 16x16 source by each tool
// (its start-up cost), to show where the time goes. With keep-folder, one more bundle is built into
// keep-folder/Downloads and left there for size measurements.
//
// Results go to standard output as key=value lines; the children's standard
// output is discarded (png2icns chatters), their errors stay visible.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <vellmark/build_config.hpp>

#include "common/child_process.hpp"
#include "creation/builder/bundle_builder.hpp"
#include "creation/builder/icon_stage.hpp"
#include "creation/builder/maker_resources.hpp"
#include "creation/builder/template_stage.hpp"

namespace fs = std::filesystem;

namespace {

// A tool run as Create runs it.
vellmark::Status run_tool(const fs::path& program, const std::vector<std::string>& arguments) {
  return vellmark::run_tool(program, arguments, vellmark::builder::tool_time_limit);
}

struct Row {
  int pixels;
  const char* file_name;
};

// The icon set the builder writes, in its order.
constexpr Row rows[] = {
    {1024, "icon_512x512@2x.png"}, {512, "icon_512x512.png"}, {512, "icon_256x256@2x.png"}, {256, "icon_256x256.png"},
    {256, "icon_128x128@2x.png"},  {128, "icon_128x128.png"}, {64, "icon_32x32@2x.png"},    {32, "icon_32x32.png"},
    {32, "icon_16x16@2x.png"},     {16, "icon_16x16.png"},
};

// png2icns takes one picture per icon type and has no type for 64 pixels.
constexpr const char* png2icns_inputs[] = {"icon_512x512@2x.png", "icon_512x512.png", "icon_256x256.png",
                                           "icon_128x128.png",    "icon_32x32.png",   "icon_16x16.png"};

constexpr const char* convert_path = "/usr/bin/convert";  // not the stand-in on PATH
constexpr const char* png2icns_path = "/usr/bin/png2icns";

FILE* results = nullptr;

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "create_bench: " << what << '\n';
  std::exit(1);
}

fs::path fresh_folder(const char* prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot create a temporary folder");
  return pattern;
}

// Processor time (user and system) of this process and its waited-for
// children. Less disturbed than wall time by other work on a shared machine,
// though ImageMagick's worker threads count in full here.
double cpu_ms() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
      total += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  }
  return total;
}

struct Sample {
  double wall_ms;
  double cpu_ms;
};

Sample measure(const std::function<void()>& work) {
  const double cpu_start = cpu_ms();
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), cpu_ms() - cpu_start};
}

double time_ms(const std::function<void()>& work) { return measure(work).wall_ms; }

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

void report(const std::string& key, double value) { std::fprintf(results, "%s=%.3f\n", key.c_str(), value); }

void report_samples(const std::string& key, const std::vector<double>& samples) {
  std::ostringstream line;
  for (std::size_t i = 0; i < samples.size(); ++i) line << (i ? "," : "") << samples[i];
  std::fprintf(results, "%s_samples=%s\n", key.c_str(), line.str().c_str());
  report(key, median(samples));
}

struct Bench {
  vellmark::builder::BuildEnvironment environment;
  fs::path source;               // the icon, also the pipeline's input
  std::string icon = "default";  // as the builder is asked for it

  void ours(const fs::path& home) const {
    vellmark::builder::BuildEnvironment env = environment;
    env.home = home;
    if (auto built = vellmark::builder::build_bundle(env, {"Bench App", "https://127.0.0.1/", icon}); !built)
      fail("the build failed in " + home.string() + ": " + built.error());
  }

  void pipeline(const fs::path& folder) const {
    for (const Row& row : rows) {
      const std::string geometry = std::to_string(row.pixels) + "x" + std::to_string(row.pixels) + "!";
      if (!run_tool(convert_path, {source.string(), "-resize", geometry, (folder / row.file_name).string()}))
        fail(std::string("convert failed for ") + row.file_name);
    }
    std::vector<std::string> arguments{(folder / "icon.icns").string()};
    for (const char* name : png2icns_inputs) arguments.push_back((folder / name).string());
    if (!run_tool(png2icns_path, arguments)) fail("png2icns failed");
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string icon_option;
  bool create_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--icon" && i + 1 < argc) {
      icon_option = argv[++i];
    } else if (arg == "--create-only") {
      create_only = true;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty() || positional.size() > 3) {
    std::cerr << "usage: create_bench [--icon PNG] [--create-only] <build-dir> [runs] [keep-folder]\n";
    return 2;
  }
  const fs::path build_dir = fs::absolute(positional[0]);
  const int runs = positional.size() > 1 ? std::atoi(positional[1].c_str()) : 7;
  if (runs < 1) fail("runs must be at least 1");

  // Keep our own results on the real standard output; send the children's
  // (inherited) standard output nowhere.
  const int saved = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  if (saved < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) fail("cannot redirect output");
  ::close(null);
  results = ::fdopen(saved, "w");
  if (results == nullptr) fail("cannot open the result stream");

  Bench bench;
  const fs::path resources = build_dir / "Vellmark.app" / "Contents" / "Resources";
  bench.environment.resource_folder = resources;
  bench.environment.sips = vellmark::builder::resolve_tool(resources, vellmark::build::sips_path);
  bench.environment.iconutil = vellmark::builder::resolve_tool(resources, vellmark::build::iconutil_path);
  bench.environment.address_placeholder = vellmark::build::website_url;
  bench.source = resources / vellmark::builder::default_icon_resource;
  if (!icon_option.empty()) {
    bench.source = fs::absolute(icon_option);
    bench.icon = bench.source.string();
  }
  for (const fs::path& needed :
       {bench.environment.sips, bench.environment.iconutil, bench.source,
        resources / vellmark::builder::runtime_resource, fs::path(convert_path), fs::path(png2icns_path)})
    if (!fs::exists(needed)) fail("missing " + needed.string());

  const auto timed_ours = [&] {
    const fs::path home = fresh_folder("create_bench_home.");
    // A desktop session's runtime folder, where sips keeps the picture it
    // decoded for the next run; a fresh one per run, so every Create
    // decodes its picture at least once.
    const fs::path runtime = home / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const Sample sample = measure([&] { bench.ours(home); });
    // The separate pass below times each tool run alone, every one decoding.
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(home);
    return sample;
  };
  const auto timed_pipeline = [&] {
    const fs::path folder = fresh_folder("create_bench_pipeline.");
    const Sample sample = measure([&] { bench.pipeline(folder); });
    fs::remove_all(folder);
    return sample;
  };

  // One untimed round of each fills the page cache and the loader's caches.
  timed_ours();
  timed_pipeline();

  std::vector<double> ours, pipeline, paired_ratio, ours_cpu, pipeline_cpu;
  for (int run = 0; run < runs; ++run) {
    Sample a{}, b{};
    if (run % 2 == 0) {
      a = timed_ours();
      b = timed_pipeline();
    } else {
      b = timed_pipeline();
      a = timed_ours();
    }
    ours.push_back(a.wall_ms);
    pipeline.push_back(b.wall_ms);
    paired_ratio.push_back(a.wall_ms / b.wall_ms);
    ours_cpu.push_back(a.cpu_ms);
    pipeline_cpu.push_back(b.cpu_ms);
  }

  std::fprintf(results, "runs=%d\n", runs);
  report_samples("ours_create_ms", ours);
  report_samples("pipeline_ms", pipeline);
  report("ratio_of_medians", median(ours) / median(pipeline));
  report("median_paired_ratio", median(paired_ratio));
  report_samples("ours_cpu_ms", ours_cpu);
  report_samples("pipeline_cpu_ms", pipeline_cpu);
  report("cpu_ratio_of_medians", median(ours_cpu) / median(pipeline_cpu));
  if (create_only) {
    std::fclose(results);
    return 0;
  }

  // Where our time goes: the same eleven tool runs the icon stage makes,
  // one at a time, and what one resize costs when there is almost no image
  // to work on (process start and library set-up), for both tools.
  const fs::path work = fresh_folder("create_bench_icons.");
  const fs::path tiny = work / "tiny.png";
  if (!run_tool(bench.environment.sips, {"-z", "16", "16", bench.source.string(), "--out", tiny.string()}))
    fail("sips failed");
  std::vector<std::vector<double>> per_row(std::size(rows));
  std::vector<double> packing, sips_start, convert_start, other_stages;
  for (int run = 0; run < runs; ++run) {
    // The four stages around the icon stage, in the builder's order.
    const fs::path home = work / ("home" + std::to_string(run));
    const auto& env = bench.environment;
    other_stages.push_back(time_ms([&] {
      namespace b = vellmark::builder;
      const auto paths = b::run_directory_stage(home, "Bench App");
      if (!paths || !b::run_plist_stage(*paths, "Bench App", env.resource_folder) ||
          !b::run_config_stage(*paths, "Bench App", "https://127.0.0.1/", env.address_placeholder,
                               env.resource_folder) ||
          !b::run_runtime_stage(*paths, env.resource_folder))
        fail("a builder stage failed in " + home.string());
    }));

    const fs::path scratch = work / ("run" + std::to_string(run)) / "icon.iconset";
    fs::create_directories(scratch);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const std::string pixels = std::to_string(rows[i].pixels);
      per_row[i].push_back(time_ms([&] {
        if (!run_tool(bench.environment.sips,
                      {"-z", pixels, pixels, bench.source.string(), "--out", (scratch / rows[i].file_name).string()}))
          fail("sips failed");
      }));
    }
    packing.push_back(time_ms([&] {
      if (!run_tool(bench.environment.iconutil, {"-c", "icns", scratch.string()})) fail("iconutil failed");
    }));
    sips_start.push_back(time_ms([&] {
      if (!run_tool(bench.environment.sips, {"-z", "16", "16", tiny.string(), "--out", (work / "t1.png").string()}))
        fail("sips failed");
    }));
    convert_start.push_back(time_ms([&] {
      if (!run_tool(convert_path, {tiny.string(), "-resize", "16x16!", (work / "t2.png").string()}))
        fail("convert failed");
    }));
  }
  fs::remove_all(work);

  double tools_total = 0;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const double m = median(per_row[i]);
    tools_total += m;
    report("sips_" + std::to_string(i + 1) + "_" + std::to_string(rows[i].pixels) + "_ms", m);
  }
  report("iconutil_ms", median(packing));
  report("icon_tools_sum_ms", tools_total + median(packing));
  report("other_stages_ms", median(other_stages));
  report("sips_tiny_source_ms", median(sips_start));
  report("convert_tiny_source_ms", median(convert_start));

  if (positional.size() > 2) {
    const fs::path keep = fs::absolute(positional[2]);
    fs::create_directories(keep);
    bench.ours(keep);
    std::fprintf(results, "kept_bundle=%s\n", (keep / "Downloads" / "Bench App.app").c_str());
  }
  std::fclose(results);
  return 0;
}
