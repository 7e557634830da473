/*
 * Runs the parsed commands of a script against a live engine, one after another, and stops at the
 * first that fails. Run hands each command to Execute, which returns an empty string on success or
 * the reason for the failure; exceptions are turned into the same kind of text. Commands that
 * click, type, press a key or send a message step the engine one frame afterwards, so the game can
 * react before the next command, while checks, clock, ads, screenshot and dump take no frame. The
 * stepping goes through Frames, which is where an interruption or a quit request ends it.
 */
#include "app/ScriptRunner.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/ScriptHooks.h"
#include "app/WindowRunner.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/ScenePath.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace zavrel {
namespace {

// A wait whose game time stands still this many frames (time scale 0) would
// never end.
constexpr long long StillFramesLimit = 3600;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string Point(engine::Vec2 p) {
    std::ostringstream s;
    s << "(" << p.x << ", " << p.y << ")";
    return s.str();
}

bool CreateParentFolders(const std::string& file, std::string& error) {
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // A bare file name has no parent and needs no folder.
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    // What counts is whether the folder is there now, which also covers one that existed before.
    if (std::filesystem::is_directory(parent, ec)) return true;
    error = "cannot create the folder '" + parent.string() + "'";
    return false;
}

} // namespace

// stepSeconds is the length of each frame stepped. scriptHooks may be null: plugin, ads and dump
// then fail with a message, and the other commands still work.
ScriptRunner::ScriptRunner(engine::Engine& gameEngine, double stepSeconds, ScriptHooks* scriptHooks)
    : engine(gameEngine),
      fixedDt(stepSeconds),
      hooks(scriptHooks) {}

// Defined where OffscreenRenderer is a complete type, which deleting the renderer needs.
ScriptRunner::~ScriptRunner() = default;

int ScriptRunner::Run(const Script& script) {
    // Reset so that a second Run does not inherit the outcome of the first.
    failure.clear();
    quit = false;
    for (std::size_t i = 0; i < script.commands.size(); ++i) {
        const ScriptCommand& command = script.commands[i];
        std::string error;
        try {
            error = Execute(command);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) {
            failure = script.file + ":" + std::to_string(command.line) + ": " + command.Title() + ": " + error;
            return 1;
        }
        if (quit) break;
        // A quit by the game passes if nothing is left to run or the next command is quit. The
        // quit command itself has already left the loop above.
        if (engine.QuitRequested()) {
            // Checks that never ran did not pass.
            bool rest = i + 1 < script.commands.size() && script.commands[i + 1].kind != ScriptCommand::Kind::Quit;
            if (!rest) break;
            failure = script.file + ":" + std::to_string(command.line) + ": " + command.Title() +
                      ": the game quit before the rest of the script ran";
            return 1;
        }
    }
    return 0;
}

// Both conditions are tested before each step, so a count of 0 steps nothing and succeeds. A quit
// request is no error here; Run decides what it means.
std::string ScriptRunner::Frames(long long count) {
    for (long long i = 0; i < count; ++i) {
        if (interrupted && interrupted()) return "interrupted";
        if (engine.QuitRequested()) return {};
        engine.Step(fixedDt);
    }
    return {};
}

std::string ScriptRunner::Wait(double seconds) {
    const engine::TimeState& time = engine.TimeData();
    // The wait is measured in game time, not in frames. With steps of 1/60 s and game time moving
    // at that pace, wait 0.5 runs 30 frames; wait 0 runs none.
    const double start = time.time;
    long long still = 0;
    // The tolerance lets sixty steps of 1/60 s make one second.
    while (time.time - start < seconds - 1e-9) {
        double before = time.time;
        if (std::string error = Frames(1); !error.empty()) return error;
        if (engine.QuitRequested()) return {};
        // Only an unbroken run of still frames counts; one frame that moves the time starts it
        // again from 0.
        still = time.time == before ? still + 1 : 0;
        if (still >= StillFramesLimit) return "game time stands still (time scale 0)";
    }
    return {};
}

engine::SceneObject* ScriptRunner::Find(const std::string& path, std::string& error) {
    engine::SceneObject* node = engine::FindPath(engine.GetScene(), path);
    if (!node) error = "nothing found at this path";
    return node;
}

// Clicks the node's centre only after a raycast there, so a button covered by an unrelated object
// is reported instead of pressed. It steps no frame; Click and Type do that once they have
// finished.
std::string ScriptRunner::ClickNode(engine::SceneObject* node) {
    if (!node->ActiveInHierarchy()) return "it is inactive";
    engine::InputRouter& input = engine::UISystem::Of(engine).Input();
    engine::Vec2 at = engine::InputRouter::CentreOf(node);
    // Checked before the click, which may change what is there.
    engine::Graphic* hit = input.Raycast(at);
    if (!hit) return "the click at " + Point(at) + " hit nothing";
    engine::SceneObject* hitObject = hit->GetGameObject();
    // A child's graphic, or the parent's under a label that takes no clicks.
    bool onNode = hitObject == node || hitObject->IsChildOf(node) || node->IsChildOf(hitObject);
    if (!onNode) return "covered: the click at " + Point(at) + " hit " + hitObject->Path();
    input.ClickCentre(node);
    return {};
}

std::string ScriptRunner::Click(const ScriptCommand& command) {
    std::string error;
    engine::SceneObject* node = Find(command.path, error);
    if (!node) return error;
    if (error = ClickNode(node); !error.empty()) return error;
    return Frames(1);
}

std::string ScriptRunner::Type(const ScriptCommand& command) {
    std::string error;
    engine::SceneObject* node = Find(command.path, error);
    if (!node) return error;
    auto* field = node->GetComponent<engine::InputField>();
    if (!field) return "it has no InputField";
    engine::InputRouter& input = engine::UISystem::Of(engine).Input();
    // A click is needed only to move the focus; a field that has it already is typed into
    // directly. The focus is tested right after the click, without a frame in between.
    if (input.Focused() != field) {
        if (error = ClickNode(node); !error.empty()) return error;
        if (input.Focused() != field) return "the click did not focus the field (not interactable?)";
    }
    input.TextInput(command.text);
    return Frames(1);
}

std::string ScriptRunner::Plugin(const ScriptCommand& command) {
    if (!hooks) return "no game to send plug-in messages to";
    const std::string receiver = hooks->PluginReceiver();
    // Checked now for a clear message, and again in the queued function, since the object may go
    // away in between.
    if (!engine.GetScene().Find(receiver)) return "no active object named " + receiver + " receives plug-in messages";
    // Queued like the plug-in's own messages, so it arrives in the frame's
    // main-thread step.
    auto handled = std::make_shared<int>(-1);
    engine::Engine* target = &engine;
    // The captures are copies, and handled is shared, because the queued function can outlive this
    // call when Frames returns early without stepping. In handled, -1 stands for not delivered and
    // 0 for no taker.
    engine.Queue().Post([target, receiver, name = command.name, argument = command.text, handled] {
        engine::SceneObject* object = target->GetScene().Find(receiver);
        *handled = object ? object->SendMessage(name, argument) : -1;
    });
    if (std::string error = Frames(1); !error.empty()) return error;
    if (*handled < 0) return receiver + " was gone when the message arrived";
    if (*handled == 0) return "nothing on " + receiver + " takes the message " + command.name;
    return {};
}

std::string ScriptRunner::ExpectActive(const ScriptCommand& command) {
    std::string error;
    engine::SceneObject* node = Find(command.path, error);
    if (!node) return error;
    bool active = node->ActiveInHierarchy();
    if (active == command.flag) return {};
    std::string message =
        std::string("expected ") + (command.flag ? "true" : "false") + ", got " + (active ? "true" : "false");
    // The loop climbs to the nearest object that is itself switched off. For a node off by its own
    // flag, the title already names it.
    if (!active) {
        // Name the object that switches it off.
        engine::SceneObject* off = node;
        while (off->ActiveSelf() && off->Parent()) off = off->Parent();
        if (off != node) message += " (" + off->Path() + " is inactive)";
    }
    return message;
}

std::string ScriptRunner::Screenshot(const std::string& file) {
    std::string error;
    if (!CreateParentFolders(file, error)) return error;
    // Made on the first screenshot and kept for later ones, so a script without any never creates
    // it.
    if (!renderer) renderer = std::make_unique<engine::OffscreenRenderer>();
    if (!renderer->Ok()) return "no offscreen renderer (see the log)";
    renderer->Render(FrameList(engine));
    if (!renderer->SaveScreenshot(file)) return "cannot write '" + file + "'";
    return {};
}

std::string ScriptRunner::Dump(const std::string& file) {
    if (!hooks) return "no game to dump";
    nlohmann::ordered_json state;
    // The hooks can throw, so they are asked before the file is opened: an existing file is then
    // left as it was.
    state["player"] = hooks->PlayerRecord();
    state["windows"] = hooks->OpenWindows();
    state["panels"] = hooks->Panels();
    std::string error;
    if (!CreateParentFolders(file, error)) return error;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << state.dump(2) << "\n";
    // Closing flushes the stream, so the test below also sees a write that failed late, such as on
    // a full disk.
    out.close();
    if (!out) return "cannot write '" + file + "'";
    return {};
}

std::string ScriptRunner::Execute(const ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    engine::InputRouter& input = engine::UISystem::Of(engine).Input();
    switch (command.kind) {
    case Kind::Wait: return Wait(command.seconds);
    case Kind::Frames: return Frames(command.frames);
    case Kind::Click: return Click(command);
    case Kind::Tap: {
        // Top left, y down, as a screenshot reads; the canvas has its origin
        // at the centre, y up, and may be larger than the reference.
        engine::Vec2 size = engine::UISystem::Of(engine).CanvasSize();
        // On a 720x1280 canvas, tap 180 320 gives x = 180 - 360 = -180 and y = 640 - 320 = 320;
        // tap 360 640 is (0, 0) on a canvas of any size.
        engine::Vec2 at{static_cast<float>(command.x / TapWidth * size.x - size.x * 0.5),
                        static_cast<float>(size.y * 0.5 - command.y / TapHeight * size.y)};
        input.Click(at);
        return Frames(1);
    }
    case Kind::Type: return Type(command);
    case Kind::Key:
        // Queued like a key from the window, so it is handled in the frame's
        // input step.
        {
            engine::InputEvent e;
            e.type = engine::InputEvent::Type::Key;
            e.key = command.key;
            input.Post(std::move(e));
        }
        return Frames(1);
    // No frame follows, so the game meets the new time at the next command that steps.
    case Kind::Clock: engine::Clock::Advance(command.seconds); return {};
    case Kind::Plugin: return Plugin(command);
    case Kind::Ads:
        if (!hooks) return "no advertising plug-in in this run";
        hooks->SetAdFill(command.flag);
        return {};
    case Kind::ExpectText: {
        std::string error;
        engine::SceneObject* node = Find(command.path, error);
        if (!node) return error;
        auto* text = node->GetComponent<engine::Text>();
        if (!text) return "it has no Text";
        // The match is exact; an expect-text without a TEXT passes only on an empty text.
        if (text->GetText() == command.text) return {};
        return "expected " + Quote(command.text) + ", got " + Quote(text->GetText());
    }
    case Kind::ExpectActive: return ExpectActive(command);
    case Kind::Screenshot: return Screenshot(command.text);
    case Kind::Dump: return Dump(command.text);
    case Kind::Quit: quit = true; return {};
    }
    return "unhandled command";
}

} // namespace zavrel
