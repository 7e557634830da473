#include "game/cashout/rules/ExchangeCardsModule.h"

#include "engine/core/Clock.h"
#include "game/common/utils/DateTimeUtils.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"

void ExchangeCardsModule::Init(const std::vector<std::any>& p) {
    playerData = std::any_cast<PlayerData*>(p.at(0));
    exchangeConfig = std::any_cast<const CardExchange*>(p.at(1));
    if (!playerData->exchangeCardData.empty()) return;

    const auto& amounts = exchangeConfig->ExchangeNum;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        for (int kind = 1; kind <= 9; ++kind) {
            ExchangeCardData card;
            card.type = static_cast<CardsType>(kind);
            card.state = CardsExchangeState::none;
            card.AwardsNum = static_cast<double>(amounts[i]);
            card.day1 = exchangeConfig->adDay1;
            card.day2 = exchangeConfig->adDay2;
            card.adNumProcess = exchangeConfig->adNum1;
            card.adNumVerifying = exchangeConfig->adNum2 + 50 * static_cast<int>(i);
            card.currAdNumProcess = 0;
            card.currAdNumVerifying = 0;
            card.tick = 0;
            playerData->exchangeCardData.push_back(card);
        }
    }
}

void ExchangeCardsModule::UpdateState(ExchangeCardData& card) {
    using KestinCommon::DateTimeUtils;
    if (card.state == CardsExchangeState::Processing) {
        long long remain = DateTimeUtils::GetRemainSec(card.tick, card.day1);
        if (remain > 0 && card.currAdNumProcess < card.adNumProcess) return;
        // The verifying stage starts where the processing period ends, so it
        // always ends day1 + day2 days after the redemption.
        card.state = CardsExchangeState::Verifying;
        card.tick = engine::Clock::LocalTicks() + remain * engine::Clock::TicksPerSecond;
    } else if (card.state == CardsExchangeState::Verifying) {
        long long remain = DateTimeUtils::GetRemainSec(card.tick, card.day2);
        if (remain > 0 && card.currAdNumVerifying < card.adNumVerifying) return;
        card.state =
            card.currAdNumVerifying < card.adNumVerifying ? CardsExchangeState::Failed : CardsExchangeState::InReview;
    }
}

void ExchangeCardsModule::UpdateDataState() {
    for (auto& card : playerData->exchangeCardData) UpdateState(card);
}

template <class Keep>
std::vector<ExchangeCardData*> ExchangeCardsModule::Filter(Keep keep) {
    UpdateDataState();
    std::vector<ExchangeCardData*> out;
    for (auto& card : playerData->exchangeCardData) {
        if (keep(card)) out.push_back(&card);
    }
    return out;
}

std::vector<ExchangeCardData*> ExchangeCardsModule::GetCards(CardsType cardsType, CardsExchangeState state) {
    return Filter([&](const ExchangeCardData& c) { return c.type == cardsType && c.state == state; });
}

std::vector<ExchangeCardData*> ExchangeCardsModule::GetCards(double num, CardsExchangeState state) {
    return Filter([&](const ExchangeCardData& c) { return c.AwardsNum == num && c.state == state; });
}

std::vector<ExchangeCardData*> ExchangeCardsModule::GetCards(CardsType cardsType) {
    return Filter([&](const ExchangeCardData& c) { return c.type == cardsType; });
}

void ExchangeCardsModule::AddAdNum(int num) {
    for (auto& card : playerData->exchangeCardData) {
        if (card.state == CardsExchangeState::Processing) card.currAdNumProcess += num;
        else if (card.state == CardsExchangeState::Verifying) card.currAdNumVerifying += num;
    }
}

void ExchangeCardsModule::AddDay(int day) {
    for (auto& card : playerData->exchangeCardData) {
        if (card.state == CardsExchangeState::Processing || card.state == CardsExchangeState::Verifying)
            card.tick -= static_cast<std::int64_t>(day) * engine::Clock::TicksPerDay;
    }
}
