// The player record as the game reads PlayerData.json: any bytes either read
// as a record or are refused with a JsonError, never more.
#include <cstddef>
#include <cstdint>

#include "engine/json/RecordJson.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/record/PlayerData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Quiet();
    PlayerData record;
    try {
        engine::FromJson(fuzzsupport::Text(data, size), record);
        // What was read must write back out.
        (void)engine::ToJson(record, true);
    } catch (const engine::JsonError&) {}
    return 0;
}
