#include "KernelGlobals.h"

#include <algorithm>
#include <atomic>
#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool gbLogFileContainsError = false;
bool bGlobalVarColumnSumFullPrecision = false;
void* hdbg = nullptr;
QSSecAttribs gSecAttribs;

namespace {
std::atomic<bool> gKernelInitialized{false};

#if defined(__GLIBC__)
// A calculation makes and drops whole-table temporaries of a few megabytes
// (a 480 x 480 table is 2 MB). Left to itself the allocator maps each one
// fresh or hands the top of the heap back to the system as soon as they are
// freed, so the next one faults every page in again and clears it: on a busy
// machine that cost several times the arithmetic. Freed memory is kept for
// reuse instead: 32 MiB from the start, and more for a project whose tables
// need more (KeepCalculationTemporaries); a closed document gives it back
// explicitly (CDocument::OnCloseDocument trims the heap). The peak is
// unchanged.
constexpr std::size_t kKeptAtStart = std::size_t(32) << 20;
std::atomic<std::size_t> gKept{kKeptAtStart};
[[maybe_unused]] const bool kAllocatorKeepsTemporaries = [] {
    constexpr int kKeep = int(kKeptAtStart);
    // Above this size a block is mapped on its own and unmapped when freed;
    // 32 MiB is the most the allocator takes, and more than a whole table
    // of the largest project (999 x 999 cells, 9 MB).
    mallopt(M_MMAP_THRESHOLD, kKeep);
    mallopt(M_TRIM_THRESHOLD, kKeep);
    return true;
}();
#endif
std::atomic<KernelPulseFn> gKernelPulse{nullptr};
}  // namespace

void SetKernelPulse(KernelPulseFn pulse) { gKernelPulse.store(pulse); }

void KernelPulse() {
    if (KernelPulseFn pulse = gKernelPulse.load(std::memory_order_relaxed)) pulse();
}

void KeepCalculationTemporaries(std::size_t cells) {
#if defined(__GLIBC__)
    // A formula holds a few whole-table operands at once (the standard
    // methods' up to five), each 9 bytes a cell (its value and its flag).
    // A fixed amount kept is outgrown by a large project: past 870 x 870
    // periods the standard methods' temporaries no longer fitted in 32 MiB,
    // and every calculation faulted them all in again (creating a 999-period
    // project took ten times as long as an 800-period one). Room for eight
    // keeps the cost of a calculation in step with its cells.
    const std::size_t wanted = std::min<std::size_t>(cells * (sizeof(double) + 1) * 8, INT_MAX);
    std::size_t kept = gKept.load();
    while (wanted > kept)
        if (gKept.compare_exchange_weak(kept, wanted)) {
            mallopt(M_TRIM_THRESHOLD, int(wanted));
            break;
        }
#else
    (void)cells;
#endif
}

void InitNumbrixExtensionDLL() { gKernelInitialized = true; }
bool IsNumbrixExtensionInitialized() { return gKernelInitialized; }
