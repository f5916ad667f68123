// The benchmarks: the bitmap reader, the two grid draws, the Load walk on
// Qt's offscreen platform, Save Palette's write, and Qt's own BMP reader in
// the same binary for comparison. Inputs are written by our own builders into
// a temporary folder, or read from the folder that --inputs=DIR names.
//
//   palette-bench [--inputs=DIR] [Google Benchmark flags]
//   palette-bench --write-inputs DIR   writes the inputs, the 256 MiB one too
//   palette-bench --peak-memory FILE   loads FILE as Load does and reports getrusage's peak
#include "BenchInputs.h"
#include "Unit1.h"

#include "AtomicFile.h"
#include "BitmapReader.h"
#include "ChildProcess.h"
#include "Forms.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace BenchInputs;

namespace {

std::uint64_t FileBytes(const fs::path& file)
{
    return fs::file_size(file);
}

void HeaderAndTable(benchmark::State& state, const fs::path& file)
{
    const std::string path = file.string();
    for (auto _ : state) {
        const FileSource source(path);
        const BitmapFileInfo info = ReadBitmapFileInfo(source);
        benchmark::DoNotOptimize(info.dib.colorTable.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (FileHeaderSize + InfoHeaderSize + 256 * 4));
}

// The viewer's own load: the picture kind by extension, then the reader,
// into a bitmap that an image control can show.
void FullLoad(benchmark::State& state, const fs::path& file)
{
    const std::string path = file.string();
    for (auto _ : state) {
        TPicture picture;
        picture.LoadFromFile(path);
        benchmark::DoNotOptimize(picture.Graphic()->DisplayPixels()->Row(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * FileBytes(file)));
}

// What a Qt program would write for the same result: 32-bit pixels.
void QtLoadToRgb32(benchmark::State& state, const fs::path& file)
{
    const QString path = QString::fromStdString(file.string());
    for (auto _ : state) {
        const QImage loaded(path);
        const QImage pixels = loaded.convertToFormat(QImage::Format_RGB32);
        if (pixels.isNull()) {
            state.SkipWithError("Qt could not read the file");
            break;
        }
        benchmark::DoNotOptimize(pixels.constBits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * FileBytes(file)));
}

enum class Grid {
    OverPicture,  // DrawBMPPal
    TableAlone,   // DrawRDGQuadArray
};

void GridDraw(benchmark::State& state, const fs::path& file, Grid grid)
{
    // Never shown: the draw alone, with no window to invalidate.
    TForm1 form(nullptr);
    form.Image1->Picture.LoadFromFile(file.string());
    GetDIBColorTable(form.Image1->Canvas().Handle(), 0, 256, CurrentPalette.data());
    for (auto _ : state) {
        if (grid == Grid::OverPicture)
            form.DrawBMPPal(form.Image1->Canvas().Handle(), *form.Image1);
        else
            form.DrawRDGQuadArray(CurrentPalette, *form.Image2);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 256);
}

// One entry of the walk without the window: load, the grid over the picture,
// the table read and the grid alone, on a form that is never shown.
void DecodeAndGrids(benchmark::State& state, const fs::path& folder)
{
    const std::vector<fs::path> files = FilesOf(folder);
    TForm1 form(nullptr);
    std::size_t next = 0;
    for (auto _ : state) {
        form.Image1->Picture.LoadFromFile(files[next++ % files.size()].string());
        form.DrawBMPPal(form.Image1->Canvas().Handle(), *form.Image1);
        GetDIBColorTable(form.Image1->Canvas().Handle(), 0, 256, CurrentPalette.data());
        form.DrawRDGQuadArray(CurrentPalette, *form.Image2);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}

// Load on the shown window, then the event processing that the message loop
// does after the click; reported per entry.
void Walk(benchmark::State& state, const fs::path& viewerFolder, int entries)
{
    Application->SetExeName((viewerFolder / "palette-viewer").string());
    std::string failure;
    Application->OnException = [&failure](TObject*, const std::exception& error) { failure = error.what(); };
    CurrentPalette = {};
    auto form = std::make_unique<TForm1>(nullptr);
    Form1 = form.get();
    form->Show();
    QApplication::processEvents();
    for (auto _ : state) {
        form->Button1->Click();
        QApplication::processEvents();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    state.counters["per_entry"] =
        benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * entries);
    Form1 = nullptr;
    form.reset();
    Application->OnException = nullptr;
    Application->SetExeName({});
}

// Save Palette past its dialog: the atomic write of the 1024 bytes.
void SavePalette(benchmark::State& state, const fs::path& folder)
{
    const std::string path = (folder / "palette.pal").string();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(CurrentPalette.data());
    for (auto _ : state)
        WriteFileAtomically(path, std::span(bytes, sizeof(CurrentPalette)));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * sizeof(CurrentPalette));
}

void RegisterCases(const fs::path& root)
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("HeaderAndTable/8bit_256colours", HeaderAndTable, root / EightBitSmall);
    const std::pair<const char*, const char*> loads[] = {
        {"8bit_256x256", EightBitSmall},         {"8bit_4096x4096", EightBitLarge},
        {"4bit_256x256", FourBitSmall},          {"24bit_256x256", TwentyFourBitSmall},
        {"24bit_4096x4096", TwentyFourBitLarge}, {"rle8_256x256", RunLengthSmall},
        {"core_8bit_256x256", CoreHeaderSmall},
    };
    for (const auto& [name, file] : loads)
        RegisterBenchmark((std::string("FullLoad/") + name).c_str(), FullLoad, root / file);
    for (const auto& [name, file] : loads)
        if (std::strncmp(name, "8bit", 4) == 0 || std::strncmp(name, "24bit", 5) == 0)
            RegisterBenchmark((std::string("QtLoadToRgb32/") + name).c_str(), QtLoadToRgb32, root / file);
    RegisterBenchmark("GridDraw/DrawBMPPal", GridDraw, root / EightBitSmall, Grid::OverPicture);
    RegisterBenchmark("GridDraw/DrawRDGQuadArray", GridDraw, root / EightBitSmall, Grid::TableAlone);
    RegisterBenchmark("DecodeAndGrids/8bit_256x256", DecodeAndGrids, WalkFolder(root, LargeWalkEntries) / "genew");
    for (int entries : {SmallWalkEntries, LargeWalkEntries})
        RegisterBenchmark(("Walk/Button1Click/" + std::to_string(entries)).c_str(), Walk, WalkFolder(root, entries),
                          entries)
            ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("SavePalette/WriteFileAtomically", SavePalette, root);
}

std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
        quoted += c;
    }
    return quoted + "\"";
}

// The load runs in a child forked here, so that its getrusage peak is the
// load's own: a peak survives exec, and the process that started us may
// have been large.
int ReportPeakMemory(const std::string& path)
{
    const std::optional<std::string> report = RunInChild([&path] {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        std::string outcome = "decoded";
        std::uint64_t pixels = 0;
        try {
            TPicture picture;  // the kind by the extension, as Load reads it
            picture.LoadFromFile(path);
            pixels = std::uint64_t(picture.Graphic()->Width()) * picture.Graphic()->Height();
        } catch (const std::exception& error) {
            outcome = error.what();
        }
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        return "{\"baseline_kib\": " + std::to_string(before.ru_maxrss) +
               ", \"peak_kib\": " + std::to_string(after.ru_maxrss) +
               ", \"decoded_pixels\": " + std::to_string(pixels) + ", \"outcome\": " + JsonString(outcome) + "}\n";
    });
    if (!report)
        return 1;
    std::fputs(report->c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0) {
        WriteInputs(argv[2], MemoryInputs::Write);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0)
        return ReportPeakMemory(argv[2]);

    std::optional<fs::path> inputs;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--inputs=", 9) == 0) {
            inputs = argv[k] + 9;
            std::copy(argv + k + 1, argv + argc + 1, argv + k);
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    // The same platform as the window tests, whatever display there is.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication toolkit(argc, argv);
    Application->Initialize();

    std::optional<TemporaryFolder> ownInputs;
    if (!inputs) {
        ownInputs.emplace();
        WriteInputs(ownInputs->Path(), MemoryInputs::Leave);
        inputs = ownInputs->Path();
    }
    RegisterCases(*inputs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
