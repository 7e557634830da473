#pragma once
#include <vector>

#include "game/core/record/CardsType.h"
#include "game/core/record/IModule.h"

struct PlayerData;
struct ExchangeCardData;
struct CardExchange;

// Gift-card exchange records: one per amount and card kind, created once,
// advanced through their timed stages only when somebody looks.
class ExchangeCardsModule : public IModule {
public:
    // p[0]: PlayerData*, p[1]: const CardExchange*.
    void Init(const std::vector<std::any>& p) override;

    // Moves every record whose stage is over one state forward.
    void UpdateDataState();
    // The stored records themselves, filtered in stored order.
    std::vector<ExchangeCardData*> GetCards(CardsType cardsType, CardsExchangeState state);
    std::vector<ExchangeCardData*> GetCards(double num, CardsExchangeState state);
    std::vector<ExchangeCardData*> GetCards(CardsType cardsType);

    void AddAdNum(int num);
    void AddDay(int day);

    // One evaluation step of one record; the card items use it too.
    static void UpdateState(ExchangeCardData& card);

private:
    template <class Keep>
    std::vector<ExchangeCardData*> Filter(Keep keep);

    PlayerData* playerData = nullptr;
    const CardExchange* exchangeConfig = nullptr;
};
