// The last known state of each of the board's four edge keys (0xBA up, 0xBD down). The connection
// sets them from the extent reply; the report decoder follows them from report to report.
#pragma once

#include <array>
#include <cstdint>

#include "board/wire_format.h"
#include "common/shared_value.h"

namespace qvx {

using EdgeKeyStates = std::array<Shared<uint8_t>, wire::kEdgeKeyCount>;

}  // namespace qvx
