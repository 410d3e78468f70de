#include "KernelGlobals.h"

#include <atomic>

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
// machine that cost several times the arithmetic. Keep up to 32 MiB of freed
// memory for reuse instead; a closed document gives it back explicitly
// (CDocument::OnCloseDocument trims the heap). The peak is unchanged.
[[maybe_unused]] const bool kAllocatorKeepsTemporaries = [] {
    constexpr int kKeep = 32 << 20;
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

void InitNumbrixExtensionDLL() { gKernelInitialized = true; }
bool IsNumbrixExtensionInitialized() { return gKernelInitialized; }
