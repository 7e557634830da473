/*
 * Keeps the selected title, its page and the look of the other titles in step. Init gathers titles
 * from the objects below when none were given, then selects the one for DefaultPage. Later changes
 * go through SelectTitle, which hides the old page, restacks the titles, shows the new page and
 * may tell that page's handlers. Titles are raw pointers, so a selection first drops those whose
 * life token has ended.
 */
#include "game/ui/TabPageController.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace KestinCommon {

void TabPageController::Awake() { Init(); }

void TabPageController::Init() {
    if (_inited) return;
    // A list filled beforehand is kept as it is, and its titles get no SetContainer call here.
    if (Titles.empty() && GetGameObject()) {
        for (ITabTitle* title : GetGameObject()->GetComponentsInChildren<ITabTitle>(true)) {
            Titles.push_back(title);
            title->SetContainer(this);
            // If several pages are active, the last one found wins, also over a DefaultPage set
            // earlier.
            if (auto* page = title->TitlePage(); page && page->ActiveSelf()) DefaultPage = page;
        }
    }
    ShowDefaultPage();
    _inited = true;
}

void TabPageController::DropDestroyedTitles() {
    // Titles set from outside are taken as alive when first seen here.
    if (_titleTokens.size() > Titles.size()) _titleTokens.clear();
    for (std::size_t i = _titleTokens.size(); i < Titles.size(); ++i) {
        auto* component = dynamic_cast<engine::Component*>(Titles[i]);
        // A title that isn't a Component gets a null token, which keeps both lists in step; such a
        // title is never dropped.
        _titleTokens.push_back(component ? component->Token() : nullptr);
    }
    for (std::size_t i = 0; i < Titles.size();) {
        const engine::LifeTokenPtr& titleToken = _titleTokens[i];
        if (titleToken && !titleToken->alive) {
            // Cleared along with the entry, since SelectTitle would otherwise call TitlePage on a
            // freed title.
            if (SelectedTitle == Titles[i]) SelectedTitle = nullptr;
            Titles.erase(Titles.begin() + static_cast<std::ptrdiff_t>(i));
            _titleTokens.erase(_titleTokens.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void TabPageController::ShowDefaultPage() {
    DropDestroyedTitles();
    auto* page = DefaultPage.Get();
    if (!page) return;
    auto first = std::find_if(Titles.begin(), Titles.end(),
                              [page](ITabTitle* title) { return title && title->TitlePage() == page; });
    if (first != Titles.end()) SelectTitle(*first, false);
}

void TabPageController::SelectTitle(ITabTitle* title, bool sendMessage) {
    DropDestroyedTitles();
    if (title == SelectedTitle) return;
    engine::SceneObject* newPage = title ? title->TitlePage() : nullptr;
    if (SelectedTitle) {
        engine::SceneObject* oldPage = SelectedTitle->TitlePage();
        // Two titles may share a page; it then stays active instead of being switched off and on
        // again.
        if (oldPage && oldPage->ActiveSelf() && oldPage != newPage) oldPage->SetActive(false);
    }
    UpdateTabTitles(title);
    if (!newPage) return;
    if (!newPage->ActiveSelf()) newPage->SetActive(true);
    if (sendMessage) SendSwitchTitle(newPage, title);
}

void TabPageController::SendSwitchTitle(engine::SceneObject* page, ITabTitle* title) {
    // Taken first: a handler may add or destroy components of the page.
    std::vector<std::pair<ISwitchTitleHandler*, engine::LifeTokenPtr>> handlers;
    for (const auto& component : page->Components()) {
        if (auto* handler = dynamic_cast<ISwitchTitleHandler*>(component.get()))
            handlers.emplace_back(handler, component->Token());
    }
    for (auto& [handler, alive] : handlers) {
        if (!alive->alive) continue;
        try {
            handler->OnSwitchTitle(title);
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
        }
    }
}

void TabPageController::UpdateTabTitles(ITabTitle* selectedTitle) {
    SelectedTitle = selectedTitle;
    auto found = std::find(Titles.begin(), Titles.end(), selectedTitle);
    // No selection, or a title outside the list, gives -1: nothing is marked selected and the
    // depths start one below TopDepth. With TopDepth 10 and index 1 of four titles, the depths are
    // 9, 10, 9, 8.
    int a = selectedTitle && found != Titles.end() ? static_cast<int>(found - Titles.begin()) : -1;
    for (int i = 0; i < static_cast<int>(Titles.size()); ++i) {
        ITabTitle* title = Titles[static_cast<std::size_t>(i)];
        if (!title) continue;
        title->SetDepth(TopDepth - std::abs(a - i));
        title->OnSelected(i == a);
    }
}

void TabPageController::Fields(engine::FieldBinder& b) {
    b("TopDepth", TopDepth);
    b("DefaultPage", DefaultPage);
}

} // namespace KestinCommon
