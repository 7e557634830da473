// The designers' configuration: GameConfig and LanguageConfig from any bytes.
#include <cstddef>
#include <cstdint>

#include "engine/json/RecordJson.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/config/GameConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Quiet();
    const std::string text = fuzzsupport::Text(data, size);
    try {
        GameConfig config;
        engine::FromJson(text, config);
    } catch (const engine::JsonError&) {}
    // A try block of its own, so text refused as a GameConfig is still read as a LanguageConfig;
    // in one shared block the first refusal would skip the second reader.
    try {
        LanguageConfig texts;
        engine::FromJson(text, texts);
    } catch (const engine::JsonError&) {}
    return 0;
}
