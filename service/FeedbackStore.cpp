#include "service/FeedbackStore.h"

#include "service/PostgresFeedbackStore.h"
#include "service/SqliteFeedbackStore.h"

namespace feedback {

bool FeedbackStore::IsPostgresUri(const std::string& db) {
    // The schemes libpq itself takes, spelled as it takes them.
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<FeedbackStore> FeedbackStore::Open(const std::string& db, std::size_t poolSize) {
    if (IsPostgresUri(db)) return std::make_unique<PostgresFeedbackStore>(db, poolSize);
    return std::make_unique<SqliteFeedbackStore>(db);
}

} // namespace feedback
