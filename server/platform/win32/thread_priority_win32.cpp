#include <windows.h>

#include "platform/thread_priority.h"

namespace qvx {

void RaiseCurrentThreadPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

}  // namespace qvx
