#include "service/FeedbackStore.h"

#include "service/PostgresFeedbackStore.h"
#include "service/SqliteFeedbackStore.h"

#include <limits>

namespace feedback {

bool FeedbackStore::IsPostgresUri(const std::string& db) {
    // The schemes libpq itself takes, spelled as it takes them.
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::vector<FeedbackStore::Row> FeedbackStore::List() {
    // Pages, so that no one read holds a connection (or SQLite's snapshot)
    // for the whole table.
    constexpr std::size_t pageSize = 1000;
    std::vector<Row> rows;
    for (std::int64_t after = std::numeric_limits<std::int64_t>::min();;) {
        std::vector<Row> page = List(after, pageSize);
        if (page.empty()) return rows;
        after = page.back().id;
        bool last = page.size() < pageSize;
        rows.insert(rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        if (last) return rows;
    }
}

std::unique_ptr<FeedbackStore> FeedbackStore::Open(const std::string& db, std::size_t poolSize) {
    if (IsPostgresUri(db)) return std::make_unique<PostgresFeedbackStore>(db, poolSize);
    return std::make_unique<SqliteFeedbackStore>(db);
}

} // namespace feedback
