#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Button;
class FieldBinder;
class Image;
class Text;
} // namespace engine

struct ExchangeCardData;
class CashOutWindow;
class TimeCounter;

// One entry of the redeem list: one exchange record with its amount, card
// picture and state; the countdown and video progress of a timed stage; the
// redeem control of a record that is still open.
class CardUIItem : public engine::Component {
public:
    // The stored record itself, not owned; null while the item shows nothing.
    ExchangeCardData* data = nullptr;

    engine::Handle<engine::SceneObject> stateNone;
    engine::Handle<engine::SceneObject> stateProcessing;
    engine::Handle<engine::SceneObject> stateVerifying;
    engine::Handle<engine::SceneObject> stateInReview;
    engine::Handle<engine::SceneObject> stateFailed;
    engine::Handle<engine::Image> img_type;
    engine::Handle<engine::Text> money;
    engine::Handle<engine::Button> RedeemBtn;
    engine::Handle<engine::Text> Processing_jindu;
    engine::Handle<engine::Text> Verifying_jindu;
    engine::Handle<engine::Text> Processing_adnum;
    engine::Handle<engine::Text> Verifying_adnum;
    engine::Handle<engine::Image> Processing_img;
    engine::Handle<engine::Image> Verifying_img;
    engine::Handle<TimeCounter> Processing_Time;
    engine::Handle<TimeCounter> Verifying_Time;
    engine::Handle<CashOutWindow> cashOutWindow;

    CardUIItem();

    // Binds the item to `record` and refreshes it. Both countdowns stop
    // first, so nothing of the record shown before can end a stage of this one.
    void Set(ExchangeCardData* record, CashOutWindow* window);
    // Shows nothing: the countdowns stop and the item forgets its record.
    void Unbind();
    void UpdateUI();
    void RedeemClick();
    // Stage ends. Both go through the exchange rule, which checks the time
    // and the videos again and moves the record on by at most one state.
    void ProcessingComplete();
    void VerifyingComplete();

    void Fields(engine::FieldBinder& b) override;

private:
    void StopCounters();
    // Applies the exchange rule; saves and tells the money displays when the
    // record moved. True when it did.
    bool Advance();
    // The open card's line under its redeem control: ready, or the cash
    // still missing.
    void ShowWhatIsMissing(const ExchangeCardData& card);
    void ShowStage(engine::Text* adnum, engine::Text* jindu, engine::Image* fill, TimeCounter* counter, int done,
                   int needed, int remain, void (CardUIItem::*end)());
};
