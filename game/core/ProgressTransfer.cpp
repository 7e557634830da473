/*
 * Turns a player's record into one line of text and back, and puts such a text in place of the
 * running game's record. Export clamps a copy and seals it; Read undoes the sealing step by step
 * and stops at the first thing wrong, with a refusal and a detail for the log. Import builds on
 * Read: it compares the result with the current record, saves it through a separate
 * PlayerDataPrefs, and only then has the player manager load that file. Until that save succeeds,
 * nothing the game holds has changed. The message functions turn the outcome into text for the
 * player.
 */
#include "game/core/ProgressTransfer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/record/PlayerDataPrefs.h"
#include "game/core/record/PlayerDataRanges.h"

namespace {

using Refusal = ProgressTransfer::Refusal;
using Reading = ProgressTransfer::Reading;

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// IEEE 802.3, as zlib and PNG compute it.
std::uint32_t Crc32(std::string_view bytes) {
    // Built once, on the first call. Entry i is what eight single-bit steps make of the byte i, so
    // the loop below handles a whole byte with one lookup.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Fills from the last digit back, so leading zeros stay and the length is 8 for any value: 255
// gives "000000ff".
std::string Hex8(std::uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return out;
}

std::optional<std::uint32_t> ReadHex8(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    // from_chars stops at the first character that is no hex digit and still reports success, so
    // the end has to be checked too: "1234567g" would otherwise read as 0x1234567. Upper-case
    // digits are taken as well.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Without padding: nothing in a pasted line to lose at its end.
std::string Base64Url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                          static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(n >> shift) & 63];
    }
    // One byte left over gives two characters, two bytes give three; the missing low bits are
    // zero. "M" is 77, or 01001101: its top six bits are 19, "T", and the other two with four
    // zeros are 16, "Q", so the text is "TQ".
    std::size_t left = bytes.size() - i;
    if (left > 0) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        if (left == 2) out += alphabet[(n >> 6) & 63];
    }
    return out;
}

// Padding is taken, as another tool may have added it.
std::optional<std::string> FromBase64Url(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // Four characters carry three bytes, and two or three carry one or two. A single one over
    // holds six bits, too few for a byte, so no encoder makes such a length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        // Only the low `count` bits are still to be written out; older ones move up and fall off
        // the top of the unsigned value, which is harmless. "TQ" gives 19 and then 19 * 64 + 16 =
        // 1232 with 12 bits: 1232 >> 4 is 77, "M", and the four bits left are zero. "TR" would
        // leave a 1 there and is refused.
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    // Bits left over must be zero, or two texts would read as one.
    if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
    return out;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first key of `given` that a record of this game has no field for
// (`known` is what the record read from `given` writes back), as
// "exchangeCardData[0].colour".
std::optional<std::string> UnknownField(const nlohmann::ordered_json& given, const nlohmann::ordered_json& known,
                                        const std::string& path) {
    // Goes depth first through both documents side by side and stops at the first key missing from
    // `known`. Arrays are compared up to the shorter length, and plain values or values of
    // different kinds are passed over: only names are checked here, not what they hold.
    if (given.is_object() && known.is_object()) {
        for (const auto& [key, value] : given.items()) {
            std::string at = path.empty() ? key : path + "." + key;
            if (!known.contains(key)) return at;
            if (auto deeper = UnknownField(value, known.at(key), at)) return deeper;
        }
    } else if (given.is_array() && known.is_array()) {
        for (std::size_t i = 0; i < given.size() && i < known.size(); ++i) {
            if (auto deeper = UnknownField(given[i], known[i], path + "[" + std::to_string(i) + "]")) return deeper;
        }
    }
    return std::nullopt;
}

// Leaves `record` empty, which is how Import tells a refusal from a successful reading.
Reading Refused(Refusal refusal, std::string detail) {
    Reading reading;
    reading.refusal = refusal;
    reading.detail = std::move(detail);
    return reading;
}

std::string Filled(std::string format, const std::vector<std::string>& values) {
    // Value i replaces the first "{i}" in the text and no later one. A text without that mark
    // stays as it is, so a translation may leave a value out.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        if (std::size_t at = format.find(mark); at != std::string::npos) format.replace(at, mark.size(), values[i]);
    }
    return format;
}

} // namespace

std::string ProgressTransfer::Seal(std::string_view json, int version) {
    // The checksum covers the JSON bytes before encoding, so Read has to decode first and compare
    // afterwards.
    return Prefix + std::to_string(version) + ":" + Base64Url(json) + ":" + Hex8(Crc32(json));
}

std::string ProgressTransfer::Export(const PlayerData& record) {
    // Clamped as a copy: exporting must not alter the record being played.
    PlayerData copy = record;
    PlayerDataRanges::Clamp(copy);
    return Seal(engine::ToJson(copy));
}

ProgressTransfer::Reading ProgressTransfer::Read(std::string_view text) {
    // Measured before white space is dropped, so an oversized clipboard is turned away without
    // being copied.
    if (text.size() > LongestText) return Refused(Refusal::NotProgress, "the text is longer than any record");
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (!Space(c)) compact += c;
    if (compact.empty()) return Refused(Refusal::NotProgress, "the text is empty");

    const std::string_view prefix = Prefix;
    std::string_view whole = compact;
    if (whole.substr(0, prefix.size()) != prefix)
        return Refused(Refusal::NotProgress, "the text does not start with " + std::string(prefix));
    // The prefix holds no colon, so the first one found ends the version. Without any colon the
    // version runs to the end of the text: "zavrel-progress-2" alone is still told as Newer, and
    // "zavrel-progress-1" alone is refused as Damaged further down.
    std::size_t first = whole.find(':');
    std::string_view versionText =
        whole.substr(prefix.size(), first == std::string_view::npos ? whole.npos : first - prefix.size());
    int version = 0;
    auto [end, error] = std::from_chars(versionText.data(), versionText.data() + versionText.size(), version);
    // The end check refuses "1x", which from_chars would read as 1. A number too large for an int
    // is an error as well, so it counts as Damaged rather than Newer.
    if (versionText.empty() || error != std::errc{} || end != versionText.data() + versionText.size() || version < 1)
        return Refused(Refusal::Damaged, "the version is not a whole number from 1");
    if (version > Version)
        return Refused(Refusal::Newer,
                       "version " + std::to_string(version) + " is newer than " + std::to_string(Version));
    if (version != Version) return Refused(Refusal::Damaged, "version " + std::to_string(version) + " is unknown");
    if (first == std::string_view::npos) return Refused(Refusal::Damaged, "the text ends after its version");

    std::string_view rest = whole.substr(first + 1);
    // Searched from the end, so a surplus colon falls into the record part, where the base64url
    // alphabet has no place for it and decoding fails.
    std::size_t last = rest.rfind(':');
    if (last == std::string_view::npos) return Refused(Refusal::Damaged, "the checksum is missing");
    auto sum = ReadHex8(rest.substr(last + 1));
    if (!sum) return Refused(Refusal::Damaged, "the checksum is not 8 hex digits");
    auto json = FromBase64Url(rest.substr(0, last));
    if (!json) return Refused(Refusal::Damaged, "the record is not base64url");
    // Compared before parsing, so a text cut short or mistyped is reported as such and not as
    // whatever JSON error it happens to cause.
    if (Crc32(*json) != *sum) return Refused(Refusal::Damaged, "the checksum does not match the record");

    nlohmann::ordered_json document;
    PlayerData record;
    try {
        // The parsed document is kept beside the record, as filling the record drops the names it
        // has no field for; the check after this block needs both. Whatever parsing or filling
        // throws becomes a refusal.
        document = engine::ParseJsonDocument(*json);
        if (!document.is_object()) return Refused(Refusal::Damaged, "the record is not a JSON object");
        engine::FromJsonValue(document, record);
    } catch (const std::exception& e) {
        return Refused(Refusal::Damaged, std::string("the record does not read: ") + e.what());
    }
    // The record is written back to JSON to learn the names it has. A field that the text lacks is
    // not reported, since only the keys of `document` are looked up.
    if (auto unknown = UnknownField(document, engine::ToJsonValue(record), ""))
        return Refused(Refusal::Newer, "the record has a field this game does not know: " + *unknown);
    // Brought into range a record would be another one than the player saved.
    std::vector<std::string> outside = PlayerDataRanges::Clamp(record);
    // Clamp serves as the check here: an empty list means that it changed nothing, and otherwise
    // the names go into the detail.
    if (!outside.empty()) {
        std::string names;
        for (const std::string& name : outside) names += (names.empty() ? "" : ", ") + name;
        return Refused(Refusal::Damaged, "values out of range: " + names);
    }
    Reading reading;
    reading.record = std::move(record);
    return reading;
}

ProgressTransfer::Refusal ProgressTransfer::Import(std::string_view text) {
    Reading reading = Read(text);
    if (!reading.record) {
        engine::Log::Warning("Progress: the imported text was refused (" + reading.detail + "); nothing changed");
        return reading.refusal;
    }
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        engine::Log::Error("Progress: no game is running to import into; nothing changed");
        return Refusal::NotSaved;
    }
    // Has to come before the save, while the manager still holds the record to compare with.
    // playerData throws if the manager's Init has not run.
    if (UndoesACashOut(PlayerMananger::Instance().playerData(), *reading.record)) {
        engine::Log::Warning("Progress: the imported record is from before a cash-out started here; nothing changed");
        return Refusal::UndoesCashOut;
    }
    const std::string dataDir = engine->Options().dataDir;
    {
        // The same file and the same save as the player manager's own, kept
        // apart so that a failed save leaves the record in memory untouched.
        PlayerDataPrefs prefs(dataDir);
        // No Load comes first: the whole record is assigned, so what the file held before does not
        // matter.
        prefs.playerData = *reading.record;
        if (!prefs.SaveDataToJson()) {
            engine::Log::Error("Progress: the imported record could not be saved; the one before stays");
            return Refusal::NotSaved;
        }
    }
    // What a start-up does with the record: read from the file, the modules
    // built over it.
    PlayerMananger::Instance().Init(dataDir);
    if (GameManager::Instance) GameManager::Instance->NoticeUpdate();
    engine::Log::Info("Progress: imported a record at level " +
                      std::to_string(PlayerMananger::Instance().playerData().level));
    return Refusal::None;
}

namespace {

// How far a card's exchange has gone; a failed one has ended as surely as
// one in review. -1 for a state this game does not know.
int Stage(CardsExchangeState state) {
    switch (state) {
    case CardsExchangeState::none: return 0;
    case CardsExchangeState::Processing: return 1;
    case CardsExchangeState::Verifying: return 2;
    case CardsExchangeState::InReview:
    case CardsExchangeState::Failed: return 3;
    }
    // An unknown state in the current record counts as not started, and one in the imported record
    // never matches a started card.
    return -1;
}

} // namespace

bool ProgressTransfer::UndoesACashOut(const PlayerData& current, const PlayerData& imported) {
    // Looks for a counterpart to each started card. Processing here (1) against none in the import
    // (0) undoes a cash-out; against Failed (3) it does not. A card absent from the import undoes
    // it too, while cards that only the import has are not looked at.
    for (const ExchangeCardData& started : current.exchangeCardData) {
        if (Stage(started.state) <= 0) continue;
        bool kept = false;
        for (const ExchangeCardData& card : imported.exchangeCardData) {
            // Matched by type and amount rather than by position, so a different order of cards
            // makes no difference.
            if (card.type == started.type && card.AwardsNum == started.AwardsNum &&
                Stage(card.state) >= Stage(started.state)) {
                kept = true;
                break;
            }
        }
        if (!kept) return true;
    }
    return false;
}

std::string ProgressTransfer::ExportedMessage() { return ConfigExtension::ToMsg(textExported); }

std::string ProgressTransfer::ImportedMessage(const PlayerData& record) {
    // The level fills "{0}" and the money, as dollar text, fills "{1}".
    return Filled(ConfigExtension::ToMsg(textImported),
                  {std::to_string(record.level), KestinCommon::NumberUtils::ToDollar(record.money)});
}

std::string ProgressTransfer::RefusalMessage(Refusal refusal) {
    // There is no default case, so a compiler can warn when a new refusal has no text. None gives
    // an empty string.
    switch (refusal) {
    case Refusal::None: return {};
    case Refusal::NotProgress: return ConfigExtension::ToMsg(textNotProgress);
    case Refusal::Damaged: return ConfigExtension::ToMsg(textDamaged);
    case Refusal::Newer: return ConfigExtension::ToMsg(textNewer);
    case Refusal::NotSaved: return ConfigExtension::ToMsg(textNotSaved);
    case Refusal::UndoesCashOut: return ConfigExtension::ToMsg(textUndoesCashOut);
    }
    return {};
}
