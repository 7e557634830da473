#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/record/PlayerData.h"

// The player's progress as one line of text, to carry it to another device
// (the desktop, a browser) through the clipboard:
//
//     zavrel-progress-1:<the record's compact JSON, base64url>:<its CRC-32, 8 hex digits>
//
// Base64url rather than the JSON itself: mail and chat programs turn quotes
// into curly ones and break long lines, and the record holds an e-mail
// address they may turn into a link; the base64url alphabet survives all of
// that, and white space anywhere in a pasted text is dropped before reading.
// The checksum tells a text cut short or mistyped from one that reads as
// another record.
//
// A text is taken only whole: every value read and in its range, no field
// this game does not know. Anything else changes nothing.
class ProgressTransfer {
public:
    static constexpr const char* Prefix = "zavrel-progress-";
    // Goes up only when the text's form changes; a record that gains fields
    // keeps it (an older game refuses their names, a newer one gives the
    // fields an older text lacks a new player's values).
    static constexpr int Version = 1;
    // Far above any real record; a clipboard holding more is not one.
    static constexpr std::size_t LongestText = 256 * 1024;

    // Why a text was not taken.
    enum class Refusal {
        None,
        NotProgress,   // empty, not ours, or another game's
        Damaged,       // cut short, altered, a value out of range
        Newer,         // a later version of the text, or fields this game does not know
        NotSaved,      // read fine, but the save failed: the old record stays
        UndoesCashOut, // would take a card this record has started cashing back to before that
    };

    struct Reading {
        std::optional<PlayerData> record;
        Refusal refusal = Refusal::None;
        // For the log: what exactly was wrong. Never the text (it holds an e-mail address).
        std::string detail;
    };

    // The text for `record`. Values out of their range (a count the game
    // overflowed) go out brought into it, so every text made here reads.
    static std::string Export(const PlayerData& record);
    // The text for any JSON under any version: how tests make texts a game
    // could have made.
    static std::string Seal(std::string_view json, int version = Version);
    // Reads a text without changing anything.
    static Reading Read(std::string_view text);

    // Reads `text`; when it is a record, saves it over the player's record
    // the careful way every save goes, then starts the player manager again
    // over the saved file, as a start-up does. A refusal leaves the record,
    // the file and the managers as they were.
    static Refusal Import(std::string_view text);

    // What the player is told, from the game's texts.
    static std::string ExportedMessage();
    static std::string ImportedMessage(const PlayerData& record);
    static std::string RefusalMessage(Refusal refusal);

    // The ids of those texts in LanguageConfig.
    static constexpr int textExported = 12;
    static constexpr int textImported = 13;
    static constexpr int textNotProgress = 14;
    static constexpr int textDamaged = 15;
    static constexpr int textNewer = 16;
    static constexpr int textNotSaved = 17;
    static constexpr int textUndoesCashOut = 18;

    // Whether `imported` shows a card that `current` has started cashing
    // out (Processing or later) as not started, or at an earlier stage:
    // taking it would let the same card be paid twice.
    static bool UndoesACashOut(const PlayerData& current, const PlayerData& imported);
};
