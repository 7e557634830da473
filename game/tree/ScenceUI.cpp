#include "game/tree/ScenceUI.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenAnimation.h"
#include "game/tree/ScenceTree.h"

ScenceUI* ScenceUI::Instance = nullptr;

ScenceUI::~ScenceUI() {
    if (Instance == this) Instance = nullptr;
}

void ScenceUI::Fields(engine::FieldBinder& b) {
    b("rainBow_Anim", rainBow_Anim);
    b("scenceTree", scenceTree);
    b("scence", scence);
}

void ScenceUI::Awake() {
    Instance = this;
    // Hidden until the main screen opens.
    if (auto* root = scence.Get()) root->SetActive(false);
}

void ScenceUI::Open() {
    if (auto* root = scence.Get()) root->SetActive(true);
    if (auto* tree = scenceTree.Get()) tree->ShowTree();
}

void ScenceUI::ShakeTree() {
    if (auto* tree = scenceTree.Get()) tree->Click();
}

void ScenceUI::UpLevelTree() {
    if (auto* tree = scenceTree.Get()) tree->UpLevel();
}

void ScenceUI::RainBow(bool val) {
    auto* anim = rainBow_Anim.Get();
    if (!anim) return;
    if (val) {
        // From the authored start: a start re-read mid-fade would leave the
        // rainbow half shown after the next backward play.
        anim->DORestart();
    } else {
        anim->DOPlayBackwards();
    }
}
