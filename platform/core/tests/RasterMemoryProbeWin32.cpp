// The process's peak working set, for raster-memory-probe.
#include <cstddef>
#include <windows.h>

#include <psapi.h>  // after windows.h, whose types it uses

std::size_t PeakWorkingSetBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}
