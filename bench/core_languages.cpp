// Start-up with 500 language files: what the language list costs before the
// tray icon. Listing only the names (what start-up does before the icon) is
// set against reading every file for its display name (what it did before,
// and now does once the icon shows). Files come from a temporary folder
// filled with copies of the shipped English.ini.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Utf.h"
#include "localisation/ReadLanguageLines.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path& Languages500() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / "kadrix-bench-languages";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string english = ReadAll(fs::path(KADRIX_SOURCE_DIR) / "Languages" / "English.ini");
        for (int i = 0; i < 500; ++i) {
            std::ofstream(dir / ("Language" + std::to_string(i) + ".ini"), std::ios::binary) << english;
        }
        return dir;
    }();
    return folder;
}

std::vector<std::string> ListNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".ini") names.push_back(entry.path().filename().string());
    }
    return names;
}

void BM_LanguageList_NamesOnly(benchmark::State& state) {
    const fs::path& dir = Languages500();
    for (auto _ : state) benchmark::DoNotOptimize(ListNames(dir));
}

void BM_LanguageList_EveryFileRead(benchmark::State& state) {
    const fs::path& dir = Languages500();
    const kadrix::ReadFileFn read = [](const std::u16string& path) -> std::optional<std::string> {
        return ReadAll(fs::path(kadrix::Utf16ToUtf8(path)));
    };
    for (auto _ : state) {
        std::vector<std::u16string> displayNames;
        for (const std::string& name : ListNames(dir)) {
            const auto ini = kadrix::LoadLanguageIni(kadrix::Utf8ToUtf16((dir / name).string()), 1252, read);
            displayNames.push_back(ini.ReadString(u"Main", u"Language", u""));
        }
        benchmark::DoNotOptimize(displayNames);
    }
}

BENCHMARK(BM_LanguageList_NamesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanguageList_EveryFileRead)->Unit(benchmark::kMillisecond);

}  // namespace
