// The pen worker runs at the highest thread priority the platform gives us.
#pragma once

namespace qvx {

// Best effort: where the process may not raise its priority, the thread keeps the one it has.
void RaiseCurrentThreadPriority();

}  // namespace qvx
