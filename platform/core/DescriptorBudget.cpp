#include "DescriptorBudget.h"

#include "DescriptorBudgetSystem.h"
#include "Limits.h"
#include "SysUtils.h"

#include <algorithm>
#include <mutex>

// The budget and the folders it keeps open, under one lock: a folder is
// given back to make room for a held file, and the reverse.
struct FolderCache {
    std::mutex lock;
    bool sized = false;
    std::size_t spare = 0;  // the open-file limit past what the program needs outside the budget
    std::size_t size = 0;
    std::size_t taken = 0;
    // The folders that keep a descriptor, from the least recently lent.
    const OpenFolder* oldest = nullptr;
    const OpenFolder* newest = nullptr;

    static FolderCache& Process()
    {
        static FolderCache cache;
        return cache;
    }

    void SizeFrom(std::size_t openFiles)
    {
        spare = openFiles > Limits::DescriptorsOutsideBudget ? openFiles - Limits::DescriptorsOutsideBudget : 0;
        size = std::min(spare, Limits::MaxDescriptorBudget);
        sized = true;
    }

    void SizeOnFirstUse()
    {
        if (!sized)
            SizeFrom(DescriptorBudgetSystem::OpenFilesLimit(false));
    }

    void Unlink(const OpenFolder& folder)
    {
        (folder.older_ ? folder.older_->newer_ : oldest) = folder.newer_;
        (folder.newer_ ? folder.newer_->older_ : newest) = folder.older_;
        folder.older_ = folder.newer_ = nullptr;
    }

    void LinkAsNewest(const OpenFolder& folder)
    {
        folder.older_ = newest;
        folder.newer_ = nullptr;
        (newest ? newest->newer_ : oldest) = &folder;
        newest = &folder;
    }

    // Closes the least recently lent folder that no lease uses; false when
    // there is none.
    bool GiveBackOne()
    {
        const OpenFolder* folder = oldest;
        while (folder && folder->lent_ != 0)
            folder = folder->newer_;
        if (!folder)
            return false;
        Unlink(*folder);
        DescriptorBudgetSystem::CloseFolderHandle(folder->handle_);
        folder->handle_ = -1;
        --taken;
        return true;
    }

    void MakeRoom(std::size_t count)
    {
        while (size - std::min(size, taken) < count && GiveBackOne()) {
        }
    }

    bool Take(std::size_t count)
    {
        SizeOnFirstUse();
        MakeRoom(count);
        if (taken + count > size)
            return false;
        taken += count;
        return true;
    }
};

namespace DescriptorBudget {

void Start()
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    cache.SizeFrom(DescriptorBudgetSystem::OpenFilesLimit(true));
}

std::size_t Size()
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    cache.SizeOnFirstUse();
    return cache.size;
}

std::size_t MostWorkers()
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    cache.SizeOnFirstUse();
    return std::max<std::size_t>(cache.spare / 2, 1);
}

std::size_t Taken()
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    return cache.taken;
}

bool Take(std::size_t count)
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    return cache.Take(count);
}

void Give(std::size_t count)
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    cache.taken -= std::min(count, cache.taken);
}

Reservation::Reservation(std::size_t count) : count_(count)
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    cache.SizeOnFirstUse();
    cache.MakeRoom(count);
    cache.taken += count;
}

Reservation::~Reservation()
{
    Give(count_);
}

}  // namespace DescriptorBudget

OpenFolder::OpenFolder(std::string path, std::intptr_t handle) : path_(std::move(path))
{
    if (handle < 0)
        return;
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    if (!cache.Take(1)) {
        DescriptorBudgetSystem::CloseFolderHandle(handle);
        return;
    }
    handle_ = handle;
    cache.LinkAsNewest(*this);
}

OpenFolder::~OpenFolder()
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    if (handle_ < 0)
        return;
    cache.Unlink(*this);
    DescriptorBudgetSystem::CloseFolderHandle(handle_);
    --cache.taken;
}

OpenFolder::Lease OpenFolder::Lend() const
{
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    if (handle_ < 0) {
        if (!cache.Take(1))
            return Lease(nullptr, -1);
        handle_ = DescriptorBudgetSystem::OpenFolderHandle(path_);
        if (handle_ < 0) {
            --cache.taken;
            return Lease(nullptr, -1);
        }
    } else {
        cache.Unlink(*this);
    }
    cache.LinkAsNewest(*this);
    ++lent_;
    return Lease(this, handle_);
}

OpenFolder::Lease::~Lease()
{
    if (!folder_)
        return;
    FolderCache& cache = FolderCache::Process();
    const std::lock_guard guard(cache.lock);
    --folder_->lent_;
}
