#pragma once

// Tutorial steps, in the order the tutorial walks them; saved as int.
enum class GuideState : int {
    none = 0,
    checkday = 1,
    clickTree = 2,
    getMoney = 3,
    uplevelTree = 4,
    clickCashOut = 5,
    clickPCard = 6,
    redeem = 7,
    end = 8,
    complete = 9,
};
