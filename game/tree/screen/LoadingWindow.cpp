/*
 * Moves a progress bar by frame time once Begin is called, then hides itself and opens the main
 * screen. The bar's own fill amount is the progress, so without an image it never advances.
 */
#include "game/tree/screen/LoadingWindow.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/common/utils/NumberUtils.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/ui/UIManager.h"

void LoadingWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("image", image);
    b("text", text);
}

void LoadingWindow::OnAwake() {
    WindowBase::OnAwake();
    if (image) image->SetFillAmount(0);
    if (text) text->SetText("0%");
}

void LoadingWindow::Begin() { begin = true; }

void LoadingWindow::Update() {
    if (!begin || !image) return;
    // The image clamps, so one long frame lands exactly on 1.
    image->SetFillAmount(image->FillAmount() + engine::Time::DeltaTime() * 0.4f);
    float fill = image->FillAmount();
    if (text) text->SetText(KestinCommon::NumberUtils::ToFixed(fill * 100.0, 0) + "%");
    if (fill == 1.0f) {
        // Cleared first so the main screen is opened once.
        begin = false;
        GetGameObject()->SetActive(false);
        UIManager::Instance().OpenWindow<MainUIWindow>({}, false, true);
    }
}
