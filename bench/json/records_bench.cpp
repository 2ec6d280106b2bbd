// Reading 10,000 ExtensionPackageInfo records: straight from text, from an already
// parsed value, and nlohmann::json parsing the same text. The goal is that reading
// records from text is at least as fast as building the parsed value.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/records.h"

namespace {

using stowline::ExtensionPackageInfo;

// Builds the text once, on first use, and every benchmark reads that same text. Each record varies
// with its index i: for i = 20 the version is "1.3.0" (20 % 17 = 3, 20 % 5 = 0), size is "21504"
// (1024 × 21), the license is set, depends is skipped because 20 % 5 == 0, and attribute is
// skipped because 20 % 50 != 0.
const std::string& package_list_text() {
  static const std::string text = [] {
    std::vector<ExtensionPackageInfo> list;
    for (int i = 0; i < 10000; ++i) {
      ExtensionPackageInfo p;
      p.packageName = "extension-package-" + std::to_string(i);
      p.version = "1." + std::to_string(i % 17) + "." + std::to_string(i % 5);
      // The embedded quotes put escape sequences into the text, so the readers must unescape
      // strings.
      p.description = "Package number " + std::to_string(i) + " of the \"sample\" extension, with tools and samples.";
      p.extensionServer = "https://extensions.example.org/repository/" + std::to_string(i % 8);
      p.extensionName = "Sample Extension " + std::to_string(i % 8);
      p.installed = i % 3 == 0;
      p.baseURL = "https://download.example.org/packages/";
      p.fileName = p.packageName + "_" + p.version + "_linux.zip";
      // Size, license, depends and attribute are assigned only on some records.
      if (i % 2 == 0) p.size = std::to_string(1024 * (i + 1));
      if (i % 4 == 0) p.license = "Apache-2.0";
      p.label = "Package " + std::to_string(i);
      if (i % 5 != 0) p.depends = "extension-package-" + std::to_string(i / 2) + "[base],core";
      if (i % 50 == 0) p.attribute = "root";
      p.path = "extensions/sample/" + std::to_string(i);
      list.push_back(std::move(p));
    }
    return stowline::extension_packages_to_json(std::move(list));
  }();
  return text;
}

// A new TextReader each iteration reads the records straight from the shared text. A failed read
// or a count other than 10,000 marks the run as failed.
void RecordsFromText(benchmark::State& state) {
  const std::string& text = package_list_text();
  for (auto _ : state) {
    korvo::json::TextReader reader(text);
    auto list = stowline::deserialize_extension_package_list(reader);
    if (!list || list->size() != 10000) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(list);
  }
  // Bytes per iteration are the whole text, so this throughput compares directly with
  // NlohmannParse.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void RecordsFromParsedValue(benchmark::State& state) {
  // Parsed once, outside the loop, so only the conversion from the value is timed; no byte count
  // is set.
  const nlohmann::json value = nlohmann::json::parse(package_list_text());
  for (auto _ : state) {
    auto list = korvo::json::from_value<std::vector<ExtensionPackageInfo>>(value);
    if (!list || list->size() != 10000) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(list);
  }
}

// Times building the parsed value from the same text, the figure RecordsFromText is measured
// against.
void NlohmannParse(benchmark::State& state) {
  const std::string& text = package_list_text();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(RecordsFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordsFromParsedValue)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
