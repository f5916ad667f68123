// The descriptors that the process keeps open beyond those of the moment,
// owned in one place: the folders kept open for their entries (OpenFolder)
// and the files that a batch of saves holds (AtomicFileBatch) draw on one
// budget, derived from the soft limit on open files. A folder whose
// descriptor was given back is opened again by its path when next asked
// for, as fts's ring of descriptors does, so that a tree of any number of
// folders is read under a limit of a few hundred.
#pragma once

#include <cstddef>

namespace DescriptorBudget {

// Raises the soft limit on open descriptors to the hard limit, as a program
// that needs many descriptors should, and sets the budget from it. Called
// once at the start, before any thread; without it the budget is set from
// the soft limit as it is, on first use.
void Start();

// The descriptors of the budget in all.
std::size_t Size();
// Those taken now, by held files, folders kept open and reservations.
std::size_t Taken();

// The most workers that the limit leaves room for, at least 1: each takes a
// pipe to its parent and the file that it reads, or as a thread the file and
// its folder, outside the budget.
std::size_t MostWorkers();

// Takes count descriptors for files held open: true when the budget had
// them, after folders kept open and not in use were given back to make
// room; false, with nothing taken, when even then it has not.
bool Take(std::size_t count);
void Give(std::size_t count);

// Descriptors set aside for as long as it lives, such as a pipe and a file
// being read for each worker: the rest of the budget shrinks by as many,
// folders kept open being given back, however little is left.
class Reservation {
public:
    explicit Reservation(std::size_t count);
    ~Reservation();
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

private:
    std::size_t count_;
};

}  // namespace DescriptorBudget
