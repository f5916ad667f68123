#include "AtomicFile.h"

#include "AtomicFileFailure.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string_view>

namespace {

constexpr std::string_view UnfinishedPrefix = ".palette-viewer-unfinished-save-";
constexpr std::string_view EarlierPrefix = ".palette-viewer-";
constexpr std::string_view TemporarySuffix = ".tmp";

// Whether name is prefix, one or more characters that pass the test, and the suffix.
template <typename Test>
bool IsFramed(std::string_view name, std::string_view prefix, Test test)
{
    if (name.size() <= prefix.size() + TemporarySuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(TemporarySuffix))
        return false;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - TemporarySuffix.size());
    return std::all_of(middle.begin(), middle.end(), [&](char c) { return test(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string UnfinishedSaveName(std::uint64_t token)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(token));
    return std::string(UnfinishedPrefix) + digits + std::string(TemporarySuffix);
}

bool IsUnfinishedSaveName(const std::string& name)
{
    return IsFramed(name, UnfinishedPrefix, [](unsigned char c) { return std::isxdigit(c) != 0; }) ||
           IsFramed(name, EarlierPrefix, [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::uint64_t RandomSaveToken()
{
    std::random_device entropy;
    return (std::uint64_t{entropy()} << 32) ^ entropy();
}

bool FirstSaveInto(const std::string& folder)
{
    static std::mutex guard;
    static std::set<std::string> seen;
    const std::lock_guard<std::mutex> lock(guard);
    return seen.insert(folder).second;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path)
{
    AtomicFileSystem::Raising(path_, [&] { target_ = Open(path_); });
}

AtomicFileWriter::~AtomicFileWriter() = default;

// A target that failed is let go at once, which takes its temporary file away.
void AtomicFileWriter::Append(std::span<const std::uint8_t> bytes)
{
    if (!target_)
        return;
    try {
        AtomicFileSystem::Raising(path_, [&] { target_->Append(bytes); });
    } catch (...) {
        target_.reset();
        throw;
    }
}

void AtomicFileWriter::Commit()
{
    if (!target_)
        return;
    try {
        AtomicFileSystem::Raising(path_, [&] { target_->Commit(); });
    } catch (...) {
        target_.reset();
        throw;
    }
    target_.reset();
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    AtomicFileWriter writer(path);
    writer.Append(bytes);
    writer.Commit();
}
