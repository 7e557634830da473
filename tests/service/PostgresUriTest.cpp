// What the log may show of a PostgreSQL URI: everything but the password,
// wherever the URI holds it.
#include <gtest/gtest.h>

#include <string>

#include "service/FeedbackStore.h"
#include "service/PostgresFeedbackStore.h"

namespace {

TEST(FeedbackPostgresUri, ThePasswordIsMaskedWhereverItIs) {
    struct Case {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://feedback:s3cret@db.example:5432/zavrel", "postgresql://feedback:***@db.example:5432/zavrel"},
        {"postgres://feedback:s3cret@db.example/zavrel", "postgres://feedback:***@db.example/zavrel"},
        {"postgresql://feedback@db.example/zavrel?password=s3cret&sslmode=require",
         "postgresql://feedback@db.example/zavrel?password=***&sslmode=require"},
        {"postgresql://feedback:one@db.example/zavrel?sslmode=require&password=two",
         "postgresql://feedback:***@db.example/zavrel?sslmode=require&password=***"},
        {"postgresql://feedback:p%40ss%3Aword@[::1]:5432/zavrel", "postgresql://feedback:***@[::1]:5432/zavrel"},
        // A ':' or '?' in the password does not end it; the first '@' does.
        {"postgresql://feedback:a:b?c@host/zavrel", "postgresql://feedback:***@host/zavrel"},
        {"postgresql://feedback:@host/zavrel", "postgresql://feedback:***@host/zavrel"},
        // Nothing to mask.
        {"postgresql://feedback@host/zavrel", "postgresql://feedback@host/zavrel"},
        {"postgresql://[::1]:5432/zavrel?application_name=a:b@c",
         "postgresql://[::1]:5432/zavrel?application_name=a:b@c"},
        {"postgresql:///zavrel", "postgresql:///zavrel"},
        {"postgresql://host/zavrel?passwordless=1", "postgresql://host/zavrel?passwordless=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(feedback::PostgresFeedbackStore::MaskPassword(c.uri), c.shown);
    }
}

TEST(FeedbackPostgresUri, OnlyAPostgresSchemeMeansThePostgresStore) {
    struct Case {
        const char* db;
        bool postgres;
    } cases[] = {
        {"postgresql://host/db", true},       {"postgres://host/db", true},
        {"postgresql:///db", true},           {"feedback.db", false},
        {"/srv/postgres/feedback.db", false}, {"postgresql:/db", false},
        {"host=db dbname=feedback", false},   {"POSTGRESQL://host/db", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_EQ(feedback::FeedbackStore::IsPostgresUri(c.db), c.postgres);
    }
}

} // namespace
